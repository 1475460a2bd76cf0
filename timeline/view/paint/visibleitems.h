// The visible item list of a strip's event area: per paint, one item per
// listed track row and one per visible piece of an event, each with its
// rectangle, clipped time span and state bits. Painters and hit tests walk
// this list instead of the project. Events are found through the track's
// sorted lookups, so the cost follows what is visible, not the project size.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/view/layout/trackviewtypes.h"

struct QZTRACK;
struct QZEVENT;
struct QZPROJECT;
struct VisibleItem;
struct VisibleItemList;

typedef int (*VisibleItemPainter)(HDC dc, const RECT* clip, const VisibleItem* item, const VisibleItemList* list);

// What one paint knows of an event it lists.
struct EventViewState {
  int64_t mediaPosition;  // take offset plus the part cut off at the left
  int64_t visibleStart, visibleLength;
  RECT visible;
  int32_t width, height;
  int32_t startX, endX;
  POINT buttons[4];
  POINT transitionButtons[2];
  uint32_t viewFlags;
};

// View flags.
enum : uint32_t {
  kViewLaidOut = 0x1,
  kViewLabelDrawn = 0x2,
  kViewButton1 = 0x4,  // FX; buttons 2 to 4 follow at 0x8, 0x10, 0x20
  kViewButton4 = 0x20,
  kViewButtonBits = 0x3C,
  kViewTransitionButtons = 0xC0,
  kViewButton1Pressed = 0x100,  // drawn checked; buttons 2 to 4 follow at 0x200, 0x400, 0x800
};

struct VisibleItem {
  void* subject;  // QZTRACK of a row, QZEVENT of a piece
  void* take;
  int64_t clippedAway;
  int64_t visibleStart;
  int64_t visibleLength;
  RECT rect;
  int32_t lane;
  int32_t colorIndex;
  int32_t highlightLeft, highlightRight;
  int32_t groupLink;
  EventViewState* view;
  void* overlapEntry;
  uint32_t flags;
  VisibleItemPainter painter;
  EventViewState viewStore;  // the view state `view` points at
};

// Item flags.
enum : uint32_t {
  kItemRow = 0x1,
  kItemTransition = 0x2,  // the transition of an overlap, in the transition lane of an expanded video track
  kItemGroupHeader = 0x4,     // on a row: the group header strip above a track group's rows
  kItemInGroup = 0x4,         // on a piece: its track lies in a track group (the piece has a group link)
  kItemGroupCollapsed = 0x8,  // on a group header: the group is collapsed
  kItemHidden = 0x8,          // on a piece: a piece for the group marks alone (its track's row is hidden)
  kItemThirdEvent = 0x40,     // the part of an event an overlap covers (its layer's overlay)
  kItemCrossfade = 0x80,      // an overlap of two events, or a fade zone of one: a piece of its own over the events' pieces
  kItemCrossfadeSecondSelected = 0x1000,  // of a crossfade: its second event is selected
  kItemMuted = 0x20,
  kItemRowArmed = 0x100,
  kItemBodyInRowColour = 0x10,
  kItemSelected = 0x200,
  kItemInSelection = 0x400,
  kItemPartlyInSelection = 0x800,
  kItemInSelectionDrawn = 0x2000,
  kItemCutLeft = 0x4000,
  kItemCutRight = 0x8000,
  kItemStartVisible = 0x10000,
  kItemEndVisible = 0x20000,
  kItemFirstPiece = 0x40000,
  kItemLayersExpanded = 0x80000,
  kItemHasKeyframes = 0x100000,
  kItemKeyframesExpanded = 0x200000,
  kItemGroupHighlighted = 0x400000,  // the event's group is highlighted (Event_IsGroupHighlighted)
  kItemFocusLeft = 0x800000,         // the key focus is on the event's left edge
  kItemFocusRight = 0x1000000,       // on its right edge
  kItemStartOffFrame = 0x2000000,    // the event's start is not on a frame boundary (shown by preference)
  kItemEndOffFrame = 0x4000000,      // its end
  kItemMediaOffline = 0x8000000,
  kItemTransitionOutSide = 0x10000000,  // a transition on its first event's fade-out side
  kItemFadeZone = 0x20000000,           // with kItemCrossfade: the fade-in or fade-out of one event alone
};

// Whether the item is a piece of an event that the event layers paint (not a
// row, not a transition, not a piece for the group marks alone, not the
// overlay of a covered part, not a crossfade drawn over two events' pieces).
inline bool VisibleItem_IsEventPiece(const VisibleItem& item) {
  return (item.flags & (kItemRow | kItemTransition | kItemHidden | kItemThirdEvent | kItemCrossfade)) == 0;
}
// Whether the item is a piece drawn in the crossfade pattern over the
// events' own pieces: the crossfade of two events or the fade zone of one
// (audio, or video in a track whose layers are not expanded).
inline bool VisibleItem_IsPatternPiece(const VisibleItem& item) {
  return (item.flags & (kItemRow | kItemCrossfade)) == kItemCrossfade;
}
// Whether the item is the crossfade of two events.
inline bool VisibleItem_IsCrossfade(const VisibleItem& item) {
  return (item.flags & (kItemRow | kItemCrossfade | kItemFadeZone)) == kItemCrossfade;
}
// Whether the item is a track's row (not a group header strip).
inline bool VisibleItem_IsTrackRow(const VisibleItem& item) {
  return (item.flags & (kItemRow | kItemGroupHeader)) == kItemRow;
}
// Whether the item is a group header strip.
inline bool VisibleItem_IsGroupHeader(const VisibleItem& item) {
  return (item.flags & (kItemRow | kItemGroupHeader)) == (kItemRow | kItemGroupHeader);
}

// List flags.
enum : uint32_t {
  kListAudioTrack = 0x1,
  kListVideoTrack = 0x2,
  kListMutedTrack = 0x20,
  kListArmedTrack = 0x40,
};

struct VisibleItemList {
  HDC dc;
  int32_t rowsBottom;
  int32_t heightScale;
  // The strip's second vertical level (0 to 24): audio waveforms are drawn
  // 2^(level / 4) times their height, clipped to their lanes.
  int32_t waveLevel;
  double timePerPixel;
  int32_t barDrag;
  int64_t visibleStart, visibleDuration;
  int32_t width;
  int32_t originX, originY;
  int64_t now;
  uint32_t listFlags;
  int32_t count;
  int32_t capacity;
  int64_t selectionStart, selectionLength;
  // Events the last build looked at (listed or passed over on the way); the
  // measure of its cost.
  int64_t eventsExamined;
  VisibleItem items[1];
};

// Spare item slots of every allocation.
constexpr int32_t kVisibleItemSpare = 16;
// Pixels beyond the clip whose pieces are laid out too.
constexpr int32_t kVisibleMarginPixels = 32;
// Events that end before the window, passed over when looking back for a
// long earlier event that still reaches into it.
constexpr int32_t kVisibleLookBack = 16;

// Builds the list for a paint of `clip`, reusing `previous` when it is large
// enough (else it is freed and a new block returned). Null without a
// project or track list, or when no block can be had; `previous` is then
// freed. The caller keeps the result for the next paint.
VisibleItemList* TrackView_BuildVisibleItems(TrackViewContext* ctx, HDC dc, const RECT* clip,
                                             VisibleItemList* previous);
void VisibleItemList_Free(VisibleItemList* list);

int32_t VisibleItemList_TimeToX(const VisibleItemList* list, int64_t time);
int32_t VisibleItemList_TimeToXClamped(const VisibleItemList* list, int64_t time);
int64_t VisibleItemList_XToTime(const VisibleItemList* list, int x);

// Places the buttons of an event's piece in its view state (bits
// kViewButton1 to kViewButton4 with their centres) by EventButtons_Place:
// audio events their FX button, video events FX, pan/crop and the
// generated-media button.
void TrackView_PlaceAudioEventButtons(const QZEVENT* event, const RECT* piece, EventViewState* view);
void TrackView_PlaceEventButtons(const QZEVENT* event, const RECT* piece, EventViewState* view);
// 0 when the event is selected or in no event group, else whether its group
// is highlighted (the group mark of the second flag word).
bool Event_IsGroupHighlighted(const QZPROJECT* project, const QZEVENT* event);

// Fills an event's view state for a paint over [windowStart, windowEnd).
void Event_LayoutView(const QZEVENT* event, const TrackViewContext* ctx, int64_t windowStart, int64_t windowEnd,
                      const RECT* lane, EventViewState* view);

// The event area's Paint: rows, grid and event rectangles from the list
// kept in the context.
void TrackView_PaintEventItems(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, const RECT* clip);
// Frees the list kept in the context.
void TrackView_FreeVisibleItems(TrackViewContext* ctx);
