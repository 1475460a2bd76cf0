// The snap offset of an event: a time inside it (from its start) that
// snapping uses instead of its edges. Drawn as a small triangle on the
// event's bottom line with a thin line through the event, hit-tested as part
// 7 of the event area, dragged along the event as one undo step with its
// value shown in a tip.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "timeline/view/layout/trackviewtypes.h"

struct QZEVENT;

constexpr UINT IDS_SNAP_OFFSET = 16054;
constexpr int kUndoEventSnapOffset = 59;
constexpr uint32_t kChangeSnapOffset = 0x8;
constexpr int kSnapOffsetTextChars = 80;

// Events show and offer their snap-offset marker while the stored "Show Snap
// Marks" is on.
bool EventSnapOffset_Shown();
// The event's rectangle in the strip (left, top, right and its bottom line);
// false when its track has no row in view.
bool EventSnapOffset_EventRect(const TrackViewContext* ctx, const QZEVENT* event, RECT* rect);
void EventSnapOffset_Paint(HDC dc, TrackViewContext* ctx, const QZEVENT* event, const RECT* rect, bool highlight,
                           int64_t selectionStart, int64_t selectionLength);
// The markers of every event of the rows in view.
void EventSnapOffset_PaintAll(TrackViewContext* ctx, HDC dc, const RECT* clip);
bool EventSnapOffset_HitTest(const TrackViewContext* ctx, const QZEVENT* event, int x, int y);
// True while the mouse belongs to a snap-offset press or drag, or when a
// press lands on a marker: the event area hands such messages on.
bool EventSnapOffset_TakesMessage(const TrackViewContext* ctx, UINT message, uint32_t part, const QZEVENT* event);
LRESULT EventSnapOffset_OnMouse(TrackViewContext* ctx, QZEVENT* event, UINT message, WPARAM keys, int x, int y);
// "Snap offset:" with the offset as a time text of the strip's format.
int TrackView_FormatSnapOffset(const TrackViewContext* ctx, wchar_t* text, size_t size, int64_t offset);
// The item rectangles of kMsgPaneItemRect from kSnapOffsetItemBase on: item
// kSnapOffsetItemBase + n is the marker of the n-th event (counted through
// the tracks in project order) where it takes a press; 0 while not shown.
constexpr LONG kSnapOffsetItemBase = 0x10000;
LRESULT EventSnapOffset_ItemRect(const TrackViewContext* ctx, RECT* rect);
// The event whose marker is being dragged, else null.
QZEVENT* EventSnapOffset_DraggedEvent();
