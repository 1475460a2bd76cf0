// The Track Motion window: the editor of one track-motion set (a video
// track's own motion or its parent motion). Up to four model views show the
// box of the current row at the edit cursor and edit it with the mouse and
// keys; check buttons hand the editing constraints to every view; the
// property pane shows every value of the row to be typed in (position, size,
// orientation, rotation and pivot, the keyframe's smoothness and curve, the
// shadow or glow colour, blur and intensity, the stereoscopic camera, the
// active view and the snapping); the view menu restores, flips and matches
// the box; the keyframe strip along the bottom shows and edits the set's
// keyframes and moves the edit cursor; the preset bar stores, recalls and
// deletes keyframes by name; the compositing-mode button switches the track
// between 2-D and 3-D and the layout button chooses among the 3-D layouts,
// whose view places (moved by dragging the edges between views) are kept in
// the settings store; splitters size the pane and the strip. Every view drag,
// nudge, pane edit, strip edit, preset and menu command is one undo step.
//
// The window floats as a top-level tool window unless the program installs
// a host (TrackMotionWindow_InstallHost), in which case it is a child of the
// dockable tool window the host makes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "kernel/base/qzmetric.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/maths/qzeditbox.h"
#include "motion/common/motionwindowhost.h"
#include "kernel/ui/qzmenuchooser.h"

struct QZTRACK;
struct QZEVENT;
struct QZTAKE;
struct TrackMotionData;
struct KeyframeStrip;
class CTrackMotionPropertyCtrl;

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
constexpr int32_t kTmUndoKeyframeOp = 1124;
constexpr int32_t kTmUndoModeOp = 1151;
constexpr int kTmViewFirstId = 1000;
constexpr int kTmPresetComboId = 1004;
constexpr int kTmPresetBarId = 1005;
constexpr int kTmPresetLabelId = 1006;
constexpr int kTmPaneId = 1012;
constexpr int kTmStripId = 1011;
// Toolbar and preset commands.
enum : int {
  kTmCmdCompositingMode = 31900,
  kTmCmdLayoutButton = 33046,
  kTmCmdLayoutFirst = 44613,  // 44613 the 2-D layout, 44614 to 44619 the 3-D layouts
  kTmCmdLayoutLast = CMD_TRACK_MOTION_3D_LAYOUT_6,
  kTmCmdSavePreset = 1255,
  kTmCmdDeletePreset = 1256,
};
constexpr int kTmLayouts = 7;
constexpr int kTmViews = 4;
constexpr int kTmSplitGap = 4;

// A view's place in a layout (the stored unit of the layout table): left,
// top, right, bottom as fractions of the view area, a row marker (1 below a
// horizontal split) and the view type.
struct TrackMotionLayoutRecord {
  double left, top, right, bottom;
  int32_t row;
  int32_t type;
};
static_assert(sizeof(TrackMotionLayoutRecord) == 40, "stored byte for byte");

struct TrackMotionWindow {
  HWND window = nullptr;
  bool created = false;       // every child was made
  HWND host = nullptr;        // the dockable tool window holding the window, or null when it floats
  HWND views[kTmViews] = {};
  int32_t viewTypes[kTmViews] = {};
  RECT viewFractions[kTmViews] = {};  // per mille of the view area
  TrackMotionLayoutRecord layouts[kTmLayouts][kTmViews] = {};
  bool viewsLoaded = false;   // the views show a layout of the table
  HWND buttons[11] = {};
  HWND modeButton = nullptr;
  HWND layoutButton = nullptr;
  HWND tips = nullptr;        // the buttons' tooltip window (owned by the window)
  HWND pane = nullptr;        // the property pane's window
  CTrackMotionPropertyCtrl* paneCtl = nullptr;
  HWND closeToldEditor = nullptr;  // the pane's editor a close told to end (PropGrid_EndOpenEditor)
  HWND rowButtons[3] = {};
  HWND presetLabel = nullptr;
  HWND presetCombo = nullptr;
  HWND presetButtons[2] = {};
  int presetBase = 0;         // the preset list the combo box shows
  KeyframeStrip* strip = nullptr;  // fed by the set's keyframe source
  int paneWidth = 220;
  int stripHeight = 120;
  // A splitter drag: 1 the pane's edge, 2 the strip's, 3 an edge between views.
  int splitDrag = 0;
  int splitEdge = -1;         // with 3: the view and side (view * 4 + side)
  POINT splitFrom{};
  int splitStart = 0;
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
  double orientationAngles[3] = {};  // kept while an orientation property is dragged
  // What the views last showed, to notice undo and script changes.
  const TrackMotionData* shownSet = nullptr;
  int shownRevision = 0;
  // The picture on the views' box: the frame of the event under the cursor
  // (bottom-up 32-bit rows), and what it was read from.
  std::vector<uint32_t> picture;
  int pictureWidth = 0, pictureHeight = 0;
  const QZEVENT* pictureEvent = nullptr;
  const QZTAKE* pictureTake = nullptr;
  int64_t picturePosition = -1;
  bool pictureShown = false;    // the views were given this picture
  bool pictureOnViews = false;  // the views hold a picture
  // The track to show again once the project that replaced its own is in
  // place (TrackMotionWindow_ReopenLater): its id, set and row.
  bool reopenPending = false;
  int32_t reopenTrackId = 0;
  bool reopenParent = false;
  int reopenRow = 0;
};

TrackMotionWindow* TrackMotionWindow_Get();
// Opens the window on the track's own (or parent) set at the timeline time;
// S_OK, E_POINTER without a track, E_FAIL when the window cannot be made.
HRESULT TrackMotionWindow_Show(QZTRACK* track, BOOL parent, int64_t time);
void TrackMotionWindow_Close();
// The window's part of the program's refresh (the four RefreshFlags words):
// keyframes changed elsewhere repaint its strip.
void TrackMotionWindow_OnRefreshFlags(const uint32_t words[4]);
void TrackMotionWindow_CloseForTrack(QZTRACK* track);
// The window's project is about to go (another project replaces it): the
// window lets go of its track, remembering its id, set and row, and at its
// next tick shows the track of that id in the current project again, or
// closes when the project has none.
void TrackMotionWindow_ReopenLater(TrackMotionWindow* w);
// Re-reads the set (after scripts and mode changes).
void TrackMotion_RefreshTrack(QZTRACK* track);
void TrackMotionWindow_SetCursor(TrackMotionWindow* w, int64_t time);
void TrackMotionWindow_SetRow(TrackMotionWindow* w, int row);
// The box the window shows (the row's keyframe box at the cursor).
void TrackMotionWindow_CurrentBox(TrackMotionWindow* w, tBOUNDINGEDITBOX* box);
// Runs a view menu command on the current box as one undo step.
HRESULT TrackMotionWindow_RunCommand(TrackMotionWindow* w, int command, int view);
// A command of the window's key bindings (a constraint toggle or a 3-D
// layout); false for any other command.
bool TrackMotionWindow_RunToolCommand(TrackMotionWindow* w, UINT command);
// A key the window's controls pass on (trackmotionkeys.cpp): the window's
// key bindings, Tab and Shift+Tab to the next or previous video track's
// motion, the clipboard keys to the keyframe strip, undo and redo to the
// frame, the context-menu keys to the view; keys the window has no use for
// go on to the main timeline. True when the key was taken.
bool TrackMotionWindow_OnKey(TrackMotionWindow* w, UINT key, LPARAM lParam);
// The frame's key map asks first: true when the window took the key (its
// select-all, which the frame's map would give the timeline).
bool TrackMotionWindow_PreTranslateKey(const MSG* message);
// Whether the set is 3-D (the 3-D layout is shown).
bool TrackMotionWindow_Is3D(const TrackMotionWindow* w);

// What chooses from the view, compositing-mode and layout menus in place of
// the user (tests); null takes it back; returns the one it replaces.
IQzMenuChooser* TrackMotionWindow_InstallMenuChooser(IQzMenuChooser* chooser);

// Re-reads what the window shows of its set (views, pane, strip, preset box).
void TrackMotionWindow_Refresh(TrackMotionWindow* w);
// Switches the layout (0 the 2-D layout, 1 to 6 the 3-D ones) when the set allows it.
HRESULT TrackMotionWindow_SetLayout(TrackMotionWindow* w, int layout);
// Sets the track's own (or parent) compositing mode from a compositing-mode
// command (43500 to 43599) as one undo step, switching between 2-D and 3-D.
HRESULT TrackMotionWindow_SetCompositingMode(TrackMotionWindow* w, int command);
// The four view records of the current layout into the layout table, and
// the table to the settings store; and back.
void TrackMotionWindow_SaveLayouts(TrackMotionWindow* w);
void TrackMotionWindow_LoadLayouts(TrackMotionWindow* w);
// The built-in layout table.
const TrackMotionLayoutRecord (*TrackMotionWindow_BuiltInLayouts())[kTmViews];
// The shown set's keyframe strip (null while the window is closed).
KeyframeStrip* TrackMotionWindow_Strip(TrackMotionWindow* w);

// The settings store the window keeps its layouts and presets in (null: the
// application's; tests give their own).
void TrackMotionWindow_SetSettings(HQZMETRIC settings);
HQZMETRIC TrackMotionWindow_Settings();

extern const wchar_t kTrackMotionWindowClass[];
