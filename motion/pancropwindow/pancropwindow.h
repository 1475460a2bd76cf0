// The Event Pan/Crop window: one tool window in which the pan/crop of one
// video event is edited. Its main window holds the tool buttons, the
// numeric property pane, a splitter and the workspace, in which the event's
// source frame (drawn by the render engine's frame reader) is shown with the
// crop quad of the position row or the Bezier paths of the mask row. Every
// gesture (a drag, a nudge, a menu command, a pane edit) is one undo step.
//
// The keyframe strip along the bottom shows and edits the event's position
// and mask keyframes and moves the editing cursor; the preset bar above
// applies the built-in crops and the stored presets (settings-store lists
// from 4400 for positions, 4600 for masks), and stores and deletes presets.
//
// Not here yet (see NOT-DONE.md): the animated opening.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "kernel/vocabulary/results.h"
#include "motion/common/motionwindowhost.h"
#include "motion/pancrop/pancropkeyframes.h"
#include "motion/pancropwindow/workspacecursors.h"
#include "motion/pancropwindow/workspacegeometry.h"

struct QZEVENT;
struct QZTRACK;
struct QZPROJECT;
struct KeyframeStrip;
class CPanCropPropertyCtrl;

// Window state bits.
enum : uint32_t {
  kPanCropWndAttached = 0x1,
  kPanCropWndReleased = 0x2,
  kPanCropWndSplitterDown = 0x4,
  kPanCropWndSplitterDrag = 0x8,
};

// Tools.
enum : int32_t { kToolNormal = 0, kToolAddAnchor = 1, kToolDeleteAnchor = 2, kToolSplitTangent = 3, kToolZoom = 4 };

// Hit codes of the workspace.
enum : int32_t {
  kHitNone = 0,
  kHitCorner0 = 1,  // to 4
  kHitPivot = 5,
  kHitSide0 = 6,  // to 9
  kHitInside = 10,
  kHitRing = 11,
  kHitEmpty = 12,
  kHitAnchor = 13,
  kHitInHandle = 14,
  kHitOutHandle = 15,
  kHitSegment = 16,
};

// Click action bits (mask row).
enum : uint32_t {
  kActAddKindMask = 0xF,
  kActNewPath = 1,
  kActAppend = 3,
  kActPrepend = 5,
  kActInsert = 9,
  kActDelete = 0x10,
  kActDeselectAll = 0x20,
  kActDeselect = 0x40,
  kActSelect = 0x80,
  kActToggle = 0x100,
  kActClose = 0x200,
  kActPullTangents = 0x400,
  kActHideTangents = 0x800,
  kScopePath = 0x20000,
  kScopeAnchor = 0x40000,
  kScopeSegment = 0x80000,
};
// Drag word bits (mask row).
enum : uint32_t {
  kDragAnchors = 0x1000,
  kDragBend = 0x2000,
  kDragSymmetric = 0x4000,
  kDragLocked = 0x8000,
  kDragSplit = 0x10000,
  kDragIn = 0x100000,
  kDragOut = 0x200000,
};

// Undo operation codes of the window's edits.
enum : int32_t {
  kUndoOpPanCropChange = 1177,
  kUndoOpPanCropKeyframe = 1178,
  kUndoOpPositionKeyframe = 1179,
  kUndoOpMaskKeyframe = 1180,
  kUndoOpMaskEnable = 1181,
  kUndoOpMaskDisable = 1182,
};
// What the window's entries answer without an attached event.
constexpr int kPanCropNoEvent = 21;

struct WorkspaceHit {
  int32_t code;
  int32_t windowX, windowY;  // INT32_MAX: none
  double pointX, pointY;     // where the grabbed element is, window pixels
  double pictureX, pictureY;
  int64_t pathId, anchorId;
  double t;
  uint32_t action, drag;
  uint32_t keys;
};

struct PanCropWorkspaceOptions {
  uint32_t optionBits;
  int32_t constraint;
  int32_t sectionBits;
  int32_t paneWidth;
  int32_t gridDivisions;
  int32_t tool;
};

struct PanCropUndoState {
  int32_t open;
  int32_t row;
  int64_t cursor;
  int32_t opCode;
  bool changed;
  int32_t parts;  // the pan/crop parts the step records (-1 all)
};

// The parts of the pan/crop record an operation's undo step holds: 1 the
// state, 2 the position row, 4 the mask row, 8 the row settings (-1 all).
int32_t EventPanCrop_UndoParts(int32_t opCode);

struct EventPanCropWindow {
  HWND host = nullptr;  // the dockable tool window it lives in (null: floating)
  HWND main = nullptr;
  KeyframeStrip* strip = nullptr;
  HWND presetCombo = nullptr;
  HWND presetButtons[2] = {};  // save, delete
  HWND workspace = nullptr;
  HWND pane = nullptr;
  CPanCropPropertyCtrl* paneCtl = nullptr;
  HWND closeToldEditor = nullptr;  // the pane's editor a close told to end (PropGrid_EndOpenEditor)
  HWND buttons[12] = {};  // tool buttons 1250 to 1261
  HWND rowTabs[2] = {};   // position, mask
  HWND maskEnable = nullptr;
  HWND tips = nullptr;  // the buttons' tooltip window
  QZEVENT* event = nullptr;
  PanCropData* data = nullptr;
  QZTRACK* track = nullptr;
  int64_t eventId = 0;
  uint32_t state = 0;

  // The source frame: BGRA rows, bottom-up, at most 4096 on the long side.
  std::vector<uint32_t> frame;
  int frameWidth = 0, frameHeight = 0;
  int64_t frameTime = -1, frameMediaTime = -1;  // the event time and the media frame it shows
  std::vector<uint32_t> preview;
  int64_t previewTime = -1;

  PanCropPositionKeyframe cachedPosition{};
  PanCropMaskKeyframe cachedMask{};
  Mask* maskObject = nullptr;

  WorkspaceBounds extent{};  // source pixels (x not multiplied by the aspect)

  PanCropUndoState undo{};
  PanCropWorkspaceOptions options{};

  WorkspaceHit hit{};
  uint32_t hoverKeys = 0;
  WorkspacePenCursors penCursors;  // the mask row's cursors, freed with the window
  int lastX = INT32_MAX, lastY = INT32_MAX;
  double mouseAngle = 0;
  bool focus = false, leftDown = false, rightDown = false, dragging = false;
  bool firstClickShift = false;
  int hoverX = INT32_MAX, hoverY = INT32_MAX;
  int splitterX = 0;
  bool paneUpdating = false;
};

// The one window (null when closed).
EventPanCropWindow* EventPanCrop_GetWindow();
// Opens the window on the event (or re-targets the open one). 1 when the
// window shows it, 0 when it could not be made.
int EventPanCrop_Show(QZEVENT* event, const RECT* fromRect);
int EventPanCropWnd_Attach(EventPanCropWindow* w, QZEVENT* event);
// Attaches the released window to its event found again by its identity
// (0), or closes it when the event is gone; while an undo or redo is still to
// finish it stays released (kPanCropNoEvent).
int EventPanCropWnd_Reattach(EventPanCropWindow* w);
int EventPanCrop_ReleaseTargetOf(EventPanCropWindow* w);
void EventPanCrop_Close();

// The window's part of the program's refresh (the four RefreshFlags words:
// project, project extra, user interface, track header): a deferred repaint
// for time-format and similar changes, releasing the event when it may be
// gone, and re-reading it (by identity) after edits and undo.
void EventPanCrop_OnRefreshFlags(const uint32_t words[4]);

// The record's event-relative editing cursor; refreshes the views.
void EventPanCropWnd_SetCursor(EventPanCropWindow* w, int64_t time);
// Switches between the position (0) and mask (1) rows.
void EventPanCropWnd_SetRow(EventPanCropWindow* w, int row);

// Undo steps of the window's edits.
HRESULT EventPanCropWnd_BeginUndo(EventPanCropWindow* w, int32_t opCode);
void EventPanCropWnd_RecordUndo(EventPanCropWindow* w);
HRESULT EventPanCropWnd_EndUndo(EventPanCropWindow* w, BOOL commit);

// The keyframes at the cursor (evaluated when the cache is stale).
void EventPanCropWnd_GetCurrentPositionKeyframe(EventPanCropWindow* w, PanCropPositionKeyframe* out);
// The mask keyframe at the cursor; its mask is the window's own object (or null).
void EventPanCropWnd_GetCurrentMaskKeyframe(EventPanCropWindow* w, PanCropMaskKeyframe* out);
void EventPanCropWnd_InvalidateCurrentKeyframes(EventPanCropWindow* w);

// Loads the source frame at the cursor into the cache; 0x8004E01D without a record or size.
HRESULT EventPanCropWnd_FetchSourceFrame(EventPanCropWindow* w);
void EventPanCropWnd_Refresh(EventPanCropWindow* w, BOOL noRefreshFlag);
void EventPanCropWnd_SyncButtons(EventPanCropWindow* w);
void EventPanCropWnd_ApplyCommand(EventPanCropWindow* w, int id);

// Presets (pancroppresetbar.cpp): the combo box filled for the current row
// (the built-ins, then the stored presets), its selection following the
// keyframe at the cursor; applying item n at the cursor as one undo step;
// saving the keyframe at the cursor under the box's text; deleting.
constexpr int kPanCropPositionPresets = 4400;
constexpr int kPanCropMaskPresets = 4600;
constexpr int kPanCropBuiltInPositions = 5;
void EventPanCropWnd_FillPresets(EventPanCropWindow* w);
void EventPanCropWnd_SyncPresetCombo(EventPanCropWindow* w);
HRESULT EventPanCropWnd_ApplyPreset(EventPanCropWindow* w, int item);
HRESULT EventPanCropWnd_SavePreset(EventPanCropWindow* w);
HRESULT EventPanCropWnd_DeletePreset(EventPanCropWindow* w);

// Window classes.
extern const wchar_t kPanCropMainClass[];
extern const wchar_t kPanCropWorkspaceClass[];
// Tool button ids.
enum : int {
  kCmdShowPane = 1250,
  kCmdToolNormal = 1251,
  kCmdToolAddAnchor = 1252,
  kCmdToolDeleteAnchor = 1253,
  kCmdToolSplitTangent = 1254,
  kCmdToolZoom = 1255,
  kCmdSnap = 1256,
  kCmdLockAspect = 1257,
  kCmdSizeAboutCentre = 1258,
  kCmdMoveFree = 1259,
  kCmdMoveX = 1260,
  kCmdMoveY = 1261,
  kCmdPresetCombo = 1000,
  kCmdPresetStrip = 1003,
  kCmdSavePreset = 1200,
  kCmdDeletePreset = 1201,
  kCmdRowPosition = 1270,
  kCmdRowMask = 1271,
  kCmdMaskEnable = 1272,
};
