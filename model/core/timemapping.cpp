#include "model/core/timemapping.h"

#include "model/edit/eventedges.h"

#include <cmath>

#include "model/services/audioeventfx.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/edit/eventedit.h"
#include "model/core/eventgroups.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/services/eventmotion.h"
#include "model/core/videoeffectchain.h"

namespace {

// Area of one velocity segment from its start up to u.
double SegmentArea(int curve, double v, double h, double d, double e, double f, bool containsT) {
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
      double at = containsT ? (d == 0 ? v : v + (e / d) * (h - v)) : h;
      return (at + v) * e / 2;
    }
  }
}

void NotifyFollowingWindows(QZEVENT* event) { Event_NotifyFollowingWindows(event); }

bool SameAudioSettings(const QZAUDIOEVENTREC& a, const QZAUDIOEVENTREC& b) {
  return a.channelMode == b.channelMode && a.stretch == b.stretch && a.valueA == b.valueA && a.valueB == b.valueB &&
         a.pitch == b.pitch && a.second == b.second;
}

bool SameVideoSettings(const QZVIDEOEVENTREC& a, const QZVIDEOEVENTREC& b) {
  if (a.switches != b.switches || a.rates[0] != b.rates[0] || a.rates[1] != b.rates[1] ||
      a.persistedWord != b.persistedWord)
    return false;
  for (int i = 0; i < 12; ++i)
    if (a.colors[i] != b.colors[i]) return false;
  return true;
}

// Neighbours this close (100-ns units) count as touching, in time and in their media.
constexpr int64_t kJoinTolerance = 10;

// How far into the left event's takes the right event's content begins: its
// start seen through the left event's velocity, at normal speed past the left end.
int64_t JoinAdvance(const QZEVENT* a, const QZEVENT* b) {
  const int64_t t = b->start - a->start;
  if (t <= a->length) return Event_VelocityIntegral(a, t, nullptr, nullptr);
  return Event_VelocityIntegral(a, a->length, nullptr, nullptr) + (t - a->length);
}

// Whether the right take plays on from where the left one is at the advance:
// the same stream and channels, and an offset that continues the left one's
// (around the media for a looped event).
bool TakeContinues(const QZEVENT* a, const QZTAKE* x, const QZTAKE* y, int64_t advance) {
  if (!x || !y) return x == y;
  if ((x->media == nullptr) != (y->media == nullptr)) return false;
  if (!x->media) return true;  // nothing to play on either side
  if (x->streamIndex != y->streamIndex || x->firstChannel != y->firstChannel || x->channelCount != y->channelCount)
    return false;
  int64_t difference = y->offset - (x->offset + advance);
  const int64_t span = Take_MediaSpan(a, x);
  if ((a->flags & QZEVENT_F_LOOP) && span > 0) {
    difference %= span;
    if (difference > span / 2) difference -= span;
    if (difference < -span / 2) difference += span;
  }
  return difference >= -kJoinTolerance && difference <= kJoinTolerance;
}

// The joined take's length: through the end of the right take's media, or,
// looping, the rest of the media from the offset (as every looped take holds).
int64_t JoinedTakeLength(const QZEVENT* a, const QZTAKE* x, const QZTAKE* y) {
  const int64_t span = Take_MediaSpan(a, x);
  if ((a->flags & QZEVENT_F_LOOP) && span > 0) return span - x->offset > 0 ? span - x->offset : 0;
  const int64_t reach = y->offset + y->length - x->offset;
  return reach > x->length ? reach : x->length;
}

}  // namespace

int64_t Velocity_Integral(const VelocityPoint* points, int count, int64_t eventLength, int64_t t, int* pointIndex) {
  int64_t sum = 0;
  for (int i = 0; i < count; ++i) {
    int64_t ti = points[i].time;
    int64_t segmentEnd = i + 1 < count ? points[i + 1].time : eventLength;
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
  int64_t m = static_cast<int64_t>(static_cast<double>(v + take->offset) * event->rate);
  double f = Event_GetTakeVideoFormat(project, event, takeIndex, nullptr, nullptr, nullptr);
  int64_t streamLength = stream->length;
  if (!(event->flags & QZEVENT_F_LOOP) && !pointIndex) {
    if (m > streamLength - 1) m = streamLength - 1;
    if (m < 0) m = 0;
  } else {
    int64_t loops = streamLength ? m / streamLength : 0;
    m = streamLength ? m % streamLength : 0;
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
    frame = static_cast<int64_t>(std::llround(m * 1e-7 * f - 0.499999985));
    if (fraction) *fraction = std::fmod(m / 10000000.0 * f, 1.0);
  } else {
    double x = std::trunc(k * (m * 1e-7 * f + 1e-5));
    frame = static_cast<int64_t>(x / k);
    if (fraction) *fraction = x / k - static_cast<double>(frame);
  }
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

void FadeRecord_Split(QZFADERECORD* a, QZFADERECORD* b, int64_t n, int64_t d) {
  if (!a || !b) return;
  if (n < 0) n = 0;
  if (d >= n) {
    if (a->fadeIn > n) a->fadeIn = n;
    if (a->fadeOut > n - a->fadeIn) a->fadeOut = n - a->fadeIn;
    return;
  }
  *b = *a;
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

HRESULT Event_SplitAt(QZPROJECT* project, QZEVENT* q, int64_t splitTime, int64_t shift, BOOL noShiftOfStart,
                      QZEVENT** newEvent, int32_t leftTag, int32_t rightTag) {
  if (newEvent) *newEvent = nullptr;
  if (!project || !q) return E_POINTER;
  if (!q->track || q->track->project != project) return E_INVALIDARG;
  int64_t d = splitTime - q->start;
  if (splitTime <= q->start || d >= q->length) return S_FALSE;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  QZTRACK* track = q->track;

  int64_t start = noShiftOfStart ? splitTime : splitTime + shift;
  if (start < 0) start = 0;
  QZEVENT* s = nullptr;
  HRESULT hr = Track_CreateEvent(&s, project, track, q->type, start, q->name, 0x7FFFFFFFFFFFFFFFLL);
  if (FAILED(hr)) return hr;
  if (newEvent) *newEvent = s;
  if (noShiftOfStart && shift != 0) {
    int index = Track_IndexOfEvent(track, s);
    Track_ShiftEventsFrom(project, track, index, shift);
  }

  int64_t advance = d;
  if (Envelope* velocity = EnvelopeList_Find(&q->envelopes, kEnvVelocity)) {
    Envelope_AddPointAt(&q->envelopes, velocity, d, FALSE);
    advance = Event_VelocityIntegral(q, d, nullptr, nullptr);
  }

  int64_t oldLength = q->length;
  q->length = d;
  s->length = oldLength - d;
  s->rate = q->rate;
  Track_KeepEventInOrder(project, q);  // shorter now: after longer events with its start
  s->flags = q->flags;  // before the takes, so that the loop fit below applies

  int activeIndex = Event_GetActiveTakeIndex(q);
  int takeCount = Event_GetTakeCount(q);
  for (int i = 0; i < takeCount && SUCCEEDED(hr); ++i) {
    QZTAKE* source = Event_GetTake(q, i);
    if (!source) continue;
    QZTAKE pattern = *source;
    pattern.offset = source->offset + advance;
    pattern.length = source->length - d < 0 ? 0 : source->length - d;
    int64_t span = Take_MediaSpan(q, source);
    if (span < 1) span = 1;
    if (s->flags & QZEVENT_F_LOOP) {
      pattern.offset %= span;
      if (pattern.offset < 0) pattern.offset += span;
      pattern.length = span - pattern.offset;
    } else {
      pattern.offset = pattern.offset < 0 ? 0 : pattern.offset > span - 1 ? span - 1 : pattern.offset;
    }
    if (source->length > d) source->length = d;
    hr = Event_AddTake(project, s, source->media, &pattern, TRUE, i == activeIndex);
    if (SUCCEEDED(hr) && i == activeIndex && s->activeTake) {
      s->activeTake->offset = pattern.offset;
      s->activeTake->length = pattern.length;
    }
  }
  if (FAILED(hr)) return hr;

  hr = EnvelopeList_CopyFrom(&s->envelopes, &q->envelopes, d);
  if (FAILED(hr)) return hr;
  EnvelopeList_SetOwnerRange(&q->envelopes, q->start, q->length);
  EnvelopeList_SetOwnerRange(&s->envelopes, s->start, s->length);
  EnvelopeList_TrimToLength(&q->envelopes, q->length);

  if (q->snapOffset > d) {
    s->snapOffset = q->snapOffset - d;
    q->snapOffset = 0;
  } else {
    s->snapOffset = 0;
  }
  FadeRecord_Split(&q->fade, &s->fade, oldLength, d);
  Event_ApplyAutoFades(q, 2);
  Event_ApplyAutoFades(s, 1);
  s->flags = q->flags;
  q->callbackRecord.splitTag = leftTag;
  s->callbackRecord.splitTag = rightTag;
  if (q->groupCount) Event_CopyGroupMembership(project, q, s);

  if (q->type == 2) {
    QZAUDIOEVENTREC audio = q->audio;
    audio.fxGraph = nullptr;
    s->audio = audio;
    hr = AudioEventFx_Copy(s, q);
  } else if (q->type == 3) {
    QZVIDEOEVENTREC& dst = s->video;
    const QZVIDEOEVENTREC& src = q->video;
    dst.switches = src.switches;
    dst.rates[0] = src.rates[0];
    dst.rates[1] = src.rates[1];
    for (int i = 0; i < 12; ++i) dst.colors[i] = src.colors[i];
    dst.persistedWord = src.persistedWord;
    dst.undersample = src.undersample;
    PanCropData_Copy(&dst.panCrop, &src.panCrop);
    PanCropData_ShiftKeyframes(&q->video.panCrop, 0, 0, d);
    PanCropData_ShiftKeyframes(&dst.panCrop, -d, 0, INT64_MAX);
    dst.motion = src.motion;
    dst.motion.keyframes = nullptr;
    dst.motion.keyframeCount = 0;
    dst.fxChain = dst.fadeInChain = dst.fadeOutChain = nullptr;
    if (src.fxChain) {
      hr = CVideoEffectChain::CopyInto(&dst.fxChain, src.fxChain, -1, nullptr);
      if (FAILED(hr)) return hr;
      src.fxChain->TrimKeyframes(0, 0, d);
      dst.fxChain->TrimKeyframes(-d, 0, INT64_MAX);
      dst.fxChain->AttachAll(s, kVideoFxOwnerEvent, s->length);
    }
    if (src.fadeInChain && SUCCEEDED(CVideoEffectChain::CopyInto(&dst.fadeInChain, src.fadeInChain, -1, nullptr)))
      dst.fadeInChain->AttachAll(s, kVideoFxOwnerFadeIn, s->length);
    if (src.fadeOutChain && SUCCEEDED(CVideoEffectChain::CopyInto(&dst.fadeOutChain, src.fadeOutChain, -1, nullptr)))
      dst.fadeOutChain->AttachAll(s, kVideoFxOwnerFadeOut, s->length);
    for (int i = 0; i < 2 && SUCCEEDED(hr); ++i) {
      hr = EnvelopeList_CopyFrom(&dst.transitionEnvelopes[i], &src.transitionEnvelopes[i], 0);
      dst.transitionEnvelopes[i].start = src.transitionEnvelopes[i].start;
      dst.transitionEnvelopes[i].length = src.transitionEnvelopes[i].length;
    }
    EventPanCrop_ReleaseTarget(q);
    VideoMotion_ReleaseTarget(q);
    NotifyFollowingWindows(q);
  }

  Revision_Bump(q->revision);
  Track_MarkEventsChanged(track);
  Project_SetChanged(project, QZCHANGE_EVENT_CONTENT | QZCHANGE_EVENT_PLAYBACK | QZCHANGE_EVENTS_ADDED);
  if ((q->flags & QZEVENT_F_EXTENTS) || (s->flags & QZEVENT_F_EXTENTS) || (track->flags & QZTRACK_F_EVENT_EXTENTS))
    Project_SetChanged(project, QZCHANGE_EVENT_EXTENTS);
  return hr;
}

HRESULT Event_Join(QZPROJECT* project, QZEVENT* a, QZEVENT* b) {
  if (!project || !a || !b) return E_POINTER;
  if (a == b || !a->track || a->track->project != project) return E_INVALIDARG;
  if (b->start > a->start + a->length + 10 || b->track != a->track) return E_FAIL;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  if (a->tag != b->tag || a->type != b->type || a->groupCount != b->groupCount || std::fabs(a->rate - b->rate) > 1e-8)
    return E_FAIL;
  int count = Event_GetTakeCount(a);
  if (count != Event_GetTakeCount(b) || Event_GetActiveTakeIndex(a) != Event_GetActiveTakeIndex(b)) return E_FAIL;
  // The right event's content has to continue the left one's: joining two
  // unrelated stretches of a file would give takes that run backwards.
  if ((a->flags ^ b->flags) & QZEVENT_F_LOOP) return E_FAIL;
  if (EnvelopeList_Find(&a->envelopes, kEnvVelocity) && !EnvelopeList_Find(&b->envelopes, kEnvVelocity))
    return E_FAIL;  // the left event's last speed would carry on over the right one
  const int64_t advance = JoinAdvance(a, b);
  for (int i = 0; i < count; ++i) {
    const QZTAKE* x = Event_GetTake(a, i);
    const QZTAKE* y = Event_GetTake(b, i);
    if (x && y && x->media && y->media && lstrcmpW(x->media->path, y->media->path) != 0) return E_FAIL;
    if (!TakeContinues(a, x, y, advance)) return E_FAIL;
  }
  if (a->type == 2 && !SameAudioSettings(a->audio, b->audio)) return E_FAIL;
  if (a->type == 3 && !SameVideoSettings(a->video, b->video)) return E_FAIL;

  // Everything that can fail comes first and changes nothing of a: the copy
  // of b's fade-out transition envelopes, then a's envelopes continued with
  // b's points (all or nothing). Only then is the copy swapped in.
  EnvelopeList fadeOut{};
  EnvelopeList_Init(&fadeOut, a);
  if (a->type == 3) {
    HRESULT hr = EnvelopeList_CopyFrom(&fadeOut, &b->video.transitionEnvelopes[1], 0);
    if (FAILED(hr)) {
      EnvelopeList_Clear(&fadeOut);
      return hr;
    }
  }
  HRESULT joined = EnvelopeList_AppendFrom(&a->envelopes, &b->envelopes, b->start - a->start);
  if (FAILED(joined)) {
    EnvelopeList_Clear(&fadeOut);
    return joined;
  }
  if (a->type == 3) {
    EnvelopeList& to = a->video.transitionEnvelopes[1];
    EnvelopeList_TakeEnvelopes(&to, &fadeOut);
    to.length = b->video.transitionEnvelopes[1].length;
  }
  // An overlapping right event may end before the left one: the joined event keeps the later end.
  const int64_t end = b->start + b->length > a->start + a->length ? b->start + b->length : a->start + a->length;
  a->length = end - a->start;
  EnvelopeList_SetOwnerRange(&a->envelopes, a->start, a->length);
  Track_KeepEventInOrder(project, a);
  if (a->type == 3 && b->video.fadeOutChain) {
    delete a->video.fadeOutChain;
    a->video.fadeOutChain = b->video.fadeOutChain;
    b->video.fadeOutChain = nullptr;
    a->video.fadeOutChain->AttachAll(a, kVideoFxOwnerFadeOut, a->length);
  }
  a->callbackRecord.value += b->callbackRecord.value;
  for (int i = 0; i < count; ++i) {
    QZTAKE* x = Event_GetTake(a, i);
    const QZTAKE* y = Event_GetTake(b, i);
    if (x && y) x->length = JoinedTakeLength(a, x, y);
  }
  if (a->type == 3) {
    PanCropData_ShiftKeyframes(&a->video.panCrop, 0, 0, a->length);
    EventPanCrop_ReleaseTarget(a);
    NotifyFollowingWindows(a);
  }
  Revision_Bump(a->revision);
  Track_MarkEventsChanged(a->track);
  Project_SetChanged(project, QZCHANGE_EVENT_CONTENT | QZCHANGE_EVENT_PLAYBACK | QZCHANGE_EVENTS_ADDED);
  Event_ApplyChangeRule(a);
  return S_OK;
}
