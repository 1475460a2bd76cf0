// The track preparation: which events show at the instant (the playback
// segment and its fade curves), the event sources, the track's level,
// compositing modes, fade to colour and motion layers.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kernel/dib/qzvideolevels.h"
#include "model/automation/automation.h"
#include "model/core/event.h"
#include "model/core/playbacksegments.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/video/videocontext.h"
#include "video/cookedeffects.h"
#include "video/compositing/framekeys.h"
#include "video/layers/eventlayer.h"
#include "video/layers/layerprepare.h"
#include "video/compositing/tracksegments.h"

namespace {

constexpr int32_t kTrackPrepareMode3D = 12;
constexpr int32_t kTrackPrepareModeCompositor = 1000;  // the custom mode: a compositor effect of the block's chain
constexpr int kOwnBlock = 0;
constexpr int kParentBlock = 1;
constexpr int kFirstFadeColour = 1;
constexpr int kSecondFadeColour = 2;

bool Usable(const QZEVENT* event) { return event && !(event->flags & QZEVENT_F_MUTE); }

// The transition progress handed on with the record, in millionths.
constexpr double kProgressScale = 1e6;

// The transition chain of a segment's first event: its second slot when the
// segment runs the other way, else its first.
const CVideoEffectChain* TransitionChain(const QZEVENT* first, int32_t direction) {
  if (!first) return nullptr;
  return direction ? first->video.fadeOutChain : first->video.fadeInChain;
}

// Cooks the segment's transition chain at the time (the segment's start as
// the chain's start, its length as the chain's): the transition list and
// the transition the event frame renders through (the list's first entry).
void PrepareTransition(TrackFrameRecord* record, const CVideoEffectChain* chain, const TrackSegmentAt& at,
                       const QZVIDEOCONTEXTSETTINGS* context, int64_t time, int32_t noCook) {
  if (noCook || !chain || at.end <= at.start) return;
  const int64_t length = at.end - at.start;
  const double progress = TrackSegments_TransitionProgress(at, time);
  const CookedEffectsRequest request{chain, time, at.start, length, context->format.frameRate, progress,
                                     kCookedFilterAll, true};
  record->transitionEffectCount = CookedEffects_Build(request, &record->transitionEffects, &record->perField);
  if (record->transitionEffectCount <= 0) return;
  auto* transition = static_cast<EventTransitionRecord*>(std::calloc(1, sizeof(EventTransitionRecord)));
  if (!transition) return;
  const CookedEffectEntry& entry = record->transitionEffects[0];
  transition->cooked = entry.cooked;
  transition->progress = static_cast<int64_t>(progress * kProgressScale);
  transition->effectTime = entry.effectTime;
  transition->flags = ((entry.flags & kCookedEffectAlpha) ? kTransitionMakesAlpha : 0u) |
                      ((entry.flags & kCookedEffectFloat) ? kTransitionTakesFloat : 0u);
  record->transition = transition;
}

// The track's effects over the whole track: those not pinned to the end of
// the chain, and those pinned there (applied after the motion).
void PrepareTrackEffects(TrackFrameRecord* record, const QZTRACK* track, const QZVIDEOCONTEXTSETTINGS* context,
                         int64_t time, int32_t noCook) {
  if (noCook || !track->video.fxChain) return;
  CookedEffectsRequest request{track->video.fxChain, time, 0, -1, context->format.frameRate, 0.0,
                               kCookedFilterNotPinnedLast};
  record->trackEffectCount = CookedEffects_Build(request, &record->trackEffects, &record->perField);
  request.filterType = kCookedFilterPinnedLast;
  record->postMotionEffectCount = CookedEffects_Build(request, &record->postMotionEffects, &record->perField);
}

// The compositor effect of a block in the custom mode: its chain cooked over the whole track.
void PrepareCompositor(MotionLayerRecord* layer, const QZCOMPOSITINGBLOCK& block, const QZVIDEOCONTEXTSETTINGS* context,
                       int64_t time, int32_t noCook) {
  if (noCook || block.mode != kTrackPrepareModeCompositor || !block.chain) return;
  const CookedEffectsRequest request{block.chain, time, 0, -1, context->format.frameRate, 0.0, kCookedFilterAll};
  layer->compositorEffectCount = CookedEffects_Build(request, &layer->compositorEffects, nullptr);
}

float TrackValue(const QZTRACK* track, int32_t param, float stored, int64_t time) {
  return track->automation ? track->automation->GetValueAt(param, 0, time) : stored;
}

HRESULT PrepareSource(TrackFrameRecord* record, int slot, QZPROJECT* project, const QZEVENT* event,
                      const QZVIDEOCONTEXTSETTINGS* context, const float opacity[2], int32_t sourceCount, int64_t time,
                      int64_t secondTime, double rate, int32_t passKind, int32_t noCook) {
  EventLayerRecord* layer = EventLayer_Create();
  if (!layer) return E_OUTOFMEMORY;
  record->sources[slot] = layer;
  return EventLayer_Prepare(layer, &record->perField, context, project, event, -1, sourceCount, opacity, time,
                            secondTime, rate, noCook, passKind);
}

bool HasInstances(const CVideoEffectChain* chain) { return VideoEffectChain_Count(chain) > 0; }

// A fade of one source through a transition: the segment fades the main
// event (its voice ramps) and nothing is on the other side (an event's
// fade-in from nothing or fade-out to nothing, or a crossfade whose other
// event is muted). The chain is the segment's first event's, else the main
// event's own of the same edge. Transparent black stands for the missing
// side, in a crossfade's order: the entering event is the transition's
// second input. The segment's first event enters when it fades in and
// leaves when it fades out; a second event (its first muted) the other way.
void PrepareLoneTransition(TrackFrameRecord* record, const TrackSegmentAt& at, const QZEVENT* main, int mainPair,
                           const QZVIDEOCONTEXTSETTINGS* context, int64_t time, int32_t noCook) {
  if (noCook || !at.segment || !record->sources[0]) return;
  const PlaybackVoice& voice = mainPair ? at.segment->voiceB : at.segment->voiceA;
  if (voice.startGain == voice.endGain) return;  // no fade: the event's body
  const CVideoEffectChain* chain = at.first != main ? TransitionChain(at.first, at.direction) : nullptr;
  if (!HasInstances(chain)) chain = TransitionChain(main, at.direction);
  if (!HasInstances(chain)) return;
  const bool entering = main == at.first ? !at.direction : at.direction != 0;
  if (entering) record->sources[0]->flags |= kLayerEntering;
  // The progress follows the main event's transition envelope of that edge.
  TrackSegmentAt own = at;
  own.first = const_cast<QZEVENT*>(main);
  record->transitionOffset = std::max<int64_t>(0, time - at.start);
  PrepareTransition(record, chain, own, context, time, noCook);
}

void PrepareSources(TrackFrameRecord* record, QZPROJECT* project, const QZTRACK* track,
                    const QZVIDEOCONTEXTSETTINGS* context, int64_t time, int64_t secondTime, double rate,
                    int32_t passKind, int32_t noCook) {
  TrackSegmentAt at;
  if (!TrackSegments_Find(track, time, &at)) return;
  const bool first = Usable(at.first), second = Usable(at.second);
  const QZEVENT* main = nullptr;
  const QZEVENT* other = nullptr;
  int mainPair = 0, otherPair = 0;
  if (!second) {
    if (!first) return;
    main = at.first;
  } else if (!first) {
    main = at.second;
    mainPair = 1;
  } else if (!at.direction) {
    main = at.second, mainPair = 1;
    other = at.first, otherPair = 0;
  } else {
    main = at.first, mainPair = 0;
    other = at.second, otherPair = 1;
  }
  const int32_t count = other ? 2 : 1;
  float pair[2] = {at.opacity[mainPair][0], at.opacity[mainPair][1]};
  if (!(pair[0] > 0.0f)) pair[1] = 0.0f;
  if (FAILED(PrepareSource(record, 0, project, main, context, pair, count, time, secondTime, rate, passKind, noCook)))
    return;
  record->sourceCount = 1;
  if (other) {
    const float otherOpacity[2] = {at.opacity[otherPair][0], at.opacity[otherPair][1]};
    if (FAILED(PrepareSource(record, 1, project, other, context, otherOpacity, count, time, secondTime, rate, passKind,
                             noCook)))
      return;
    record->sourceCount = 2;
    // Without a cooked transition the two sources crossfade by their opacities.
    record->transitionOffset = std::max<int64_t>(0, time - at.start);
    PrepareTransition(record, TransitionChain(at.first, at.direction), at, context, time, noCook);
    return;
  }
  PrepareLoneTransition(record, at, main, mainPair, context, time, noCook);
}

void PrepareFade(TrackFrameRecord* record, const QZTRACK* track, int64_t time) {
  float amount = TrackValue(track, kParamFadeToColor, track->automationValues.fadeToColor, time);
  if (amount == 0.0f) return;
  const QZCOLOR4& colour = track->video.colors[amount < 0.0f ? kSecondFadeColour : kFirstFadeColour];
  amount = std::fabs(amount);
  record->fadeAmount = amount;
  // The colour the user chose, made the engine's studio RGB.
  float studio[3];
  QzLevels_FullToStudioColour(colour.c, studio);
  const float alpha = colour.c[3];
  for (int i = 0; i < 3; ++i) record->fadeColour[i] = studio[i] * alpha;
  record->fadeColour[3] = alpha;
}

void IdentityMatrix(double m[16]) {
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

}  // namespace

HRESULT TrackFrame_Prepare(TrackFrameRecord* record, QZPROJECT* project, QZTRACK* track,
                           const QZVIDEOCONTEXTSETTINGS* context, int64_t time, int64_t secondTime, double rate,
                           int32_t passKind, int32_t noCook, int32_t* is3D) {
  if (!record || !track) return E_POINTER;
  PrepareSources(record, project, track, context, time, secondTime, rate, passKind, noCook);
  PrepareTrackEffects(record, track, context, time, noCook);

  const QZCOMPOSITINGBLOCK& own = track->video.blocks[kOwnBlock];
  const QZCOMPOSITINGBLOCK& parent = track->video.blocks[kParentBlock];
  record->own.level = TrackValue(track, kParamCompositeLevel, track->automationValues.compositeLevel, time) * own.level;
  record->parent.level = parent.level;
  PrepareFade(record, track, time);
  record->own.mode = own.mode;
  record->parent.mode = parent.mode;
  record->own.compositor = own.compositor;
  record->parent.compositor = parent.compositor;
  PrepareCompositor(&record->own, own, context, time, noCook);
  PrepareCompositor(&record->parent, parent, context, time, noCook);
  if (own.mode == kTrackPrepareMode3D || parent.mode == kTrackPrepareMode3D) {
    if (is3D) *is3D = 1;
  }
  const bool force = record->postMotionEffectCount > 0;
  if (MotionLayer_Evaluate(project, &record->own, own.motion, own.mode, context, false, time, force))
    record->perField = 1;
  if (MotionLayer_Evaluate(project, &record->parent, parent.motion, parent.mode, context, true, time, false))
    record->perField = 1;
  SIZE size = VideoContext_OutputSize(context);
  if (!noCook) {
    ShadowGlow_Build(project, &record->own, false, own.motion, context, time, &size);
    ShadowGlow_Build(project, &record->parent, true, parent.motion, context, time, &size);
  }
  record->own.shadowBufferSize = size;
  record->parent.shadowBufferSize = size;
  IdentityMatrix(record->matrix);
  return S_OK;
}
