// The video FX window's record, shared by its halves.
#pragma once

#include <windows.h>

#include <atomic>
#include <vector>

#include "effectsui/videofx/videofxowner.h"
#include "effectsui/videofx/videofxwindow.h"
#include "timeline/edit/keyframestrip/keyframesource.h"

class CVideoPluginInstance;
class CPlumePlugInParameter;

struct VideoFxParamRow {
  CPlumePlugInParameter* param;
  HWND label;
  HWND edit;
};

struct VideoFxRecord {
  HWND host = nullptr;   // the tool window it lives in, or null when it floats on its own
  HWND frame = nullptr;
  HWND client = nullptr;
  HWND tabs = nullptr;
  HWND chainButton = nullptr, removeButton = nullptr, presets = nullptr, savePreset = nullptr,
       deletePreset = nullptr, help = nullptr;
  HWND page = nullptr;
  HWND splitter = nullptr;
  HWND generatorPanel = nullptr;  // generated media: frame size and length of the medium
  HWND matchLength = nullptr;     // generated media: the match event length button
  HWND mediaProperties = nullptr;  // generated media: the media properties button
  HWND tips = nullptr;  // the buttons' tooltips
  KeyframeStrip* strip = nullptr;
  KeyframeSourceDesc source{};
  VideoFxOwner owner;
  int32_t current = -1;
  int32_t tabCount = 0;
  bool undoOpen = false;
  bool closing = false;
  bool dropFrame = false;  // the drop frame is drawn round the tab row
  // An owner that left the project (a media record gone from the list, an
  // event or track deleted, or let go while an undo or redo runs): the
  // window is empty and binds again once an owner of the kept identity is back.
  bool unbound = false;
  // An owner deleted on another thread: the window lets go of it on its own
  // thread before it reads the owner again.
  std::atomic<void*> goneOwner{nullptr};
  bool releasing = false;  // while the window lets go of its owner
  bool skipPresetRefresh = false;  // set while a preset loads: its change notices leave the list alone
  int keyframeHeight = 120;  // the splitter's place: the keyframe area's height
  bool keyframesCollapsed = false;  // a double click on the splitter folds the keyframe area away
  std::vector<VideoFxParamRow> rows;
  int32_t rowsInstance = 0;  // the global id of the plug-in the rows were made for (0 none)
  // The plug-in whose own parameter window the page shows in place of the
  // rows; the instance clears it when the window closes, also as it goes
  // (on any thread). Read, and the instance called through it, only under
  // the instance window lock (model/core/instancewindowlock.h).
  CVideoPluginInstance* ownWindowOf = nullptr;
  bool ownWindowOpened = false;  // the page opened one for the plug-in of the rows' id
};

VideoFxRecord* VideoFxView_Record();
// The record also while the window is being destroyed.
VideoFxRecord* VideoFxView_RecordEvenClosing();

// Chain editing (videofxedit.cpp).
void VideoFxView_FillTabs(VideoFxRecord* v);
void VideoFxView_Select(VideoFxRecord* v, int index);
// Drops (videofxdrop.cpp).
void VideoFxView_RegisterDropTarget(HWND client);
void VideoFxView_RevokeDropTarget(HWND client);
LRESULT VideoFxView_OnCommand(VideoFxRecord* v, WORD id, WORD code, HWND control);
LRESULT VideoFxView_OnNotify(VideoFxRecord* v, const NMHDR* header);
BOOL VideoFxView_RunChooser(VideoFxRecord* v);
CVideoPluginInstance* VideoFxView_Current(VideoFxRecord* v);
void VideoFxView_FillPresets(VideoFxRecord* v);
// Fills the preset list selecting `name` (null: the instance's remembered one); without `reset`
// a list already as long as the instance's is left as it is.
void VideoFxView_RefreshPresets(VideoFxRecord* v, const wchar_t* name, BOOL reset);

// The parameter page (videofxpage.cpp).
void VideoFxPage_Build(VideoFxRecord* v);
void VideoFxPage_Refresh(VideoFxRecord* v);
void VideoFxPage_Layout(VideoFxRecord* v, const RECT& area);
// Closes the plug-in's own window and takes the rows away.
void VideoFxPage_Clear(VideoFxRecord* v);
// Whether the page shows a plug-in's own window (the instance has not gone).
bool VideoFxPage_ShowsOwnWindow(VideoFxRecord* v);
// The size the page's rows or the plug-in's own window need; FALSE when it shows neither.
BOOL VideoFxPage_NaturalSize(VideoFxRecord* v, SIZE* size);
// Applies the text of the row's edit box to its parameter as one step.
HRESULT VideoFxPage_Apply(VideoFxRecord* v, int row);

// The keyframe source of the chain (videofxkeyframes.cpp).
void VideoFxKeyframes_MakeSource(VideoFxRecord* v, KeyframeSourceDesc* desc);

// A media owner whose record left the project's list is let go of; a record
// back under its id is shown again, an event or track of the kept identity
// only with `findAgain` (a paint or the idle refresh); in another project
// the window closes.
void VideoFxView_CheckOwner(VideoFxRecord* v, bool findAgain);

// Tooltips and help (videofxtips.cpp): the buttons' tips, made once the
// buttons are; TTN_GETDISPINFO of the tips (true when answered); help asked
// for in the window shows its topic.
void VideoFxTips_Create(VideoFxRecord* v);
bool VideoFxTips_OnNotify(VideoFxRecord* v, const NMHDR* header);
void VideoFxView_ShowHelp(HWND from, const HELPINFO* asked);

// Layout (videofxwindow.cpp).
void VideoFxView_Layout(VideoFxRecord* v);
