// The Track Motion window: the editor of one track-motion set (a video
// track's own motion or its parent motion). Up to four model views show the
// box of the current row at the edit cursor and edit it with the mouse and
// keys; check buttons hand the editing constraints to every view; a pane
// shows every value of the box to be typed in; the view menu restores,
// flips and matches the box. Every view drag, nudge, pane edit and menu
// command is one undo step.
//
// Not here yet (see NOT-DONE.md): the keyframe strip along the bottom, stored
// presets, the compositing-mode and layout menus of the toolbar, the view
// layout table kept in the settings store, and the splitters.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/maths/qzeditbox.h"

struct QZTRACK;
struct TrackMotionData;

// Toolbar state bits (the views' owner constraints).
enum : uint32_t {
  kTmObjectSpace = 0x1,
  kTmRotate = 0x2,
  kTmSnap = 0x4,
  kTmNoMoveX = 0x8,
  kTmNoMoveY = 0x10,
  kTmNoMoveZ = 0x20,
  kTmScaleCentre = 0x40,
  kTmLockAspect = 0x80,
  kTmNoScaleX = 0x100,
  kTmNoScaleY = 0x200,
  kTmNoScaleZ = 0x400,
  kTmNoRotateXY = 0x3000,
  kTmPivot = 0x8000,
  kTmDefaultState = 0xC3,
};

// View menu commands.
enum : int {
  kTmCmdRestoreView = 31917,
  kTmCmdMatchCamera = 31924,
  kTmCmdRestoreBox = 31916,
  kTmCmdRestoreRotation = 31923,
  kTmCmdRestoreSize = 31922,
  kTmCmdRestoreCentre = 31918,
  kTmCmdFlipH = 31919,
  kTmCmdFlipV = 31920,
  kTmCmdMatchOutput = 31921,
  kTmCmdSquare = 31926,
};
constexpr int32_t kTmUndoOp = 1123;
constexpr int kTmViewFirstId = 1000;
constexpr int kTmPaneFirstId = 3000;

struct TrackMotionWindow {
  HWND window = nullptr;
  HWND views[4] = {};
  int32_t viewTypes[4] = {};
  RECT viewFractions[4] = {};  // per mille of the view area
  HWND buttons[11] = {};
  HWND pane = nullptr;
  HWND paneEdits[12] = {};
  HWND rowButtons[3] = {};
  QZTRACK* track = nullptr;
  bool parent = false;
  TrackMotionData* set = nullptr;
  int row = 0;
  int64_t cursor = 0;
  int layout = 0;    // 0 the 2-D layout, 1 to 6 the 3-D layouts
  int layout3D = 6;
  uint32_t state = kTmDefaultState;
  int32_t grid = 10;
  double snapAngle = 0.08726646259971647;
  int activeView = 0;
  bool stepOpen = false;
  bool paneUpdating = false;
  // What the views last showed, to notice undo and script changes.
  const TrackMotionData* shownSet = nullptr;
  int shownRevision = 0;
};

TrackMotionWindow* TrackMotionWindow_Get();
// Opens the window on the track's own (or parent) set at the timeline time;
// S_OK, E_POINTER without a track, E_FAIL when the window cannot be made.
HRESULT TrackMotionWindow_Show(QZTRACK* track, BOOL parent, int64_t time);
void TrackMotionWindow_Close();
void TrackMotionWindow_CloseForTrack(QZTRACK* track);
// Re-reads the set (after scripts and mode changes).
void TrackMotion_RefreshTrack(QZTRACK* track);
void TrackMotionWindow_SetCursor(TrackMotionWindow* w, int64_t time);
void TrackMotionWindow_SetRow(TrackMotionWindow* w, int row);
// The box the window shows (the row's keyframe box at the cursor).
void TrackMotionWindow_CurrentBox(TrackMotionWindow* w, tBOUNDINGEDITBOX* box);
// Runs a view menu command on the current box as one undo step.
HRESULT TrackMotionWindow_RunCommand(TrackMotionWindow* w, int command, int view);
// Whether the set is 3-D (the 3-D layout is shown).
bool TrackMotionWindow_Is3D(const TrackMotionWindow* w);

// How the view menu is shown: TrackPopupMenu by default; tests install a chooser.
typedef int (*TrackMotionMenuChooser)(HMENU menu, HWND owner, POINT screen);
void TrackMotionWindow_SetMenuChooser(TrackMotionMenuChooser chooser);

extern const wchar_t kTrackMotionWindowClass[];
