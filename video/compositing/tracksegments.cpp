/*
 * Finds the playback segment of a track that covers a time, and works out from it the events
 * shown, their fade opacities and the progress of a transition. TrackSegments_Find fills a
 * TrackSegmentAt, which TrackSegments_TransitionProgress then reads. The result points into the
 * track's own segment list, so it must not outlive a change to that list.
 */
#include "video/compositing/tracksegments.h"

#include <algorithm>
#include <cstdlib>

#include "model/core/envelope.h"  // the curve codes
#include "model/core/envelopeeval.h"
#include "model/core/event.h"
#include "model/core/playbacksegments.h"
#include "model/core/track.h"

namespace {

constexpr uint32_t kSegmentDirection = 0x2;
// A transition envelope's times run 0 to this over its segment.
constexpr double kTransitionEnvelopeSpan = 1e6;

}  // namespace

float FadeCurve_Evaluate(int64_t elapsed, int64_t length, int32_t curveType, float from, float to) {
  if (length <= 0) return to;
  // Time past the end is held at the end value; there is no such clamp below zero.
  const float h = static_cast<float>(static_cast<double>(std::min(elapsed, length)) / static_cast<double>(length));
  const bool mirrored = curveType < 0;
  const float span = to - from;
  switch (std::abs(curveType)) {
    case kCurveLinear:
      return from + h * span;
    case kCurveFast:
      // Halfway from 0 to 1 the plain form gives 0.75 and the mirrored one 0.25.
      return mirrored ? from + h * h * span : to - (1.0f - h) * (1.0f - h) * span;
    case kCurveSmooth:
      // The plain form is flat at both ends, the mirrored one flat in the middle. A quarter of the
      // way from 0 to 1 they give about 0.156 and 0.438.
      return mirrored ? from + (4 * h * h * h - 6 * h * h + 3 * h) * span : from + (3 * h * h - 2 * h * h * h) * span;
    default:
      return to;
  }
}

bool TrackSegments_Find(const QZTRACK* track, int64_t time, TrackSegmentAt* at) {
  *at = TrackSegmentAt{};
  const tQZLIST* list = track ? track->playbackSegments : nullptr;
  // The last entry only marks where the one before it ends, so a single entry makes no segment.
  if (!list || list->count < 2) return false;
  // A segment starting at 1000 is therefore already chosen at time 970.
  const int64_t probe = time + kSegmentLookAhead;
  int index = -1;
  for (int i = 0; i + 1 < list->count; ++i) {
    const PlaybackSegment* s = QzList_Item<PlaybackSegment>(list, i);
    const PlaybackSegment* next = QzList_Item<PlaybackSegment>(list, i + 1);
    if (s->start <= probe && probe < next->start) {
      index = i;
      break;
    }
  }
  if (index < 0) return false;
  const PlaybackSegment* s = QzList_Item<PlaybackSegment>(list, index);
  at->segment = s;
  at->first = s->eventA;
  at->second = s->eventB;
  at->start = s->start;
  at->end = QzList_Item<PlaybackSegment>(list, index + 1)->start;
  at->direction = (static_cast<uint32_t>(s->kind) & kSegmentDirection) ? 1 : 0;
  // Counted from the probe rather than the time, so it is not negative in the chosen segment.
  const int64_t elapsed = probe - s->start;
  const PlaybackVoice& a = s->voiceA;
  at->opacity[0][0] = FadeCurve_Evaluate(elapsed, at->end - s->start, a.curve, a.startGain, a.endGain);
  at->opacity[0][1] = std::max(a.startGain, a.endGain);
  if (s->eventB) {
    const PlaybackVoice& b = s->voiceB;
    // The second event's fade finishes at its own end if that comes before the segment's.
    int64_t end = at->end;
    const int64_t secondEnd = s->eventB->start + s->eventB->length;
    if (secondEnd < end) end = secondEnd;
    at->opacity[1][0] = std::max(0.0f, FadeCurve_Evaluate(elapsed, end - s->start, b.curve, b.startGain, b.endGain));
    at->opacity[1][1] = std::max(b.startGain, b.endGain);
  }
  return true;
}

double TrackSegments_TransitionProgress(const TrackSegmentAt& at, int64_t time) {
  if (at.end <= at.start) return 0.0;
  const double share = static_cast<double>(time - at.start) / static_cast<double>(at.end - at.start);
  if (!at.first) return share;
  // The slot follows the direction in the same way as the caller's choice between the fade-in and
  // fade-out chains.
  Envelope* envelope = EnvelopeList_Find(&at.first->video.transitionEnvelopes[at.direction ? 1 : 0], kEnvTransition);
  if (!envelope) return share;
  QZEnvelopeReadProxy read(envelope);
  const double value = read.GetValueAt(static_cast<int64_t>(share * kTransitionEnvelopeSpan));
  return at.direction ? 1.0 - value : value;
}
