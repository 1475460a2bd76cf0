// The chain window's record, shared by its window and editing halves.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <string>
#include <vector>

#include "effectsui/chainwindow/fxview.h"
#include "effectsui/chainwindow/fxviewundo.h"

struct IQzAudioFilter;
struct IPropertyPage;

// One property page the current plug-in offers: its class, its tab name, the
// size it asks for and its help.
struct FxViewPage {
  CLSID id{};
  wchar_t name[64] = {};
  SIZE size{};
  bool hasHelpFile = false;  // the page names a help file (which may be empty)
  std::wstring helpFile;
  DWORD helpContext = 0;
};

struct FxViewRecord {
  HWND frame = nullptr;
  HWND client = nullptr;
  HWND strip = nullptr;
  HWND addButton = nullptr;
  HWND removeButton = nullptr;
  HWND pageHost = nullptr;
  HWND pageTabs = nullptr;
  HWND presetLabel = nullptr, presets = nullptr, savePreset = nullptr, deletePreset = nullptr, help = nullptr;
  // The VST row's buttons (shown instead of save and delete while the
  // current plug-in offers VST programs): open and save a program, a bank.
  HWND vstButtons[4] = {};
  bool vstRow = false;
  HWND automation = nullptr;  // shown while the chain can be automated
  HWND sendMute = nullptr, sendSolo = nullptr;  // shown for an FX send
  HWND automationBypass = nullptr;  // on the preset row while the current plug-in can be automated
  HWND tooltips = nullptr;
  FxViewContext* context = nullptr;  // one reference
  // The context shown before its owner went (a track deleted) or lost its
  // plug-ins, while the window is empty: one reference; shown again once
  // the owner has plug-ins again (the deletion undone).
  FxViewContext* kept = nullptr;
  CQzAudioGraph* graph = nullptr;    // one reference
  int32_t kind = kFxTargetNone;
  int32_t current = -1;
  int32_t entries = 0;
  int32_t changeCount = 0;
  bool closing = false;
  bool dropHighlight = false;  // the package drop frame is drawn round the strip
  FxChainSnapshot snapshot;
  // The current plug-in's property pages, the one shown, its object and the
  // page area (the largest page).
  std::vector<FxViewPage> pages;
  int pageIndex = -1;
  IPropertyPage* page = nullptr;
  IUnknown* pageObject = nullptr;
  SIZE pageSize{};
  POINT pageScroll{};
  wchar_t name[260] = {};
  wchar_t typeName[64] = {};
};

// The open window's record, or null.
FxViewRecord* FxView_Record();

// The header's automation button and the buttons' tooltips (fxviewautomation.cpp).
bool FxView_CreateAutomationAndTips(FxViewRecord* view);
// Shown while the owner's chain holds a plug-in whose parameters can be automated.
void FxView_UpdateAutomationButton(FxViewRecord* view);
// The FX automation chooser of the window's track or bus at the current plug-in.
void FxView_ConfigureAutomation(FxViewRecord* view);
// The current plug-in's envelopes switched off (or on again), one undo step of the owner.
void FxView_ToggleAutomationBypass(FxViewRecord* view);
// An FX send's mute (kFxIdSendMute) or solo (kFxIdSendSolo), not exclusive.
void FxView_ToggleSendSwitch(FxViewRecord* view, int id);
// A tooltip's text request; true when taken.
bool FxView_OnTooltip(FxViewRecord* view, const NMHDR* header);

// Editing half (fxviewedit.cpp).
void FxView_FillStrip(FxViewRecord* view);
void FxView_SelectPlugIn(FxViewRecord* view, int index);
void FxView_CommitPending(FxViewRecord* view);
void FxView_SnapshotAt(FxViewRecord* view, int index);
LRESULT FxView_OnClientCommand(FxViewRecord* view, WORD id, WORD code);
LRESULT FxView_OnStripNotify(FxViewRecord* view, const NMHDR* header);
// Runs the chooser on the chain inside one undo step; TRUE when it was accepted.
BOOL FxView_RunChooser(FxViewRecord* view, int32_t* chosen);
void FxView_ShowNoContext(FxViewRecord* view);
// Picks up a chain the owner got from undo or redo.
void FxView_Revalidate(FxViewRecord* view);

// Refresh (fxviewrefresh.cpp).
// Empties the window whose owner went or has no plug-ins, keeping its context.
void FxView_ValidateTarget(FxViewRecord* view);
// The kept context shown again once its owner has plug-ins again.
void FxView_ShowKeptAgain(FxViewRecord* view);
void FxView_Refresh(FxViewRecord* view);

// Property pages (fxviewpages.cpp).
void FxView_LoadPages(FxViewRecord* view);
void FxView_SelectPage(FxViewRecord* view, int index);
void FxView_ReleasePage(FxViewRecord* view);
// Gives the shown page its object again, so that it shows the plug-in's values now.
void FxView_RefreshPage(FxViewRecord* view);
// The current page's help: where the page names it, else the error box.
void FxView_ShowHelp(FxViewRecord* view);
// The page area's messages; -1 for those it leaves to the default.
LRESULT FxView_PageHostMessage(FxViewRecord* view, HWND host, UINT message, WPARAM wp, LPARAM lp);

// The preset row (fxviewpresets.cpp): fills the list selecting `name` (null:
// the preset the plug-in has now); a choice, a save and a delete.
void FxView_FillPresets(FxViewRecord* view, const wchar_t* name);
void FxView_ApplyPreset(FxViewRecord* view);
void FxView_SavePreset(FxViewRecord* view);
void FxView_DeletePreset(FxViewRecord* view);
// Before the list drops down: as wide as its longest name.
void FxView_WidenPresetList(FxViewRecord* view);
// The VST row (fxviewvstfiles.cpp): the program and bank buttons (their
// control id), and the combo's text renaming the current program as the
// combo loses the focus.
void FxView_VstFileCommand(FxViewRecord* view, int id);
void FxView_RenameVstProgram(FxViewRecord* view);
// The current plug-in's VST preset extension (a reference), or null.
struct IQzVstPresets* FxView_VstPresetsOf(FxViewRecord* view);

// Drops (fxviewdrop.cpp).
void FxView_RegisterDropTarget(HWND client);
void FxView_RevokeDropTarget(HWND client);

// Window half (fxviewwindow.cpp).
void FxView_Layout(FxViewRecord* view);
// Sizes the window to show the page area: only larger, or exactly.
void FxView_FitToPages(FxViewRecord* view, bool exact);
void FxView_UpdateButtons(FxViewRecord* view);
