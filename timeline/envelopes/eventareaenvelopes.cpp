/*
 * Works out which part of each envelope list is on screen and hands it to EnvelopeList_Paint with
 * a rectangle and a time range. Track and event lists go through ListSpan, which turns a timeline
 * span into the list's own time from the start and lengths stored in the list. Transition fades go
 * through TrackView_DrawEventEnvelopeSpan, which first writes the span into the list as its time
 * base. Both paint passes walk the same visible item list and depend on the envelope display
 * preferences.
 */
#include "timeline/envelopes/eventareaenvelopes.h"

#include <algorithm>
#include <cmath>

#include "framework/appprefs.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/track.h"
#include "timeline/envelopes/envelopepaint.h"
#include "timeline/view/paint/eventpaintsettings.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewtypes.h"
#include "timeline/view/paint/visibleitems.h"

namespace {

constexpr int kSpanLimit = 8192;      // envelope spans are clamped to -8192 ... 8191
constexpr int64_t kSpanUnits = 1000000;  // a transition envelope's time runs 0 .. 1,000,000
constexpr uint32_t kTrackFlagRowMuted = 0x20000;
constexpr int kMinPieceWidth = 12;

// A list may hold envelopes that have no points, so the envelope count alone does not show that
// there is something to draw.
bool HasPoints(const EnvelopeList* list) {
  if (!list || EnvelopeList_Count(list) <= 0) return false;
  for (int32_t i = 0; i < EnvelopeList_Count(list); ++i) {
    const Envelope* e = EnvelopeList_At(list, i);
    if (e && Envelope_PointCount(e) > 0) return true;
  }
  return false;
}

// A timeline span in the list's own time: from its start, scaled where the
// owner plays its list time at another speed.
void ListSpan(const EnvelopeList* list, int64_t start, int64_t duration, int64_t* listStart, int64_t* listDuration) {
  // With a list start of 500, length 2000 and display length 1000, a span at 700 lasting 300
  // becomes 400 lasting 600. Endless lists and lists without a display length are only shifted.
  // The duration is kept at 1 or more.
  int64_t s = start - list->start, d = duration;
  if (list->displayLength > 0 && list->length > 0 && list->length != kEnvelopeEndless) {
    const long double scale = static_cast<long double>(list->length) / list->displayLength;
    s = static_cast<int64_t>(std::llround(s * scale));
    d = static_cast<int64_t>(std::llround(d * scale));
  }
  *listStart = s;
  *listDuration = std::max<int64_t>(d, 1);
}

void* ServicesFor(TrackViewContext* ctx) {
  return TrackView_EnvelopeServicesFor ? TrackView_EnvelopeServicesFor(ctx) : nullptr;
}

bool IsPiece(const VisibleItem& item) { return VisibleItem_IsEventPiece(item); }

// Walks back to the nearest track row, so it relies on a row standing before its pieces in the
// list.
const VisibleItem* RowOf(const VisibleItemList* list, int index) {
  for (int i = index; i >= 0; --i)
    if (VisibleItem_IsTrackRow(list->items[i])) return &list->items[i];
  return nullptr;
}

}  // namespace

void* (*TrackView_EnvelopeServicesFor)(TrackViewContext* ctx) = nullptr;

void TrackView_DrawEventEnvelopeSpan(TrackViewContext* ctx, int64_t start, int64_t length, EnvelopeList* list,
                                     HDC dc, int top, int bottom, const RECT* clip, BOOL dim) {
  if (!ctx || !list || !dc || length <= 0 || bottom <= top) return;
  // The list's time base is the span: its points' times read on the timeline
  // (for their texts, snapping and the cursor) from the span's start.
  list->start = start;
  // A display length of 0 turns scaling off, as ListSpan tests for it.
  list->displayLength = list->length > 0 && list->length != kEnvelopeEndless ? length : 0;
  // At high zoom a span can reach far beyond the view. The ends are limited in pixels, and the
  // times under the limited ends are then read back so that the curve keeps its scale.
  const int x0 = std::clamp(TrackView_TimeToX(ctx, start), -kSpanLimit, kSpanLimit - 1);
  const int x1 = std::clamp(TrackView_TimeToX(ctx, start + length), -kSpanLimit, kSpanLimit - 1);
  if (x1 <= x0) return;
  // The times under the clamped ends, in millionths of the span.
  auto units = [&](int x) {
    const int64_t t = TrackView_XToTime(ctx, x) - start;
    // Adding half the length before the floor rounds to the nearest unit: 12000 into a span of
    // 48000 gives 250000. The long double cast comes before the multiplication, which could
    // overflow in 64-bit integers.
    return static_cast<int64_t>(std::floor((static_cast<long double>(t) * kSpanUnits + length / 2) / length));
  };
  const int64_t u0 = units(x0), u1 = units(x1);
  const RECT rect = {x0, top, x1, bottom};
  EnvelopeList_Paint(list, dc, ServicesFor(ctx), &rect, u0, std::max<int64_t>(u1 - u0, 1), clip, dim);
}

void TrackView_PaintEventEnvelopes(TrackViewContext* ctx, HDC dc, const RECT* clip, VisibleItemList* list) {
  const EventPaintSettings& s = g_eventPaintSettings;
  if (!ctx || !dc || !list || !g_appPrefs.editing.showEventEnvelopes) return;
  for (int i = 0; i < list->count; ++i) {
    const VisibleItem& item = list->items[i];
    if (!IsPiece(item) || !item.view) continue;
    QZEVENT* event = static_cast<QZEVENT*>(item.subject);
    // This skips the whole piece, its transition fades as well as its event envelopes.
    if (!event || item.view->height < s.minHeightForEnvelopes || item.view->width < kMinPieceWidth) continue;
    const VisibleItem* row = RowOf(list, i);
    // A piece is dimmed when it is muted itself or when its track row is.
    const BOOL dim = (item.flags & kItemMuted) || (row && (row->flags & kItemMuted)) ? TRUE : FALSE;
    const RECT& box = item.view->visible;
    // A video event's transitions: each side's fade envelope over the fade.
    if (event->track && event->track->type == QZTRACK_VIDEO) {
      // A fade is limited to the event's length, so its span cannot leave the event.
      const int64_t fadeIn = std::clamp<int64_t>(event->fade.fadeIn, 0, event->length);
      const int64_t fadeOut = std::clamp<int64_t>(event->fade.fadeOut, 0, event->length);
      const CVideoEffectChain* chains[2] = {event->video.fadeInChain, event->video.fadeOutChain};
      // For an event at 1000 of length 500 with a fade in of 100 and a fade out of 200, the spans
      // are 1000 for 100 and 1300 for 200.
      const int64_t spans[2][2] = {{event->start, fadeIn}, {event->start + event->length - fadeOut, fadeOut}};
      for (int side = 0; side < 2; ++side) {
        EnvelopeList* fades = &event->video.transitionEnvelopes[side];
        // A side is drawn only when it has a transition chain, a fade longer than zero and at
        // least one point.
        if (!chains[side] || spans[side][1] <= 0 || !HasPoints(fades)) continue;
        TrackView_DrawEventEnvelopeSpan(ctx, spans[side][0], spans[side][1], fades, dc, box.top, box.bottom, clip, dim);
      }
    }
    if (EnvelopeList_Count(&event->envelopes) <= 0) continue;
    int64_t listStart = 0, listDuration = 0;
    // Only the visible part of the piece is converted, to match the visible box passed as the
    // rectangle.
    ListSpan(&event->envelopes, item.view->visibleStart, item.view->visibleLength, &listStart, &listDuration);
    EnvelopeList_Paint(&event->envelopes, dc, ServicesFor(ctx), &box, listStart, listDuration, clip, dim);
  }
}

void TrackView_PaintTrackOverlays(TrackViewContext* ctx, HDC dc, const RECT* clip, VisibleItemList* list, int pass) {
  const EventPaintSettings& s = g_eventPaintSettings;
  if (!ctx || !dc || !list || pass != 0 || !g_appPrefs.editing.showEnvelopes) return;
  for (int i = 0; i < list->count; ++i) {
    const VisibleItem& item = list->items[i];
    if (!VisibleItem_IsTrackRow(item)) continue;
    QZTRACK* track = static_cast<QZTRACK*>(item.subject);
    if (!track || EnvelopeList_Count(&track->envelopes) <= 0) continue;
    const int height = item.rect.bottom - item.rect.top;
    if (height <= 0) continue;
    // The minimum height holds for video rows only; other rows draw their envelopes at any height
    // above zero.
    if (track->type == QZTRACK_VIDEO && height < s.minHeightForEnvelopes) continue;
    int64_t listStart = 0, listDuration = 0;
    ListSpan(&track->envelopes, list->visibleStart, list->visibleDuration, &listStart, &listDuration);
    // The rectangle spans the full width of the rows because the time range passed with it is the
    // whole visible range.
    const RECT rect = {list->originX, item.rect.top, list->originX + list->width, item.rect.bottom};
    const BOOL dim = (track->flags & kTrackFlagRowMuted) ? TRUE : FALSE;
    EnvelopeList_Paint(&track->envelopes, dc, ServicesFor(ctx), &rect, listStart, listDuration, clip, dim);
  }
}
