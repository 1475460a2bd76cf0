/*
 * Finds which media frame an event shows at a given time. The event-relative time becomes the area
 * under the velocity envelope, which is the distance played; take offset and event rate turn that
 * into a media position, which is clamped or looped into the stream and converted to a frame.
 * SegmentArea holds the integrals of the curves in Velocity_ValueAt, so a curve changed in one
 * must change in the other. The fade split at the end is independent of this.
 */
#include "model/core/timemapping.h"

#include <cmath>

#include "model/services/audioeventfx.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/services/eventmotion.h"
#include "model/services/toolwindows.h"
#include "model/core/videoeffectchain.h"

namespace {

// Area of one velocity segment from its start up to u.
double SegmentArea(int curve, double v, double h, double d, double e, double f, bool containsT) {
  // v and h are the velocities at the segment's ends, d its length, e the part covered and f the
  // part left. A linear fall from 1 to 0 over 100, covered to 50, gives (0.5 + 1) * 50 / 2 = 37.5;
  // a held one gives 50.
  switch (curve) {
    case 0: return v * e;
    case 2: return d == 0 ? 0 : h * e - (d * d * d - f * f * f) * (h - v) / (d * d) / 3;
    case -2: return d == 0 ? 0 : e * e * e * (h - v) / (d * d) / 3 + e * v;
    case 4: {
      if (d == 0) return 0;
      double w = e / d;
      return d * ((w * w * w - w * w * w * w / 2) * (h - v) + w * v);
    }
    case -4: {
      if (d == 0) return 0;
      double w = e / d;
      return d * ((w * w * w * w - 2 * w * w * w + 1.5 * w * w) * (h - v) + w * v);
    }
    default: {
      // A segment cut short ends at the interpolated velocity, one passed completely at h.
      double at = containsT ? (d == 0 ? v : v + (e / d) * (h - v)) : h;
      return (at + v) * e / 2;
    }
  }
}

}  // namespace

int64_t Velocity_Integral(const VelocityPoint* points, int count, int64_t eventLength, int64_t t, int* pointIndex) {
  int64_t sum = 0;
  for (int i = 0; i < count; ++i) {
    int64_t ti = points[i].time;
    // The last point holds its value up to the event's end; beyond that the sum stops growing.
    int64_t segmentEnd = i + 1 < count ? points[i + 1].time : eventLength;
    // The first segment is always taken, so pointIndex gets set whenever there are points.
    if (ti >= t && i > 0) break;
    if (pointIndex) *pointIndex = i;
    int64_t u = segmentEnd < t ? segmentEnd : t;
    double v = points[i].value;
    double h = i + 1 < count ? points[i + 1].value : v;
    double d = static_cast<double>(segmentEnd - ti);
    double e = static_cast<double>(u - ti);
    double f = static_cast<double>(segmentEnd - u);
    bool containsT = t <= segmentEnd;
    sum += static_cast<int64_t>(SegmentArea(points[i].curve, v, h, d, e, f, containsT));
    if (segmentEnd >= t) break;
  }
  return sum;
}

double Velocity_ValueAt(const VelocityPoint* points, int count, int64_t time) {
  if (count <= 0) return 1.0;
  int i = 0;
  while (i + 1 < count && points[i + 1].time <= time) ++i;
  // Outside the points the nearest value holds.
  if (i + 1 >= count || time <= points[0].time) return time < points[0].time ? points[0].value : points[i].value;
  double v = points[i].value, h = points[i + 1].value;
  double d = static_cast<double>(points[i + 1].time - points[i].time);
  double w = d > 0 ? (time - points[i].time) / d : 0;
  switch (points[i].curve) {
    case 0: return v;
    case 2: return v + (h - v) * (1 - (1 - w) * (1 - w));
    case -2: return v + (h - v) * w * w;
    case 4: return v + (h - v) * (3 * w * w - 2 * w * w * w);
    case -4: return v + (h - v) * (3 * (w + 2 * w * w * w - 3 * w * w) + (3 * w * w - 2 * w * w * w));
    default: return v + (h - v) * w;
  }
}

// Without an envelope, time passes through unchanged at velocity 1 and pointIndex is left alone,
// so Event_MapTimeToMedia then reports -1.
int64_t Event_VelocityIntegral(const QZEVENT* event, int64_t time, double* velocity, int* pointIndex) {
  const VelocityPoint* points = nullptr;
  int count = 0;
  if (!event || !Event_GetVelocityPoints(event, &points, &count) || count <= 0) {
    if (velocity) *velocity = 1.0;
    return time;
  }
  if (pointIndex) *pointIndex = 0;
  int64_t result = Velocity_Integral(points, count, event->length, time, pointIndex);
  if (velocity) *velocity = Velocity_ValueAt(points, count, time);
  return result;
}

int64_t Event_MapTimeToMedia(QZPROJECT* project, const QZEVENT* event, int takeIndex, int64_t time, double* rate,
                             double* fraction, int64_t* loopCount, int* pointIndex, int64_t* mediaPosition) {
  // Outputs get their defaults first, so they are defined on the early returns too: -1 for no
  // usable event, 0 for no video stream.
  if (loopCount) *loopCount = 0;
  if (pointIndex) *pointIndex = -1;
  if (rate) *rate = 1.0;
  if (fraction) *fraction = 0.0;
  if (mediaPosition) *mediaPosition = 0;
  if (!event || event->length <= 0) return -1;
  const QZTAKE* take = event->takes && takeIndex >= 0 && takeIndex < event->takes->count
                           ? Event_GetTake(event, takeIndex)
                           : event->activeTake;
  const MediaStream* stream = take ? Take_GetStream(take) : nullptr;
  if (!stream || !stream->hasVideoFormat) return 0;
  time += 30;
  double velocity = 1.0;
  int64_t v = Event_VelocityIntegral(event, time, &velocity, pointIndex);
  if (rate) *rate = velocity * event->rate;
  // The offset is added before scaling, so it is scaled too: 100 played plus an offset of 50 at
  // rate 2 gives 300.
  int64_t m = static_cast<int64_t>(static_cast<double>(v + take->offset) * event->rate);
  double f = Event_GetTakeVideoFormat(project, event, takeIndex, nullptr, nullptr, nullptr);
  int64_t streamLength = stream->length;
  // Asking for pointIndex selects the looping arithmetic even for an event that doesn't loop.
  // Without it, such an event holds at the stream's first or last position.
  if (!(event->flags & QZEVENT_F_LOOP) && !pointIndex) {
    if (m > streamLength - 1) m = streamLength - 1;
    if (m < 0) m = 0;
  } else {
    int64_t loops = streamLength ? m / streamLength : 0;
    m = streamLength ? m % streamLength : 0;
    // The remainder takes the sign of m: -30 in a stream of 100 becomes position 70 of loop -1.
    if (m < 0) {
      m += streamLength;
      --loops;
    }
    if (loopCount) *loopCount = loops;
  }
  if (mediaPosition) *mediaPosition = m;
  double k = event->type == 3 && event->video.undersample > 0 ? event->video.undersample : 1.0;
  int64_t frame;
  if (k == 1.0) {
    // Rounds down, with a tiny tolerance: 4.9 gives 4, but 4.99999999 gives 5, so floating-point
    // error at a frame boundary doesn't show the frame before.
    frame = static_cast<int64_t>(std::llround(m * 1e-7 * f - 0.499999985));
    if (fraction) *fraction = std::fmod(m / 10000000.0 * f, 1.0);
  } else {
    // Holds frames over longer steps: with k = 0.5, position 5.3 gives x = 2 and frame 4, so
    // frames 4 and 5 both show 4.
    double x = std::trunc(k * (m * 1e-7 * f + 1e-5));
    frame = static_cast<int64_t>(x / k);
    if (fraction) *fraction = x / k - static_cast<double>(frame);
  }
  // endFrame is exclusive. The lower bound is applied last and wins if the range is empty.
  if (frame > stream->endFrame - 1) frame = stream->endFrame - 1;
  if (frame < stream->firstFrame) frame = stream->firstFrame;
  return frame;
}

int64_t Event_MapTimelineTimeToMedia(QZPROJECT* project, const QZEVENT* event, int takeIndex, int64_t time, int, int,
                                     double* rate, double* fraction) {
  if (!event) return -1;
  return Event_MapTimeToMedia(project, event, takeIndex, time - event->start, rate, fraction, nullptr, nullptr,
                              nullptr);
}

// Divides the fades of an event of length n cut at d. With n = 100, d = 30, fade-in 40 and
// fade-out 20, a keeps a fade-in of 30 and b the fade-out of 20.
void FadeRecord_Split(QZFADERECORD* a, QZFADERECORD* b, int64_t n, int64_t d) {
  if (!a || !b) return;
  if (n < 0) n = 0;
  // A cut at or past the end only trims a, fade-in first; b is not written.
  if (d >= n) {
    if (a->fadeIn > n) a->fadeIn = n;
    if (a->fadeOut > n - a->fadeIn) a->fadeOut = n - a->fadeIn;
    return;
  }
  *b = *a;
  // A cut at or before the start leaves everything to b.
  if (d <= 0) {
    a->fadeIn = a->fadeOut = 0;
    if (b->fadeIn > n) b->fadeIn = n;
    if (b->fadeOut > n) b->fadeOut = n;
    return;
  }
  if (a->fadeIn > d) a->fadeIn = d;
  a->fadeOut = 0;
  a->flags |= QZFADE_F_END_EDITED;
  if (b->fadeOut > n - d) b->fadeOut = n - d;
  b->fadeIn = 0;
  b->flags = (b->flags & ~3u) | QZFADE_F_START_EDITED;
}

