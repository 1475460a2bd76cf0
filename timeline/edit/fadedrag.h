// Dragging an event's fade handles and gain line with the mouse: the hit
// test that finds the handle under the pointer and the drag that changes the
// fade-in or fade-out length or the gain (every selected event's gain scaled
// alike), as one undo step from the first real move to the release; a cancel
// rolls it back. A click on a fade edge without a move puts the edit cursor
// on the fade's boundary. The normal edit tool hands its presses over here
// when they land on a handle.
#pragma once

#include <windows.h>

#include <cstdint>

struct EventHitRecord;
struct QZEVENT;
struct TrackViewContext;
struct TrackViewPane;

// The strip's drag mode while a fade drag holds the mouse.
constexpr int32_t kDragModeFade = 40;

// States of a fade drag.
enum : int32_t {
  kFadeDragIdle = 0,
  kFadeDragPressed = 1,
  kFadeDragMoving = 4,
  kFadeDragRightPressed = 12,
};

// Pointer pixels around a handle or the gain line that count as on it.
constexpr int kFadeHandleSlop = 5;

// The fade or gain handle part (kFadePart*) of `event`, on the track row at
// `row`, under the client point (x, y); kFadePartNone when there is none.
int TrackView_HitFadeHandle(TrackViewContext* ctx, QZEVENT* event, int row, int x, int y);

// The normal tool's presses: a left press on a fade handle starts its drag,
// a right press on a fade remembers it for the curve menu on release. False
// when the press lies on no handle (or, for the right button, on no fade).
bool TrackView_FadePress(TrackViewContext* ctx, const EventHitRecord* hit, uint32_t hitPart, UINT message, int x,
                         int y);
// The normal tool's cursor: over a fade handle or the gain line the drag's
// cursor, elsewhere the event area's own.
LPCWSTR TrackView_FadeHandleCursor(TrackViewContext* ctx, TrackViewPane* pane, uint32_t hitCode);
// The system cursor standing in for one of the kernel's drag cursors
// (kCursor*: fade edges left-right arrows, the gain line up-down arrows)
// until the kernel's cursor set is loaded.
LPCWSTR FadeDrag_SystemCursor(int cursorId);

// Starts a drag of `part` of `event` on a left press (or a right press, which
// opens the curve menu on release). False when the press is not the drag's.
bool TrackView_BeginFadeDrag(TrackViewContext* ctx, QZEVENT* event, int row, int part, UINT message, int x, int y);
// The drag's mouse messages (moves, releases, WM_CANCELMODE) while it holds
// the mouse; 0.
LRESULT TrackView_FadeHandleMessage(TrackViewContext* ctx, UINT message, WPARAM keys, LPARAM point);
// The state of the running drag (kFadeDrag*).
int32_t TrackView_FadeDragState();

// The item rectangles of kMsgPaneItemRect from kEventBoxItemBase on: item
// kEventBoxItemBase + n is the box of the n-th event (counted through the
// tracks in order) that its fade handles and gain line are measured in, from
// its start's x to its end's (either may lie off the strip), for what drives
// the strip from outside; 0 when that event is not shown.
constexpr LONG kEventBoxItemBase = 0x20000;
LRESULT FadeDrag_EventBoxItemRect(TrackViewContext* ctx, RECT* rect);
