/*
 * Finds the times at which an event's media passes its markers, repeats or ends, when the speed
 * varies and no direct formula gives them. The two collectors map both ends of a span with
 * MediaPosition_At and halve it recursively, dropping halves whose ends don't differ, until a
 * piece is shorter than the step. The earlier half is always searched first, which keeps the
 * results in time order.
 */
#include "timeline/view/paint/stretchedmarks.h"

#include <algorithm>
#include <cmath>

#include "media/mediamarkers.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/core/timemapping.h"

namespace {

// Halving stops this deep whatever the step (a span of 2^40 steps).
constexpr int kMaxDepth = 40;

// Rounds towards minus infinity where plain division rounds towards zero: -25 by 10 gives -3, not
// -2. Media positions before the start thus fall into repeat -1 and not into 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

int64_t Repeats(const StretchedMedia& media, int64_t position) {
  return media.streamLength > 0 ? FloorDiv(position, media.streamLength) : 0;
}

// The markers passed between two keys, in the order the media meets them.
void Passed(const StretchedMedia& media, const MediaPosition& a, const MediaPosition& b, int64_t at,
            std::vector<StretchedMarker>* out) {
  const int64_t count = media.markers ? static_cast<int64_t>(media.markers->size()) : 0;
  if (count == 0 || a.markerKey == b.markerKey) return;
  const bool forward = b.markerKey > a.markerKey;
  const int64_t low = std::min(a.markerKey, b.markerKey), high = std::max(a.markerKey, b.markerKey);
  // The keys from low up to but not including high were passed. With three markers, going from key
  // 2 to 5 yields the indexes 2, 0, 1, and going back from 5 to 2 yields 1, 0, 2.
  for (int64_t k = 0; k < high - low; ++k) {
    const int64_t key = forward ? low + k : high - 1 - k;
    int64_t index = key % count;
    // The remainder of a negative key is negative: -1 with three markers becomes index 2.
    if (index < 0) index += count;
    out->push_back({at, static_cast<int32_t>(index), !forward});
  }
}

void Markers(const StretchedMedia& media, const MediaPosition& a, const MediaPosition& b, int64_t step, int depth,
             std::vector<StretchedMarker>* out) {
  if (b.time - a.time < step || depth >= kMaxDepth) {
    Passed(media, a, b, a.time + (b.time - a.time) / 2, out);
    return;
  }
  // The callers raise the step to at least 2, so a span that gets here has a midpoint strictly
  // between its ends and each half is shorter.
  const MediaPosition m = MediaPosition_At(media, a.time + (b.time - a.time) / 2);
  if (MediaPosition_Differs(a, m)) Markers(media, a, m, step, depth + 1, out);
  if (MediaPosition_Differs(m, b)) Markers(media, m, b, step, depth + 1, out);
}

void Notches(const StretchedMedia& media, const MediaPosition& a, const MediaPosition& b, int64_t step, int64_t minGap,
             int depth, std::vector<int64_t>* out) {
  const int64_t ra = Repeats(media, a.mediaPosition), rb = Repeats(media, b.mediaPosition);
  if (b.time - a.time < step || depth >= kMaxDepth) {
    // Looping media repeat at every whole length; other media end once.
    const bool loops = media.event->flags & QZEVENT_F_LOOP;
    // Without looping, only the crossing of the stream length counts: for a length of 100, going
    // from 99 to 100 changes the repeat from 0 to 1. Later multiples are ignored.
    const bool due = loops ? ra != rb : (ra <= 0) != (rb <= 0);
    const int64_t at = a.time + (b.time - a.time) / 2;
    // A notch must lie more than minGap after the last one kept; one exactly minGap later is
    // dropped.
    if (due && (out->empty() || at - out->back() > minGap)) out->push_back(at);
    return;
  }
  const MediaPosition m = MediaPosition_At(media, a.time + (b.time - a.time) / 2);
  if (MediaPosition_Differs(a, m)) Notches(media, a, m, step, minGap, depth + 1, out);
  if (MediaPosition_Differs(m, b)) Notches(media, m, b, step, minGap, depth + 1, out);
}

}  // namespace

MediaPosition MediaPosition_At(const StretchedMedia& media, int64_t time) {
  MediaPosition p{};
  p.time = time;
  const QZEVENT* event = media.event;
  if (!event) return p;
  double velocity = 1.0;
  const int64_t played = Event_VelocityIntegral(event, time - event->start, &velocity, nullptr);
  const int64_t offset = event->activeTake ? event->activeTake->offset : 0;
  // A rate of 0 counts as 1.
  const double rate = event->rate != 0.0 ? event->rate : 1.0;
  p.mediaPosition = static_cast<int64_t>(std::floor(static_cast<double>(played + offset) * rate));
  p.reversed = velocity * rate < 0.0 ? 1 : 0;
  const MediaMarkerTable* markers = media.markers;
  if (markers && !markers->empty()) {
    const bool loops = (event->flags & QZEVENT_F_LOOP) && media.streamLength > 0;
    const int64_t repeats = loops ? Repeats(media, p.mediaPosition) : 0;
    const int64_t within = loops ? p.mediaPosition - repeats * media.streamLength : p.mediaPosition;
    // The table must be sorted by position. A marker exactly at the position is not yet counted:
    // with markers at 10 and 40 and a length of 100, position 140 is 40 within repeat 1, so the
    // key is 1 x 2 + 1 = 3.
    const auto place = std::lower_bound(markers->begin(), markers->end(), within,
                                        [](const MediaMarkerTableEntry& m, int64_t v) { return m.position < v; });
    p.markerKey = repeats * static_cast<int64_t>(markers->size()) + (place - markers->begin());
  }
  return p;
}

// The time is left out on purpose of the comparison. The direction is in it so that a half that
// runs forward and returns to the same place is still searched.
bool MediaPosition_Differs(const MediaPosition& a, const MediaPosition& b) {
  return a.mediaPosition != b.mediaPosition || a.markerKey != b.markerKey || a.reversed != b.reversed;
}

void Stretched_CollectMarkers(const StretchedMedia& media, int64_t from, int64_t to, int64_t step,
                              std::vector<StretchedMarker>* out) {
  out->clear();
  if (!media.event || to <= from) return;
  // Markers at [position at from, position at to): one exactly at the start is passed.
  const MediaPosition a = MediaPosition_At(media, from);
  Markers(media, a, MediaPosition_At(media, to), std::max<int64_t>(step, 2), 0, out);
}

void Stretched_CollectNotches(const StretchedMedia& media, int64_t from, int64_t to, int64_t step, int64_t minGap,
                              std::vector<int64_t>* out) {
  out->clear();
  if (!media.event || to <= from || media.streamLength <= 0) return;
  Notches(media, MediaPosition_At(media, from), MediaPosition_At(media, to), std::max<int64_t>(step, 2), minGap, 0,
          out);
}
