// The keyframe strip window: a small timeline of its own that effect, pan/crop
// and motion windows embed to show the keyframes of what they edit. It is a
// track-view strip with a row header pane (pane 1, one row per animated item),
// the keyframe area (pane 0), the time ruler, scroll bars and toolbar 104; it
// reaches keyframes only through the `KeyframeSourceDesc` its owner hands it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/commandids.h"
#include "timeline/edit/keyframestrip/keyframesource.h"
#include "timeline/view/layout/trackviewtypes.h"

// Drag modes of the keyframe area.
enum : int32_t {
  kKeyframeDragIdle = 0,
  kKeyframeDragPressed = 1,     // on a keyframe, not yet moved
  kKeyframeDragMoving = 4,
  kKeyframeDragPressedEmpty = 16,
  kKeyframeDragSelecting = 17,  // rubber-band time selection of keyframes
  kKeyframeDragScaling = 22,
};

// Strip state bits.
enum : uint32_t {
  kKeyframeStateRememberWidth = 0x100000,
  kKeyframeStateDoubleClick = 0x20000,
  kKeyframeStateSecondClick = 0x40000,
  kKeyframeStateRightDrag = 0x2000000,
  kKeyframeStateDropMenu = 0x1000000,
  kKeyframeStateSilentCopy = 0x4000000,
  kKeyframeStateDragBits = 0x7000000,
};

// Hit parts.
constexpr uint32_t kKeyframePartKeyframe = 252;
constexpr uint32_t kKeyframePartEmptySpot = 255;
constexpr uint32_t kHeaderPartSplitter = 1;
constexpr uint32_t kHeaderPartAbove = 16;
constexpr uint32_t kHeaderPartBelow = 32;
constexpr uint32_t kHeaderPartPrePost = 193;
constexpr uint32_t kHeaderPartRow = 64;  // + row - first visible row (up to 127 rows shown)

// Row buttons of GetRowButton.
enum : int { kRowButtonNone = 0, kRowButtonCheck = 1, kRowButtonPrePost = 2 };
constexpr int kRowStateChecked = 1;
constexpr int kRowStateUnchecked = 2;

// Header width limits; the width is shared by every keyframe strip.
constexpr int32_t kKeyframeHeaderMinWidth = 2;
constexpr int32_t kKeyframeHeaderMaxWidth = 16384;
constexpr int32_t kKeyframeHeaderDefaultWidth = 120;
extern int32_t KeyframeStrip_SharedHeaderWidth;

// Sync-cursor button states.
constexpr int32_t kSyncButtonOff = 4;
constexpr int32_t kSyncButtonOn = 5;
constexpr int32_t kSyncButtonDisabled = 16;
constexpr UINT kCmdKeyframeSyncCursor = CMD_KEYFRAME_SYNC_CURSOR;

// Drop menu and its items beside copy (CMD_KEYFRAME_COPY).
constexpr UINT kCmdKeyframeDropMove = CMD_KEYFRAME_DROP_MOVE;
constexpr UINT kCmdKeyframeDropCancel = CMD_KEYFRAME_DROP_CANCEL;

constexpr uintptr_t kKeyframeStripTag = 0x4B465354;  // "KFST"

struct KeyframeStrip {
  HWND ownerWindow;  // first member: the strip forwards menu messages to it
  // Never the context: other owners find theirs by the context in this place.
  uintptr_t tag;
  TrackViewContext* ctx;
  KeyframeStripState keys;
  int32_t firstRow;
  int32_t visibleRows;
  int32_t rowTotal;
  int32_t rowHeight;
  int32_t headerWidth;
  int32_t syncButton;
  int64_t dragOffset;
  int32_t splitterStartWidth;
  BOOL hasSource;
  // The last double click (message time and point), to tell the press after it.
  BOOL lastDoubleValid;
  LONG lastDoubleTime;
  POINT lastDoublePoint;
  // Chooses a popup menu's item in place of the user (tests); null shows the menu.
  UINT (*chooseMenu)(HMENU menu, int which);
  // The row whose pre/post toggle is held down (valid while the drag mode says so).
  int32_t pressedToggleRow;
};

// What a pre/post toggle does to the effect chain behind a strip's source.
// The effect windows install it: the strip knows no effects.
struct KeyframeStripChainCalls {
  // Moves the row's effect between the part of its chain before its owner's
  // motion (or pan/crop) and the part after it; the effect's new row.
  int (*togglePlacement)(KeyframeSourceDesc* desc, int row);
  // Shows the effect at `row` as the current slot of the effect window of
  // the source's kind, with its buttons up to date.
  void (*showSlot)(KeyframeSourceDesc* desc, int row);
};
// The previous calls; null clears them.
const KeyframeStripChainCalls* KeyframeStrip_SetChainCalls(const KeyframeStripChainCalls* calls);
// A press and release on a row's pre/post toggle: one undo step of the
// source (kKeyframeUndoPrePost) around the chain's move, then the strip and
// the effect window follow the effect to its new row. False when the row has
// no toggle or no chain calls are installed.
bool KeyframeStrip_TogglePrePost(KeyframeStrip* strip, int row);

// The UI font's row height (+2 for Japanese), even; with `full` 0 half of it plus 1, odd.
int UIFont_GetRowHeight(int full);
// The inner height of a keyframe row of `height`.
int KeyframeRow_InnerHeight(int height, int full);

// Makes the strip and its window as a child of `parent` (E_OUTOFMEMORY, E_FAIL).
HRESULT KeyframeStrip_Create(KeyframeStrip** out, HWND parent, int controlId);
void KeyframeStrip_Destroy(KeyframeStrip* strip);
KeyframeStrip* KeyframeStrip_FromContext(const TrackViewContext* ctx);
HWND KeyframeStrip_Window(const KeyframeStrip* strip);

void KeyframeStrip_SetSource(KeyframeStrip* strip, const KeyframeSourceDesc* desc);
void KeyframeStrip_SetLength(KeyframeStrip* strip, int64_t length);
void KeyframeStrip_SetCurrentRow(KeyframeStrip* strip, int row, BOOL relayout);
void KeyframeStrip_SetHeaderWidth(KeyframeStrip* strip, BOOL remember, int width);
void KeyframeStrip_ScrollToRow(KeyframeStrip* strip, int row);
void KeyframeStrip_SetRowRange(TrackViewContext* ctx, int32_t first, int32_t count, uint32_t flags);
// The vertical bar shows the rows: their count, the first visible one and how many show.
void KeyframeStrip_SyncVerticalBar(KeyframeStrip* strip);
bool KeyframeStrip_RowAtY(const KeyframeStrip* strip, int y, int* row);
// The row's button kind and its square.
int KeyframeStrip_RowButtonRect(RECT* rect, KeyframeStrip* strip, int row);
// Top of row `row` in client pixels.
int KeyframeStrip_RowTop(const KeyframeStrip* strip, int row);

// Half a row height as a duration: the pick tolerance for keyframes.
int64_t KeyframeStrip_HalfRowDuration(const KeyframeStrip* strip);
int64_t KeyframeStrip_XToTime(const KeyframeStrip* strip, int x);
// -1 without a visible duration; clamped to -16384..16383.
int KeyframeStrip_TimeToX(const KeyframeStrip* strip, int64_t time);

// Moves a strip's cursor (centred when asked) and keeps it visible; nothing without a visible duration.
void TrackView_SetCursorAndCenter(TrackViewContext* ctx, int64_t time, BOOL centre);
// Moves the strip's cursor to a time of its source (from the source's start;
// a negative time is its start, one past its length its end), as a plug-in's
// own window asks; while the strip follows the main timeline (its sync
// button on) and that does not play, the main cursor goes to the same place.
void KeyframeStrip_MoveCursorTo(KeyframeStrip* strip, int64_t time);

// Runs a keyframe command on the strip's cursor and shows the result; 0 when handled.
LRESULT KeyframeStrip_RunCommand(KeyframeStrip* strip, UINT id);
LRESULT KeyframeStrip_EditMessage(TrackViewContext* ctx, UINT message, WPARAM wparam, LPARAM lparam);
void KeyframeStrip_OnCursorChanged(TrackViewContext* ctx, uint32_t flags);

// Pane tables (keyframestriparea.cpp, keyframestripheader.cpp).
const TrackViewPaneHandlers* KeyframeStrip_AreaHandlers();
const TrackViewPaneHandlers* KeyframeStrip_HeaderHandlers();
// Makes `row` current when the click was on it, or toggles its check box; true when something changed.
bool KeyframeStrip_RowClick(KeyframeStrip* strip, int x, int y);
// The keyframe area's context menu; the drop menu after a drag asking move or copy.
void KeyframeStrip_KeyframeMenu(KeyframeStrip* strip, POINT screen, BOOL onKeyframe);
HRESULT KeyframeStrip_DropMenu(KeyframeStrip* strip, POINT screen, int64_t anchor);
