#include "model/edit/eventsplit.h"

#include <cmath>

#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/timemapping.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/edit/eventedit.h"
#include "model/edit/takeedit.h"
#include "model/services/audioeventfx.h"
#include "model/services/eventmotion.h"
#include "model/services/toolwindows.h"

namespace {

// Neighbours this close (100-ns units) count as touching, in time and in their media.
constexpr int64_t kJoinTolerance = 10;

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

// The velocity envelope gets a point at the split; the takes of the right
// half advance by the media the left half plays (`d` at normal speed).
int64_t SplitVelocity(QZEVENT* q, int64_t d) {
  Envelope* velocity = EnvelopeList_Find(&q->envelopes, kEnvVelocity);
  if (!velocity) return d;
  Envelope_AddPointAt(&q->envelopes, velocity, d, FALSE);
  return Event_VelocityIntegral(q, d, nullptr, nullptr);
}

// Each take of the left half ends at the split; the right half gets one from
// where it ends (wrapped into the media when looped, else held inside it),
// the active take kept active.
HRESULT SplitTakes(QZPROJECT* project, QZEVENT* q, QZEVENT* s, int64_t d, int64_t advance) {
  HRESULT hr = S_OK;
  const int activeIndex = Event_GetActiveTakeIndex(q);
  const int takeCount = Event_GetTakeCount(q);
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
  return hr;
}

// The envelopes from the split on go to the right half; each half's
// envelopes take its range, the left's trimmed to its length.
HRESULT SplitEnvelopes(QZEVENT* q, QZEVENT* s, int64_t d) {
  const HRESULT hr = EnvelopeList_CopyFrom(&s->envelopes, &q->envelopes, d);
  if (FAILED(hr)) return hr;
  EnvelopeList_SetOwnerRange(&q->envelopes, q->start, q->length);
  EnvelopeList_SetOwnerRange(&s->envelopes, s->start, s->length);
  EnvelopeList_TrimToLength(&q->envelopes, q->length);
  return hr;
}

// A snap point past the split moves to the right half; the fades split and
// the automatic fades meet at the cut.
void SplitSnapAndFades(QZEVENT* q, QZEVENT* s, int64_t oldLength, int64_t d) {
  if (q->snapOffset > d) {
    s->snapOffset = q->snapOffset - d;
    q->snapOffset = 0;
  } else {
    s->snapOffset = 0;
  }
  FadeRecord_Split(&q->fade, &s->fade, oldLength, d);
  Event_ApplyAutoFades(q, 2);
  Event_ApplyAutoFades(s, 1);
}

// The right half of a video event gets the left's settings, its pan/crop
// and motion (the keyframes of each half shifted to its own range).
void CopyVideoSettings(QZEVENT* q, QZEVENT* s, int64_t d) {
  QZVIDEOEVENTREC& dst = s->video;
  const QZVIDEOEVENTREC& src = q->video;
  dst.switches = src.switches;
  dst.rates[0] = src.rates[0];
  dst.rates[1] = src.rates[1];
  for (int i = 0; i < 12; ++i) dst.colors[i] = src.colors[i];
  dst.persistedWord = src.persistedWord;
  dst.undersample = src.undersample;
  PanCropData_Copy(&dst.panCrop, &src.panCrop, s);
  PanCropData_ShiftKeyframes(&q->video.panCrop, 0, 0, d);
  PanCropData_ShiftKeyframes(&dst.panCrop, -d, 0, INT64_MAX);
  VideoMotion_Copy(&dst.motion, &src.motion);
  dst.motion.owner = s;
}

// Copies of the event's effect chain (its keyframes split at the cut) and
// of its fade chains for the right half; a failed copy of the event's chain
// is returned, a fade chain that does not copy is left out.
HRESULT CopyVideoEffectChains(QZEVENT* q, QZEVENT* s, int64_t d) {
  QZVIDEOEVENTREC& dst = s->video;
  const QZVIDEOEVENTREC& src = q->video;
  dst.fxChain = dst.fadeInChain = dst.fadeOutChain = nullptr;
  if (src.fxChain) {
    const HRESULT hr = CVideoEffectChain::CopyInto(&dst.fxChain, src.fxChain, -1, nullptr);
    if (FAILED(hr)) return hr;
    src.fxChain->TrimKeyframes(0, 0, d);
    dst.fxChain->TrimKeyframes(-d, 0, INT64_MAX);
    dst.fxChain->AttachAll(s, kVideoFxOwnerEvent, s->length);
  }
  if (src.fadeInChain && SUCCEEDED(CVideoEffectChain::CopyInto(&dst.fadeInChain, src.fadeInChain, -1, nullptr)))
    dst.fadeInChain->AttachAll(s, kVideoFxOwnerFadeIn, s->length);
  if (src.fadeOutChain && SUCCEEDED(CVideoEffectChain::CopyInto(&dst.fadeOutChain, src.fadeOutChain, -1, nullptr)))
    dst.fadeOutChain->AttachAll(s, kVideoFxOwnerFadeOut, s->length);
  return S_OK;
}

HRESULT CopyTransitionEnvelopes(const QZEVENT* q, QZEVENT* s) {
  HRESULT hr = S_OK;
  for (int i = 0; i < 2 && SUCCEEDED(hr); ++i) {
    hr = EnvelopeList_CopyFrom(&s->video.transitionEnvelopes[i], &q->video.transitionEnvelopes[i], 0);
    s->video.transitionEnvelopes[i].start = q->video.transitionEnvelopes[i].start;
    s->video.transitionEnvelopes[i].length = q->video.transitionEnvelopes[i].length;
  }
  return hr;
}

}  // namespace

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

  const int64_t advance = SplitVelocity(q, d);
  int64_t oldLength = q->length;
  q->length = d;
  s->length = oldLength - d;
  s->rate = q->rate;
  Track_KeepEventInOrder(project, q);  // shorter now: after longer events with its start
  s->flags = q->flags;  // before the takes, so that the loop fit below applies
  hr = SplitTakes(project, q, s, d, advance);
  if (FAILED(hr)) return hr;
  hr = SplitEnvelopes(q, s, d);
  if (FAILED(hr)) return hr;
  SplitSnapAndFades(q, s, oldLength, d);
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
    CopyVideoSettings(q, s, d);
    hr = CopyVideoEffectChains(q, s, d);
    if (FAILED(hr)) return hr;
    hr = CopyTransitionEnvelopes(q, s);
    EventPanCrop_ReleaseTarget(q);
    VideoMotion_ReleaseTarget(q);
    ToolWindows_NotifyEventChanged(q);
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
    ToolWindows_NotifyEventChanged(a);
  }
  Revision_Bump(a->revision);
  Track_MarkEventsChanged(a->track);
  Project_SetChanged(project, QZCHANGE_EVENT_CONTENT | QZCHANGE_EVENT_PLAYBACK | QZCHANGE_EVENTS_ADDED);
  Event_ApplyChangeRule(a);
  return S_OK;
}
