#include "timeline/edit/eventareahit.h"

#include "timeline/edit/envelopetoolmouse.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "framework/appprefs.h"
#include "framework/appstate.h"
#include "kernel/base/qzlist.h"
#include "model/core/event.h"
#include "model/core/track.h"
#include "model/core/tracksettings.h"
#include "timeline/edit/cursorscrub.h"
#include "timeline/edit/eventbuttons.h"
#include "timeline/edit/keyframes/keyframerows.h"
#include "timeline/edit/transitionlane.h"
#include "timeline/edit/snapping/snapoffset.h"
#include "timeline/view/layout/overlapsegments.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/trackviewwindow.h"
#include "timeline/view/paint/visibleitems.h"

namespace {

constexpr uint32_t kPartMask = 0xffff;

bool Down(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// The time selection's edges are hit while a selection exists; with the
// delayed click on, also without one once the last press lies more than the
// double-click time back: the edit cursor is then a zero-length selection.
bool SelectionEdgesLive(const TrackViewContext* ctx, const MainTimeline* timeline) {
  if (ctx->selectionLength != 0) return true;
  return g_appPrefs.editing.delayedClick && GetTickCount() - timeline->press.messageTime > GetDoubleClickTime();
}

bool EnvelopeClass(uint32_t part) {
  const uint32_t c = part & kPartClassMask;
  return c == kPartEventEnvelope || c == kPartTrackEnvelope || c == kPartTransitionInEnvelope ||
         c == kPartTransitionOutEnvelope;
}

bool EditsEvents(const QZTRACK* track) {
  return track->type == QZTRACK_AUDIO || track->type == QZTRACK_VIDEO || track->type == QZTRACK_MIDI;
}

bool OnGroupHeaderBand(const TrackViewContext* ctx, int index, int y) {
  TrackRowLayout row{};
  if (!TrackView_LayoutTrackRow(ctx, index, &row)) return false;
  return row.groupHeader.bottom > row.groupHeader.top && y >= row.groupHeader.top && y < row.groupHeader.bottom;
}

bool Locked(const QZEVENT* event) { return ((event->flags | event->flags2) & QZEVENT_F_LOCKED) != 0; }

// The part of one event under x: its edges (the right edge wins where the
// zones overlap), else its body.
uint32_t EventPart(const TrackViewContext* ctx, const QZEVENT* event, int x) {
  if (Locked(event)) return kPartLockedEvent;
  const int xs = TrackView_TimeToX(ctx, event->start);
  const int xe = TrackView_TimeToXCeil(ctx, event->start + event->length);
  int w = std::min((xe - xs - 2) / 3, kEdgeZoneMaxPixels);
  if (w <= 0) w = -1;
  if (x >= xe - w && x <= xe + kEdgeSlopPixels) return kPartEventRightEdge;
  if (x >= xs - kEdgeSlopPixels && x <= xs + w) return kPartEventLeftEdge;
  return kPartEventBody;
}

bool Small(const TrackViewContext* ctx, const QZEVENT* event) {
  const int xs = TrackView_TimeToX(ctx, event->start);
  const int xe = TrackView_TimeToXCeil(ctx, event->start + event->length);
  return xe - xs < 3 * kEdgeZoneMaxPixels + 2;
}

void Choose(MainTimeline* timeline, QZTRACK* track, QZEVENT* event) {
  timeline->hit.eventIndex = Track_IndexOfEvent(track, event);
  timeline->hit.event = event;
}

// Layers of an expanded video track: the event of `layer` covering t (the
// first or second event of the overlap span there), or null.
QZEVENT* CoverInLayer(QZTRACK* track, int64_t t, int layer) {
  OverlapSpan span{};
  if (!TrackOverlaps_Span(track, TrackOverlaps_IndexAt(track, t), &span)) return nullptr;
  if (span.first && span.firstLayer == layer) return span.first;
  if (span.second && TrackOverlaps_EventLayer(track, span.second) == layer) return span.second;
  return nullptr;
}

// The event under x on one track: the event covering t first; a plain body
// hit on a small event gives way to a neighbour whose edge zone reaches x.
// With a layer (kLaneUpper or kLaneLower of an expanded video track) only
// that layer's events count.
uint32_t EventTest(TrackViewContext* ctx, MainTimeline* timeline, QZTRACK* track, int x, int64_t t,
                   int layer = kLaneNone) {
  if (!track->events || track->events->count == 0) return kPartTrackRow;
  const bool layered = layer != kLaneNone;
  QZEVENT* cover = layered ? CoverInLayer(track, t, layer) : Track_FindEventAtTime(track, t);
  uint32_t coverPart = 0;
  if (cover) {
    coverPart = EventPart(ctx, cover, x);
    if (coverPart != kPartEventBody || !Small(ctx, cover)) {
      Choose(timeline, track, cover);
      return coverPart;
    }
  }
  const int64_t slop = TrackView_PixelsToDuration(ctx, kEdgeSlopPixels);
  const int count = track->events->count;
  const int upper = std::min(Track_FindInsertIndexForTime(track, t + slop), count);
  const int lower = std::max(Track_FindInsertIndexForTime(track, t - slop) - 1 - kVisibleLookBack, 0);
  QZEVENT* best = nullptr;
  uint32_t bestPart = 0;
  int bestDistance = INT32_MAX;
  for (int i = upper - 1; i >= lower; --i) {
    QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
    if (event == cover || (layered && TrackOverlaps_EventLayer(track, event) != layer)) continue;
    const int xs = TrackView_TimeToX(ctx, event->start);
    const int xe = TrackView_TimeToXCeil(ctx, event->start + event->length);
    if (x < xs - kEdgeSlopPixels || x > xe + kEdgeSlopPixels) continue;
    const uint32_t p = EventPart(ctx, event, x);
    if (p == kPartEventBody) continue;
    const int distance = std::min(std::abs(x - xs), std::abs(x - xe));
    if (distance < bestDistance) {
      best = event;
      bestPart = p;
      bestDistance = distance;
    }
  }
  if (best) {
    Choose(timeline, track, best);
    return bestPart;
  }
  if (cover) {
    Choose(timeline, track, cover);
    return coverPart;
  }
  return kPartTrackRow;
}

}  // namespace

const EventHitRecord* TrackView_GetHitRecord(const TrackViewContext* ctx) {
  const MainTimeline* timeline = MainTimeline_FromContext(ctx);
  return timeline ? &timeline->hit : nullptr;
}

uint32_t TrackView_EventAreaHitTest(TrackViewContext* ctx, TrackViewPane* /*pane*/, int x, int y) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (!timeline) return kPartNoTrack;
  timeline->hit = EventHitRecord{-1, nullptr, -1, nullptr};
  const int64_t t = TrackView_XToTime(ctx, x);
  const int index = TrackView_TrackIndexAtY(ctx, y);
  QZTRACK* track = index >= 0 ? TrackView_TrackAt(ctx, index) : nullptr;
  uint32_t part = kPartNoTrack;
  if (track) {
    timeline->hit.trackIndex = index;
    timeline->hit.track = track;
    // A point or line of the row's shown envelopes comes before its events.
    if (const uint32_t envelope = TrackView_EnvelopePartAt(ctx, track, nullptr, x, y)) return envelope;
    // Then the keyframe lanes at the row's bottom.
    if (const int lane = KeyframeRows_EventAreaHit(ctx, index, x, y)) return kPartKeyframeRow | static_cast<uint32_t>(lane);
    // The band of a track group's header over its first row holds no
    // events: a press there is one on empty space.
    if (EditsEvents(track) && OnGroupHeaderBand(ctx, index, y)) return kPartGroupHeader;
    if (!EditsEvents(track) || App_IsAddingRecordedTakes()) {
      // Events are not hit while recorded takes are added to the project.
      part = kPartTrackRow;
    } else if (track->type == QZTRACK_VIDEO && Track_IsLayersExpanded(track) &&
               ((ctx->dragMode == 0 && TrackOverlaps_Update(track)) || TrackOverlaps_Current(track))) {
      // An expanded video track: the layer under y, or its transition lane.
      const int lane = TrackView_ExpandedLaneAtY(ctx, index, y);
      if (lane == kLaneTransition) {
        part = TransitionLane_HitTest(ctx, timeline, track, index, x, y);
        if (part != kPartTrackRow) return part & kPartMask;
      } else {
        part = lane == kLaneNone ? kPartTrackRow : EventTest(ctx, timeline, track, x, t, lane);
      }
    } else {
      part = EventTest(ctx, timeline, track, x, t);
    }
    // An event's shown envelopes (its transitions' progress first) come
    // before its edges and buttons.
    if ((part == kPartEventBody || part == kPartEventLeftEdge || part == kPartEventRightEdge) && timeline->hit.event)
      if (const uint32_t envelope = TrackView_EnvelopePartAt(ctx, nullptr, timeline->hit.event, x, y)) return envelope;
    if ((part == kPartEventBody || part == kPartEventLeftEdge || part == kPartEventRightEdge) && timeline->hit.event)
      if (const uint32_t button = EventButtons_HitTest(ctx, timeline->hit.event, index, x, y)) return button;
    if ((part == kPartEventBody || part == kPartEventLeftEdge || part == kPartEventRightEdge) && timeline->hit.event &&
        track->type == QZTRACK_VIDEO)
      if (const uint32_t button = TransitionLane_LabelButtonHit(ctx, timeline->hit.event, index, x, y)) return button;
    if ((part == kPartEventBody || part == kPartEventLeftEdge || part == kPartEventRightEdge) && timeline->hit.event)
      if (const uint32_t band = TransitionLane_BandHit(ctx, timeline, track, index, x, y)) return band;
    if (part == kPartEventBody && EventSnapOffset_HitTest(ctx, timeline->hit.event, x, y)) part = kPartSnapOffset;
  }
  // Edges of the time selection override rows and bodies, unless all three
  // modifiers are held.
  if (SelectionEdgesLive(ctx, timeline) && !(Down(VK_CONTROL) && Down(VK_SHIFT) && Down(VK_MENU)) &&
      (part == kPartNoTrack || part == kPartTrackRow || part == kPartEventBody || part == kPartLockedEvent)) {
    const int64_t s = std::min(ctx->cursor, ctx->cursor + ctx->selectionLength);
    const int64_t e = std::max(ctx->cursor, ctx->cursor + ctx->selectionLength);
    int64_t tol = TrackView_PixelsToDuration(ctx, kEdgeSlopPixels);
    if (t >= s - tol && t <= e + tol) {
      tol = std::min(tol, (e - s) / 3);
      if (t < s + tol) part = kPartSelectionStart;
      else if (t >= e - tol) part = kPartSelectionEnd;
    }
  }
  return part & kPartMask;
}

bool TrackView_OverlapAt(TrackViewContext* ctx, BOOL* overlap, BOOL* plainCut) {
  if (overlap) *overlap = FALSE;
  if (plainCut) *plainCut = FALSE;
  const MainTimeline* timeline = MainTimeline_FromContext(ctx);
  const QZEVENT* event = timeline ? timeline->hit.event : nullptr;
  if (!event || !event->track) return false;
  OverlapSpan span{};
  const int64_t t = TrackView_XToTime(ctx, ctx->hitX);
  if (!TrackOverlaps_Span(event->track, TrackOverlaps_IndexAt(event->track, t), &span)) return false;
  if (!OverlapSpan_IsOverlap(span) || (span.first != event && span.second != event)) return false;
  if (overlap) *overlap = TRUE;
  if (plainCut) *plainCut = span.fadeOutSide ? TRUE : FALSE;
  return true;
}

LPCWSTR TrackView_EventAreaCursor(TrackViewContext* ctx, TrackViewPane* pane, uint32_t hitCode) {
  const uint32_t part = hitCode & kPartMask;
  if (EnvelopeClass(part)) {
    const LPCWSTR envelope = TrackView_EnvelopeLineCursor(ctx, pane);
    return envelope ? envelope : IDC_ARROW;
  }
  if ((part & kPartClassMask) == kPartKeyframeRow)
    return KeyframeRows_EventAreaCursor(ctx, static_cast<int>(part & kPartSubMask));
  if (part & kPartClassMask) return IDC_ARROW;
  if (part != kPartSelectionStart && part != kPartSelectionEnd)
    if (LPCWSTR envelope = TrackView_EnvelopeLineCursor(ctx, pane)) return envelope;
  const bool ctrl = Down(VK_CONTROL), alt = Down(VK_MENU), shift = Down(VK_SHIFT);
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (timeline && timeline->move.count > 0 && (timeline->move.bits & kMoveCrossTrack))
    return timeline->move.ghostBlocked ? IDC_NO : IDC_SIZEALL;
  // Ctrl on the edit cursor's line away from the events: a press there scrubs.
  if (ctrl && !shift && timeline && !timeline->hit.event && TrackView_GetEditTool(ctx) == kToolNormal &&
      CursorScrub_OnLine(ctx, ctx->hitX))
    return IDC_SIZEWE;
  switch (part) {
    case kPartEventBody:
      if (alt && !ctrl) return IDC_SIZEWE;  // slip
      if (ctrl && alt) return TrackView_OverlapAt(ctx, nullptr, nullptr) ? IDC_SIZEWE : IDC_SIZEALL;
      return IDC_ARROW;
    case kPartFxButton:
    case kPartTransitionInButton:
    case kPartTransitionOutButton:
    case kPartPanCropButton:
    case kPartGeneratedMediaButton:
    case kPartRegenerateButton:
      return IDC_HAND;
    case kPartEventLeftEdge:
    case kPartEventRightEdge:
      if (!shift || alt) return IDC_SIZEWE;
      return IDC_ARROW;
    case kPartSnapOffset:
      return IDC_SIZEWE;
    case kPartSelectionStart:
    case kPartSelectionEnd:
      return IDC_SIZEWE;
    default:
      return IDC_ARROW;
  }
}

int TrackView_DropEventAreaKind(uint32_t part) {
  // Media dropped on a shown envelope land on its row or its event.
  if ((part & kPartClassMask) == kPartTrackEnvelope) return 2;
  if (EnvelopeClass(part)) return 3;
  switch (part) {
    case kPartNoTrack: return 1;
    case kPartTrackRow: return 2;
    case kPartEventBody:
    case kPartEventLeftEdge:
    case kPartEventRightEdge:
    case kPartSnapOffset:
    case 9:
    case 14:
    case 15:
    case 16:
    case 0x300:
      return 3;
    default:
      break;
  }
  if (part & 0x1) return 1;
  if (part & 0x2) return 2;
  if (part & 0x4) return 3;
  if (part & 0x8) return 4;
  return 0;
}
