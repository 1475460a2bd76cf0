#include "timeline/view/paint/visibleitems.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/take.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "timeline/view/layout/eventkeyfocus.h"
#include "timeline/timequantize.h"
#include "timeline/trackgroupstate.h"
#include "timeline/view/paint/eventbuttonpaint.h"
#include "timeline/view/paint/eventpaintsettings.h"
#include "timeline/view/layout/overlapsegments.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewreach.h"

namespace {

constexpr uint32_t kTrackFlagRowMuted = 0x20000;
constexpr uint32_t kStateBarDrag = 0x100000;
constexpr int32_t kPieceInset = 2;
constexpr int kMaxVerticalLevel = 24;
constexpr int32_t kHeightScaleBase = 32768;
constexpr uint32_t kSelectionBits = kItemInSelection | kItemInSelectionDrawn;
// An edge this far (100-ns units) or less from its frame boundary counts as on it.
constexpr int64_t kOffFrameTolerance = 5;
constexpr double kTimeUnitsPerSecond = 1e7;

// The key focus of the strip being painted: its event and edge (-1 left, 1 right).
struct KeyFocus {
  const QZEVENT* event = nullptr;
  int edge = 0;
};

bool TakeOffline(const QZTAKE* take) {
  return take && take->media && (take->media->flags & QZMEDIA_F_OFFLINE);
}

size_t BlockBytes(int32_t capacity) {
  return offsetof(VisibleItemList, items) + sizeof(VisibleItem) * static_cast<size_t>(capacity);
}

QZTRACK* TrackAt(const QZPROJECT* project, int i) { return *QzList_Item<QZTRACK*>(project->tracks, i); }
QZEVENT* EventAt(const QZTRACK* track, int i) { return *QzList_Item<QZEVENT*>(track->events, i); }

bool Reaches(const QZEVENT* e, int64_t windowStart, int64_t windowEnd) {
  if (e->length <= 0) return e->start >= windowStart && e->start < windowEnd;
  return e->start < windowEnd && e->start + e->length > windowStart;
}

// The indices of the track's events that reach into the window, in start
// order, found from the sorted insertion place: back over every event that
// starts late enough to reach the window (no earlier than the window start
// less the track's longest event), then forward until an event starts after
// the window.
void CollectTrackEvents(TrackViewContext* ctx, const QZTRACK* track, int64_t windowStart, int64_t windowEnd,
                        std::vector<int>* out, int64_t* examined) {
  out->clear();
  if (!track->events || track->events->count == 0) return;
  const int n = track->events->count;
  const int place = Track_FindInsertIndexForTime(track, windowStart);
  const int64_t longest = TrackView_LongestEvent(ctx, track);
  const int64_t earliest = windowStart - longest;  // times and lengths stay far inside int64
  for (int i = place - 1; i >= 0; --i) {
    const QZEVENT* e = EventAt(track, i);
    if (e->start < earliest) break;
    ++*examined;
    if (Reaches(e, windowStart, windowEnd)) out->push_back(i);
  }
  std::reverse(out->begin(), out->end());
  for (int i = std::max(place, 0); i < n; ++i) {
    const QZEVENT* e = EventAt(track, i);
    ++*examined;
    if (e->start >= windowEnd) break;
    if (e->length > longest) TrackView_NoteEventLength(ctx, track, e->length);
    if (Reaches(e, windowStart, windowEnd)) out->push_back(i);
  }
}

int32_t HeightScale(int level) {
  level = std::clamp(level, 0, kMaxVerticalLevel);
  int32_t s = kHeightScaleBase >> ((level + 1) / 2);
  if (level & 1) s += s / 2;
  return s;
}

// Strips keep no palette of their own yet: the index is the track's.
int ColourIndex(const TrackViewContext*, int32_t index) { return index < 0 ? 0 : index; }

void AddRow(VisibleItemList* list, QZTRACK* track, const RECT& rect, const TrackViewContext* ctx) {
  VisibleItem& item = list->items[list->count++];
  item = VisibleItem{};
  item.subject = track;
  item.rect = rect;
  item.rect.bottom -= 1;
  item.colorIndex = ColourIndex(ctx, track->colorIndex);
  item.flags = kItemRow;
  if (track->flags & kTrackFlagRowMuted) item.flags |= kItemMuted;
  if (track->flags & QZTRACK_F_ARMED) item.flags |= kItemRowArmed;
  if (Track_IsLayersExpanded(track)) item.flags |= kItemLayersExpanded;
}

void AddPiece(VisibleItemList* list, TrackViewContext* ctx, QZEVENT* e, const RECT& lane, int64_t windowStart,
              int64_t windowEnd) {
  VisibleItem& item = list->items[list->count++];
  item = VisibleItem{};
  item.subject = e;
  item.take = e->activeTake;
  item.view = &item.viewStore;
  const int64_t end = e->start + std::max<int64_t>(e->length, 0);
  const int64_t start = std::max(e->start, windowStart);
  const int64_t stop = std::min(end, windowEnd);
  item.clippedAway = start - e->start;
  item.visibleStart = start;
  item.visibleLength = std::max<int64_t>(stop - start, 0);
  Event_LayoutView(e, ctx, windowStart, windowEnd, &lane, item.view);
  item.rect = item.view->visible;
  item.colorIndex = ColourIndex(ctx, e->track ? e->track->colorIndex : 0);
  uint32_t f = kItemCutLeft | kItemCutRight | kItemFirstPiece;
  if (start == e->start) f = (f & ~kItemCutLeft) | kItemStartVisible;
  if (stop == end) f = (f & ~kItemCutRight) | kItemEndVisible;
  if (e->flags & QZEVENT_F_MUTE) f |= kItemMuted;
  if (e->flags & QZEVENT_F_LOCKED) f |= kItemBodyInRowColour;
  if (e->flags & QZEVENT_F_SELECTED) f |= kItemSelected;
  if (e->track && Track_IsLayersExpanded(e->track)) f |= kItemLayersExpanded;
  item.flags = f;
}

// The strip's frame rate: its cursor's frame grid, else its project's video
// rate (edges off the grid are marked whether or not edits snap to it).
double FrameRateOf(const TrackViewContext* ctx) {
  if (ctx->frameQuantum > 0.0) return ctx->frameQuantum;
  return ctx->frameDuration > 1.0 ? kTimeUnitsPerSecond / ctx->frameDuration : 0.0;
}

// The bits of an event piece that follow from the event and the strip: the
// group highlight, offline media, the key focus on a visible edge and edges
// off the frame grid (each shown by its own preference).
void MarkPiece(VisibleItem* item, const TrackViewContext* ctx, const KeyFocus& focus) {
  const auto* e = static_cast<const QZEVENT*>(item->subject);
  if (!e) return;
  if (Event_IsGroupHighlighted(ctx->project, e)) item->flags |= kItemGroupHighlighted;
  if (TakeOffline(e->activeTake) || TakeOffline(static_cast<const QZTAKE*>(item->take)))
    item->flags |= kItemMediaOffline;
  if (focus.event == e) {
    if (focus.edge < 0 && (item->flags & kItemStartVisible)) item->flags |= kItemFocusLeft;
    if (focus.edge > 0 && (item->flags & kItemEndVisible)) item->flags |= kItemFocusRight;
  }
  const EventPaintSettings& s = g_eventPaintSettings;
  const double rate = FrameRateOf(ctx);
  auto offFrame = [&](int64_t t) {
    return rate > 0.0 && std::llabs(TimeQuantize_ToFrame(t, rate) - t) > kOffFrameTolerance;
  };
  if (s.showUnquantizedStart && (item->flags & kItemStartVisible) && offFrame(e->start))
    item->flags |= kItemStartOffFrame;
  if (s.showUnquantizedEnd && (item->flags & kItemEndVisible) && offFrame(e->start + e->length))
    item->flags |= kItemEndOffFrame;
}

bool ExpandedVideo(const QZTRACK* track) { return track->type == QZTRACK_VIDEO && Track_IsLayersExpanded(track); }

// The strip above a track group's rows: the group's first track, its member
// count in the group link.
void AddGroupHeader(VisibleItemList* list, QZTRACK* track, const RECT& strip, bool collapsed, int members,
                    const TrackViewContext* ctx) {
  VisibleItem& item = list->items[list->count++];
  item = VisibleItem{};
  item.subject = track;
  item.rect = strip;
  item.colorIndex = ColourIndex(ctx, track->colorIndex);
  item.groupLink = members;
  item.flags = kItemRow | kItemGroupHeader | (collapsed ? uint32_t{kItemGroupCollapsed} : 0u);
}

// A piece of a grouped track gets the list index of its group's header
// strip; `hidden` keeps it from every layer but the group marks.
void LinkToGroup(VisibleItem* item, int headerItem, bool hidden) {
  if (hidden) item->flags |= kItemHidden;
  if (headerItem < 0) return;
  item->flags |= kItemInGroup;
  item->groupLink = headerItem;
}

// Lays out a piece over [spanStart, spanEnd) of the window in `lane`.
VisibleItem& AddSpanItem(VisibleItemList* list, TrackViewContext* ctx, QZEVENT* e, int64_t spanStart,
                         int64_t spanEnd, const RECT& lane, int64_t windowStart, int64_t windowEnd) {
  VisibleItem& item = list->items[list->count++];
  item = VisibleItem{};
  item.subject = e;
  item.take = e->activeTake;
  item.view = &item.viewStore;
  const int64_t start = std::max(spanStart, windowStart);
  const int64_t stop = std::max(start, std::min(spanEnd, windowEnd));
  item.clippedAway = start - spanStart;
  item.visibleStart = start;
  item.visibleLength = stop - start;
  item.rect.left = TrackView_TimeToX(ctx, start);
  item.rect.right = spanEnd > spanStart ? std::max<int32_t>(TrackView_TimeToX(ctx, stop), item.rect.left + 1)
                                        : item.rect.left;  // a cut has no width
  item.rect.top = lane.top;
  item.rect.bottom = lane.bottom;
  item.view->visible = item.rect;
  item.view->visibleStart = start;
  item.view->visibleLength = item.visibleLength;
  item.view->width = item.rect.right - item.rect.left;
  item.view->height = item.rect.bottom - item.rect.top;
  item.view->startX = Paint_TimeToX(spanStart, ctx);
  item.view->endX = Paint_TimeToXCeil(spanEnd, ctx);
  item.view->viewFlags = kViewLaidOut;
  item.colorIndex = ColourIndex(ctx, e->track ? e->track->colorIndex : 0);
  uint32_t f = kItemLayersExpanded;
  if (start == spanStart) f |= kItemStartVisible;
  if (stop == spanEnd) f |= kItemEndVisible;
  if (e->flags & QZEVENT_F_MUTE) f |= kItemMuted;
  if (e->flags & QZEVENT_F_SELECTED) f |= kItemSelected;
  item.flags = f;
  return item;
}

// Spans looked back over for the event shown alone before the window.
constexpr int kCutLookBack = 16;

// The event of the last span before `j` that shows one event alone (null
// when none lies within the look-back).
QZEVENT* AloneBefore(const QZTRACK* track, int j) {
  for (int k = j - 1; k >= 0 && k >= j - kCutLookBack; --k) {
    OverlapSpan span{};
    if (TrackOverlaps_Span(track, k, &span) && span.first && !span.second) return span.first;
  }
  return nullptr;
}

// The transitions of an expanded video track, in its transition lane: one
// piece per overlap of two events in the window, and a piece of no width at
// each cut, where a span showing one event alone follows one that showed
// another event alone (overlaps and gaps between them).
void AddTransitionPieces(VisibleItemList* list, TrackViewContext* ctx, QZTRACK* track, int index,
                         int64_t windowStart, int64_t windowEnd) {
  RECT lane{};
  if (!TrackView_ExpandedLaneRect(ctx, index, kLaneTransition, &lane)) return;
  int j = std::max(TrackOverlaps_IndexAt(track, windowStart), 0);
  const QZEVENT* alone = AloneBefore(track, j);
  for (OverlapSpan span{}; list->count < list->capacity && TrackOverlaps_Span(track, j, &span); ++j) {
    if (span.start >= windowEnd) break;
    if (span.first && !span.second) {
      // A cut lies between two events: none before a track's first event.
      const bool cut = alone && span.first != alone && span.start >= windowStart;
      alone = span.first;
      if (cut) {
        VisibleItem& item = AddSpanItem(list, ctx, span.first, span.start, span.start, lane, windowStart, windowEnd);
        item.lane = kLaneTransition;
        item.flags |= kItemTransition;
      }
      continue;
    }
    if (!span.first || !span.second || span.end <= windowStart || span.end <= span.start) continue;
    VisibleItem& item = AddSpanItem(list, ctx, span.first, span.start, span.end, lane, windowStart, windowEnd);
    item.lane = kLaneTransition;
    item.flags |= kItemTransition | (span.fadeOutSide ? uint32_t{kItemTransitionOutSide} : 0u);
  }
}

// The parts of an expanded video track's events that an overlap covers: an
// earlier event still running in its layer while a later one plays alone
// in the other gets the overlay of the covered part.
void AddCoveredParts(VisibleItemList* list, TrackViewContext* ctx, QZTRACK* track, int index, int64_t windowStart,
                     int64_t windowEnd) {
  int j = std::max(TrackOverlaps_IndexAt(track, windowStart), 0);
  for (OverlapSpan span{}; list->count < list->capacity && TrackOverlaps_Span(track, j, &span); ++j) {
    if (span.start >= windowEnd) break;
    if (!span.first || span.second || !span.third || span.end <= windowStart || span.end <= span.start) continue;
    const int layer = TrackOverlaps_EventLayer(track, span.third);
    if (layer == TrackOverlaps_EventLayer(track, span.first)) continue;
    RECT lane{};
    if (!TrackView_ExpandedLaneRect(ctx, index, layer, &lane)) continue;
    lane.top += kPieceInset;
    lane.bottom -= kPieceInset;
    VisibleItem& item = AddSpanItem(list, ctx, span.third, span.start, span.end, lane, windowStart, windowEnd);
    item.lane = layer;
    item.flags |= kItemThirdEvent;
  }
}

// The crossfades and fade zones of an audio track or of a video track whose
// layers are not expanded: a piece over each span where two events overlap
// and over each span where one event alone fades in or out, laid over the
// events' pieces (their bodies, waveforms and thumbnails are the events'
// own). A crossfade's second event's selection shows in it too, unless the
// track's layers are expanded.
void AddPatternPieces(VisibleItemList* list, TrackViewContext* ctx, QZTRACK* track, const RECT& lane,
                      int64_t windowStart, int64_t windowEnd) {
  if (!TrackOverlaps_Update(track)) return;
  const bool expanded = Track_IsLayersExpanded(track);
  int j = std::max(TrackOverlaps_IndexAt(track, windowStart), 0);
  for (OverlapSpan span{}; list->count < list->capacity && TrackOverlaps_Span(track, j, &span); ++j) {
    if (span.start >= windowEnd) break;
    if (span.end <= windowStart) continue;
    const bool overlap = OverlapSpan_IsOverlap(span);
    const bool fadeZone = !overlap && span.fadeZone && !span.second && span.end > span.start;
    if (!overlap && !fadeZone) continue;
    VisibleItem& item = AddSpanItem(list, ctx, span.first, span.start, span.end, lane, windowStart, windowEnd);
    item.flags &= ~(kItemLayersExpanded | kItemStartVisible | kItemEndVisible);
    item.flags |= kItemCrossfade | (fadeZone ? uint32_t{kItemFadeZone} : 0u);
    if (expanded) item.flags |= kItemLayersExpanded;
    else if (overlap && (span.second->flags & QZEVENT_F_SELECTED)) item.flags |= kItemCrossfadeSecondSelected;
    if (span.first->flags & QZEVENT_F_LOCKED) item.flags |= kItemBodyInRowColour;
  }
}

void ApplyTimeSelection(TrackViewContext* ctx, VisibleItemList* list) {
  const TrackViewPane& area = *ctx->panes[kPaneEventArea];
  const bool anySelected = ctx->selectedEvents && ctx->selectedEvents->count > 0;
  if (ctx->selectionWidth != 0) {
    const int32_t left = std::max<int32_t>(ctx->selectionX, area.rect.left);
    const int32_t right = std::min<int32_t>(ctx->selectionX + ctx->selectionWidth, area.rect.left + area.width);
    for (int i = 0; i < list->count; ++i) {
      VisibleItem& item = list->items[i];
      if (item.rect.right <= left || item.rect.left >= right) continue;
      item.highlightLeft = std::max<int32_t>(item.rect.left, left);
      item.highlightRight = std::min<int32_t>(item.rect.right, right);
      item.flags |= kSelectionBits;
      if (item.flags & kItemRow) continue;
      // With events selected only they show the time selection (a crossfade
      // through its second event too).
      if (anySelected && !(item.flags & kItemSelected)) item.flags &= ~kItemInSelection;
      if (anySelected && !(item.flags & (kItemSelected | kItemCrossfadeSecondSelected)))
        item.flags &= ~kItemInSelectionDrawn;
      if ((item.rect.left < left || item.rect.right > right) && (item.flags & kSelectionBits))
        item.flags |= kItemPartlyInSelection;
    }
    return;
  }
  for (int i = 0; i < list->count; ++i) {
    VisibleItem& item = list->items[i];
    if (!(item.flags & (kItemSelected | kItemCrossfadeSecondSelected))) continue;
    item.highlightLeft = item.rect.left;
    item.highlightRight = item.rect.right;
    item.flags &= ~kSelectionBits;
  }
}

// A row of the strip that reaches into the clip, and its events' indexes.
// A group header adds its strip; the tracks of a group whose strip is
// listed add pieces for its marks even where their own rows do not show
// (hidden in the collapsed group, or below the clip).
struct ListedRow {
  int index;
  TrackRowLayout layout;
  std::vector<int> events;
  bool header = false;     // the group header strip comes first
  bool collapsed = false;  // of the header: the group is collapsed
  bool marksOnly = false;  // no row of its own: pieces for the group marks alone
  int groupHeader = -1;    // track index of the listed header of its group
};

// The rows with the events in the time window, how many items they may add
// at most, how many events were looked at, and the bottom of the rows shown.
struct RowWalk {
  std::vector<ListedRow> rows;
  int64_t examined = 0;
  int32_t estimate = 0;
  int32_t rowsBottom = 0;
};

RowWalk CollectRows(TrackViewContext* ctx, const RECT& clip, int64_t windowStart, int64_t windowEnd) {
  const QZPROJECT* project = ctx->project;
  const TrackViewPane& area = *ctx->panes[kPaneEventArea];
  const int trackCount = project->tracks->count;
  const int first = std::max(ctx->firstRow, 0);
  RowWalk walk;
  std::vector<ListedRow>& rows = walk.rows;
  int64_t& examined = walk.examined;
  int32_t& estimate = walk.estimate;
  int32_t& rowsBottom = walk.rowsBottom;
  rowsBottom = area.rect.top;
  const bool groups = !(ctx->state & kStateRowAlignedResize);  // such strips list no track groups
  const int32_t markMode = g_eventPaintSettings.groupHeaderMode;
  int groupHeader = -1, groupLast = -1;  // the listed group the walk is in
  bool groupCollapsed = false;
  for (int i = first; i < trackCount; ++i) {
    QZTRACK* track = TrackAt(project, i);
    if (!track) break;
    if (track->flags & QZTRACK_F_UNNUMBERED) continue;
    TrackRowLayout layout{};
    if (!TrackView_LayoutTrackRow(ctx, i, &layout)) break;
    if (i > groupLast) groupHeader = groupLast = -1;
    const bool header = groups && TrackGroup_IsHeader(project, i);
    if (header && layout.row.top < clip.bottom && layout.groupHeader.bottom > clip.top) {
      groupHeader = i;
      groupLast = std::max(TrackGroup_GetLastTrackIndex(project, i), i);
      groupCollapsed = Track_IsHiddenByGroup(track);
    }
    const bool inGroup = groupHeader >= 0;
    const bool marks = inGroup && (markMode & (groupCollapsed ? kGroupMarksHiddenTracks : kGroupMarksVisibleTracks));
    const bool hasEventArea = layout.eventArea.bottom > layout.eventArea.top;
    const bool media = track->type == QZTRACK_AUDIO || track->type == QZTRACK_VIDEO;
    const bool below = layout.row.top >= clip.bottom;
    if (below && !(marks && i <= groupLast)) break;
    // Rows of no height (a collapsed group's tracks) and rows below the clip
    // show nothing of their own; the group marks may still want their events.
    if (below || layout.row.bottom <= layout.row.top || (inGroup && groupCollapsed && !hasEventArea)) {
      ListedRow row{i, layout, {}};
      row.header = header && i == groupHeader;
      row.collapsed = groupCollapsed;
      row.marksOnly = true;
      row.groupHeader = groupHeader;
      if (marks && media) CollectTrackEvents(ctx, track, windowStart, windowEnd, &row.events, &examined);
      if (!below) rowsBottom = std::max<int32_t>(rowsBottom, layout.laneArea.bottom);
      if (row.header || !row.events.empty()) {
        estimate += 1 + static_cast<int32_t>(row.events.size());
        rows.push_back(std::move(row));
      }
      continue;
    }
    rowsBottom = std::max<int32_t>(rowsBottom, layout.laneArea.bottom);
    if (layout.eventArea.bottom - 1 < clip.top && layout.laneArea.bottom - 1 < clip.top) continue;
    ListedRow row{i, layout, {}};
    row.header = header && i == groupHeader;
    row.collapsed = groupCollapsed;
    row.groupHeader = marks ? groupHeader : -1;
    if (hasEventArea && media) CollectTrackEvents(ctx, track, windowStart, windowEnd, &row.events, &examined);
    estimate += 2 + static_cast<int32_t>(row.events.size());
    // At most one crossfade between each two events of a track and a fade
    // zone at each end of an event (not in expanded video tracks, whose
    // overlaps are transition pieces).
    if (hasEventArea && media && !ExpandedVideo(track)) estimate += 3 * static_cast<int32_t>(row.events.size());
    // Transitions of an expanded video track, at most one between each two
    // events, come from its overlaps: an edit that left them stale has them
    // rebuilt first. Each event may add a cut and the overlay of its covered part.
    if (hasEventArea && ExpandedVideo(track)) {
      TrackOverlaps_Update(track);
      estimate += 1 + 3 * static_cast<int32_t>(row.events.size());
    }
    rows.push_back(std::move(row));
  }
  return walk;
}

// The list of the previous build when it has room for `estimate` items, else a new block.
VisibleItemList* ListWithRoom(VisibleItemList* previous, int32_t estimate) {
  VisibleItemList* list = previous;
  if (!list || list->capacity < estimate) {
    VisibleItemList_Free(previous);
    const int32_t capacity = estimate + kVisibleItemSpare;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, BlockBytes(capacity));
    list = block ? static_cast<VisibleItemList*>(GlobalLock(block)) : nullptr;
    if (!list) {
      if (block) GlobalFree(block);
      return nullptr;
    }
    list->capacity = capacity;
  }
  return list;
}

// The strip's view the items were built for, and the list empty.
void StartList(VisibleItemList* list, TrackViewContext* ctx, HDC dc, const RowWalk& walk) {
  const TrackViewPane& area = *ctx->panes[kPaneEventArea];
  list->dc = dc;
  list->rowsBottom = walk.rowsBottom;
  list->heightScale = HeightScale(ctx->panes[kPaneVerticalBar]->data.vertical.zoomLevel);
  list->waveLevel = ctx->secondVerticalLevel;
  list->timePerPixel = ctx->width > 0 ? static_cast<double>(ctx->visibleDuration) / ctx->width : 0.0;
  list->barDrag = (ctx->state & kStateBarDrag) ? 1 : 0;
  list->visibleStart = ctx->visibleStart;
  list->visibleDuration = ctx->visibleDuration;
  list->width = ctx->width;
  list->originX = area.rect.left;
  list->originY = area.rect.top;
  list->now = TrackView_QuantizeToFrame(ctx, TrackView_GetCurrentTime(ctx));
  list->listFlags = 0;
  list->count = 0;
  TrackView_GetSelection(ctx, &list->selectionStart, &list->selectionLength);
  list->eventsExamined = walk.examined;
}

// What every event's piece shares: the time window, the keyboard focus, the
// event buttons, the group header item its marks link to.
struct PieceContext {
  int64_t windowStart, windowEnd;
  KeyFocus focus;
  bool buttons;
  int link;
};

void AddEventPiece(VisibleItemList* list, TrackViewContext* ctx, QZEVENT* e, const RECT& lane, int layer,
                   const PieceContext& pieces) {
  AddPiece(list, ctx, e, lane, pieces.windowStart, pieces.windowEnd);
  VisibleItem& piece = list->items[list->count - 1];
  if (layer >= 0) piece.lane = layer;
  MarkPiece(&piece, ctx, pieces.focus);
  LinkToGroup(&piece, pieces.link, false);
  if (pieces.buttons) TrackView_PlaceEventButtons(e, &piece.rect, piece.view);
}

// A track's row and its events' pieces: in one lane, or (an expanded video
// track) each event in its layer, the transitions between them in the lane
// between the layers.
void AddTrackRow(VisibleItemList* list, TrackViewContext* ctx, QZTRACK* track, const ListedRow& row,
                 const PieceContext& pieces) {
  AddRow(list, track, row.layout.eventArea, ctx);
  if (track->type == QZTRACK_AUDIO) list->listFlags |= kListAudioTrack;
  if (track->type == QZTRACK_VIDEO) list->listFlags |= kListVideoTrack;
  if (track->flags & kTrackFlagRowMuted) list->listFlags |= kListMutedTrack;
  if (track->flags & QZTRACK_F_ARMED) list->listFlags |= kListArmedTrack;
  if (!ExpandedVideo(track) || !(row.layout.eventArea.bottom > row.layout.eventArea.top)) {
    RECT lane = row.layout.eventArea;
    lane.top += kPieceInset;
    lane.bottom -= 1 + kPieceInset;
    for (int index : row.events) AddEventPiece(list, ctx, EventAt(track, index), lane, -1, pieces);
    if (!row.events.empty()) AddPatternPieces(list, ctx, track, lane, pieces.windowStart, pieces.windowEnd);
    return;
  }
  for (int index : row.events) {
    QZEVENT* e = EventAt(track, index);
    const int layer = TrackOverlaps_EventLayer(track, e);
    RECT layerRect{};
    if (!TrackView_ExpandedLaneRect(ctx, row.index, layer, &layerRect)) layerRect = row.layout.eventArea;
    layerRect.top += kPieceInset;
    layerRect.bottom -= kPieceInset;
    AddEventPiece(list, ctx, e, layerRect, layer, pieces);
  }
  AddTransitionPieces(list, ctx, track, row.index, pieces.windowStart, pieces.windowEnd);
  AddCoveredParts(list, ctx, track, row.index, pieces.windowStart, pieces.windowEnd);
}

}  // namespace

void VisibleItemList_Free(VisibleItemList* list) {
  if (!list) return;
  HGLOBAL block = GlobalHandle(list);
  GlobalUnlock(block);
  GlobalFree(block);
}

VisibleItemList* TrackView_BuildVisibleItems(TrackViewContext* ctx, HDC dc, const RECT* clipIn,
                                             VisibleItemList* previous) {
  if (!ctx || !clipIn || !ctx->project || !ctx->project->tracks) {
    VisibleItemList_Free(previous);
    return nullptr;
  }
  const QZPROJECT* project = ctx->project;
  const RECT clip = *clipIn;
  PieceContext pieces{};
  pieces.windowStart = TrackView_XToTime(ctx, clip.left - kVisibleMarginPixels);
  pieces.windowEnd = TrackView_XToTime(ctx, clip.right + kVisibleMarginPixels);
  // The rows and their events before sizing the block.
  const RowWalk walk = CollectRows(ctx, clip, pieces.windowStart, pieces.windowEnd);
  VisibleItemList* list = ListWithRoom(previous, walk.estimate);
  if (!list) return nullptr;
  StartList(list, ctx, dc, walk);
  {
    QZEVENT* event = nullptr;
    pieces.focus.edge = TrackView_GetFocusEvent(ctx, &event);
    pieces.focus.event = event;
  }
  pieces.buttons = g_appPrefs.editing.showEventButtons != 0;

  std::vector<std::pair<int, int>> headerItems;  // track index of a listed header, its item
  auto headerItemOf = [&](int header) {
    for (const auto& [track, item] : headerItems)
      if (track == header) return item;
    return -1;
  };
  for (const ListedRow& row : walk.rows) {
    QZTRACK* track = TrackAt(project, row.index);
    if (row.header) {
      headerItems.push_back({row.index, list->count});
      AddGroupHeader(list, track, row.layout.groupHeader, row.collapsed,
                     std::max(TrackGroup_GetLastTrackIndex(project, row.index), row.index) - row.index + 1, ctx);
    }
    pieces.link = row.groupHeader >= 0 ? headerItemOf(row.groupHeader) : -1;
    if (!row.marksOnly) {
      AddTrackRow(list, ctx, track, row, pieces);
      continue;
    }
    for (int index : row.events) {
      AddPiece(list, ctx, EventAt(track, index), row.layout.eventArea, pieces.windowStart, pieces.windowEnd);
      LinkToGroup(&list->items[list->count - 1], pieces.link, true);
    }
  }
  ApplyTimeSelection(ctx, list);
  return list;
}

int32_t VisibleItemList_TimeToX(const VisibleItemList* list, int64_t time) {
  if (!list || list->visibleDuration == 0) return list ? list->originX : 0;
  const double x = (static_cast<double>(time - list->visibleStart) * list->width + list->visibleDuration / 2) /
                   static_cast<double>(list->visibleDuration);
  const double r = list->originX + x;
  return static_cast<int32_t>(std::clamp(r, -2147483648.0, 2147483647.0));
}

int32_t VisibleItemList_TimeToXClamped(const VisibleItemList* list, int64_t time) {
  return std::clamp(VisibleItemList_TimeToX(list, time), kTimeToXMin, kTimeToXMax);
}

int64_t VisibleItemList_XToTime(const VisibleItemList* list, int x) {
  if (!list || list->width <= 0) return list ? list->visibleStart : 0;
  return list->visibleStart + MulDiv64(x - list->originX, list->visibleDuration, list->width);
}

bool Event_IsGroupHighlighted(const QZPROJECT* project, const QZEVENT* event) {
  if (!project || !event || (event->flags & QZEVENT_F_SELECTED) || event->groupCount <= 0) return false;
  return (event->flags2 & QZEVENT_F2_GROUP_MARK) != 0;
}

void TrackView_PlaceEventButtons(const QZEVENT* event, const RECT* piece, EventViewState* view) {
  if (!event || !piece || !view) return;
  view->viewFlags &= ~kViewButtonBits;
  const uint32_t shown = EventButtons_Place(event, view->startX, view->endX, piece->top, piece->bottom, view->buttons);
  view->viewFlags |= shown * kViewButton1;
}

void TrackView_PlaceAudioEventButtons(const QZEVENT* event, const RECT* piece, EventViewState* view) {
  TrackView_PlaceEventButtons(event, piece, view);
}

void Event_LayoutView(const QZEVENT* e, const TrackViewContext* ctx, int64_t windowStart, int64_t windowEnd,
                      const RECT* lane, EventViewState* view) {
  if (!e || !ctx || !lane || !view) return;
  const int64_t end = e->start + std::max<int64_t>(e->length, 0);
  const int64_t start = std::max(e->start, windowStart);
  const int64_t stop = std::max(start, std::min(end, windowEnd));
  view->mediaPosition = start - e->start;
  view->visibleStart = start;
  view->visibleLength = stop - start;
  view->visible.left = TrackView_TimeToX(ctx, start);
  view->visible.right = std::max<int32_t>(TrackView_TimeToX(ctx, stop), view->visible.left + 1);
  view->visible.top = lane->top;
  view->visible.bottom = lane->bottom;
  view->width = view->visible.right - view->visible.left;
  view->height = view->visible.bottom - view->visible.top;
  view->startX = Paint_TimeToX(e->start, ctx);
  view->endX = Paint_TimeToXCeil(end, ctx);
  view->viewFlags = (view->viewFlags & ~kViewLabelDrawn) | kViewLaidOut;
}

void TrackView_FreeVisibleItems(TrackViewContext* ctx) {
  if (!ctx) return;
  VisibleItemList_Free(ctx->visibleItems);
  ctx->visibleItems = nullptr;
  TrackView_FreeReachCache(ctx);
}

void TrackView_PaintEventItems(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, const RECT* clip) {
  if (!ctx || !pane || !dc || !clip) return;
  ctx->visibleItems = TrackView_BuildVisibleItems(ctx, dc, clip, ctx->visibleItems);
  RECT area = {pane->rect.left, pane->rect.top, pane->rect.left + pane->width, pane->rect.top + pane->height};
  RECT fill;
  if (!IntersectRect(&fill, &area, clip)) return;
  FillRect(dc, &fill, GetSysColorBrush(COLOR_APPWORKSPACE));
  VisibleItemList* list = ctx->visibleItems;
  if (!list) return;
  HBRUSH rowBrushes[2] = {GetSysColorBrush(COLOR_WINDOW), GetSysColorBrush(COLOR_3DLIGHT)};
  HBRUSH eventBrush = GetSysColorBrush(COLOR_HIGHLIGHT);
  HBRUSH selectedBrush = GetSysColorBrush(COLOR_HOTLIGHT);
  int rowIndex = 0;
  for (int i = 0; i < list->count; ++i) {
    const VisibleItem& item = list->items[i];
    RECT r;
    if (!IntersectRect(&r, &item.rect, &fill)) continue;
    if (item.flags & kItemRow) {
      FillRect(dc, &r, rowBrushes[rowIndex++ & 1]);
      TrackView_PaintGridLines(ctx, dc, &r);
    } else {
      FillRect(dc, &r, (item.flags & kItemSelected) ? selectedBrush : eventBrush);
    }
  }
  list->dc = nullptr;
}
