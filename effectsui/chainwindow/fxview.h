// The plug-in chain window: one audio effect chain (of a track, a bus or an
// audio event) shown as a strip of its plug-ins, with the buttons that add
// and remove plug-ins. There is at most one; opening it on another chain
// retargets it. Every edit is one undo step named after the plug-in.
#pragma once

#include <windows.h>

#include <cstdint>

#include "effectsui/chainwindow/fxviewundo.h"
#include "kernel/base/qzwindowwatcher.h"
#include "kernel/ui/qzmenuchooser.h"

class FxViewContext;
class CQzAudioGraph;
struct QZTRACK;
struct QZEVENT;
class MixerChannel;

// Target kinds.
enum : int32_t {
  kFxTargetNone = 1,
  kFxTargetTrack = 2,
  kFxTargetEvent = 3,
  kFxTargetFxSend = 4,
  kFxTargetBus = 5,
};

// Control ids of the window.
enum : int {
  kFxIdPageHost = 200,
  kFxIdPageTabs = 201,  // shown when the plug-in offers more than one page
  kFxIdStrip = 205,
  kFxIdPresets = 207,   // the preset combo box
  kFxIdSendMute = 400,  // an FX send's mute and solo
  kFxIdSendSolo = 401,
  kFxIdChooser = 403,   // add plug-ins
  kFxIdSavePreset = 404,
  kFxIdDeletePreset = 405,
  kFxIdHelp = 406,      // the current page's help
  kFxIdAutomationBypass = 409,  // the current plug-in's envelopes switched off or on
  kFxIdRemove = 412,    // remove the selected plug-in
  // The preset row of a VST plug-in (in place of save and delete): its
  // program and bank files.
  kFxIdOpenVstProgram = 414,
  kFxIdSaveVstProgram = 415,
  kFxIdOpenVstBank = 416,
  kFxIdSaveVstBank = 417,
  kFxIdAutomation = 413,  // the FX automation chooser of the chain's owner
};

// Posted to the window when a page asked for a larger area.
constexpr UINT kMsgFxPageResized = 1859;

// The help folder of a class: the "HelpDir" of its registration, else the
// folder of its in-process server; S_FALSE with an empty folder when there is none.
HRESULT Plugin_GetHelpDir(const CLSID& id, wchar_t* buffer, int size);

// Commands of an entry's menu.
enum : UINT {
  kCmdFxBypass = 32496,
  kCmdFxMoveLeft = 32497,
  kCmdFxMoveRight = 32498,
  kCmdFxRemove = 32499,
  kCmdFxSelectFirst = 43300,  // + plug-in index
};


struct FxViewOpenFlags {
  int32_t forceChooser;
  int32_t activate;
  int32_t ignoreShift;
  int32_t initialIndex;  // -1: the index remembered for the kind of chain
};
// Opens (or retargets) the window on the context's chain; the context's
// reference is taken over. S_FALSE when the chain stayed empty after the chooser.
HRESULT FxView_Open(FxViewContext* context, const FxViewOpenFlags& flags);
// The window, or null.
HWND FxView_Window();
// Destroys the window.
void FxView_Close();

// The window's share of the idle refresh: the four change words in their
// order (project, the word after it, user interface, track header).
void FxView_OnProjectChange(uint32_t mask0, uint32_t mask1, uint32_t mask2, uint32_t mask3);
// While a chooser started from the window runs, refreshes are collected and
// applied once when it ends.
void FxView_DeferRefresh(BOOL defer);

// What the window shows (tests, the refresh side).
struct FxViewState {
  int32_t kind;
  int32_t current;        // selected plug-in, -1 none
  int32_t entries;        // strip entries
  FxViewContext* context; // not referenced
  HWND strip;
  HWND client;
  int32_t pages;      // property pages of the current plug-in
  int32_t pageIndex;  // the one shown, -1 none
  HWND pageTabs;
  HWND presets;
};
BOOL FxView_GetState(FxViewState* state);
// The per-kind remembered index; writing returns the previous one.
int32_t FxView_RememberedIndex(int32_t kind);
int32_t FxView_RememberIndex(int32_t kind, int32_t index);

// Inserts plug-ins of the classes at the strip position (-1 the end), as a
// drop from the plug-in explorer does: one undo step; a class that does not
// fit in the chain or cannot be made is reported in the error box.
HRESULT FxView_DropPlugIns(const CLSID* classes, int count, int position);
// The same with each plug-in's saved state (as the model saves one plug-in; empty: none).
struct FxViewDropState {
  const void* bytes;
  uint32_t size;
};
HRESULT FxView_DropPlugInStates(const CLSID* classes, const FxViewDropState* states, int count, int position);
// An audio FX package dropped on a track's, bus's or FX send's chain: the
// package's chain (its plug-ins with their saved states) replaces the
// chain, the chain's plug-in envelopes deleted with it, as one undo step. A
// package that does not load whole (damaged, or with plug-ins not installed
// here) shows the package error box: Yes takes what loads, No removes the
// package, Cancel changes nothing. A package that leaves the chain empty says
// so; an FX send it leaves empty is removed from the project. S_OK applied,
// S_FALSE nothing changed.
HRESULT FxView_ApplyPackage(const GUID& packageId, const wchar_t* name);
// The window's drop target for plug-in drags (a reference is added), null without a window.
struct IDropTarget;
IDropTarget* FxView_GetDropTarget();

// What chooses from the menu an entry's right-click shows, in place of the
// user (tests pick an item); null takes it back; returns the one it replaces.
IQzMenuChooser* FxView_InstallMenuChooser(IQzMenuChooser* chooser);
// Hears each file dialog of the VST row's buttons once it is up (tests type
// the file's name and press the dialog's button); returns the one it replaces.
IQzWindowWatcher<HWND>* FxView_InstallVstFileWatcher(IQzWindowWatcher<HWND>* watcher);
