#include "audio/engine/projectmixplan.h"

#include <algorithm>
#include <cmath>

#include "audio/engine/engine.h"
#include "audio/engine/graph/enginehost.h"
#include "audio/engine/signal/panlaw.h"
#include "framework/appprefs.h"
#include "framework/engineprefs.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/transport/qztransportclock.h"
#include "media/mediastreamopen.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/edit/projectpropswork.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlock.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/core/tracklist.h"
#include "model/core/tracksettings.h"
#include "model/mixer/trackfx.h"
#include "model/mixer/audioproperties.h"
#include "model/automation/automation.h"
#include "model/mixer/busrowcontext.h"
#include "model/edit/buses.h"
#include "model/mixer/channelviews.h"

namespace {

// The track's monitor and phase word.
constexpr uint32_t kPhaseInvert = 0x1;
constexpr uint32_t kMonitorInputOn = 0x2;
constexpr uint32_t kMonitorModeShift = 2, kMonitorModeMask = 0x7;

constexpr double kTicksPerSecond = 10000000.0;
constexpr int32_t kMaxBuses = 26;
constexpr float kSurroundCentreMax = 4.0f;
// A track's send entry: after the fader, following the pan. A send sounds by
// its level alone; no flag switches it on.
constexpr uint32_t kSendPostFader = 0x4;
constexpr uint32_t kSendFollowsPan = 0x8;
constexpr int32_t kFxSendEnvelopeKeyBase = 64;  // the send towards FX send j has key 64 + j
constexpr uint32_t kSpeakerBits = 0x3F;  // front pair, centre, LFE, rear pair

// The track's own pan law; a number outside the table is the first law.
int32_t TrackPanLaw(const QZTRACK* track) {
  const int32_t law = track->audio.panType;
  return law >= 0 && law < PANLAW_COUNT ? law : PANLAW_ADD_CHANNELS;
}

// The speakers the track may reach on a 5.1 master (8: the LFE alone); a
// track that names none takes the tracks' default speakers preference.
uint32_t TrackSpeakerMask(const QZTRACK* track) {
  const uint32_t mask = uint32_t(track->audio.panMode) & kSpeakerBits;
  return mask ? mask : uint32_t(g_appPrefs.defaultPanMode) & kSpeakerBits;
}

// The speakers a bus may reach on a 5.1 master, kept in its pan mode word as
// a track's are; a bus that names none takes the same default.
uint32_t BusSpeakerMask(const QzMixerPan& pan) {
  const uint32_t mask = uint32_t(pan.mode) & kSpeakerBits;
  return mask ? mask : uint32_t(g_appPrefs.busSurroundMask) & kSpeakerBits;
}

MixerChannel* FindBusChannel(const QZPROJECT* project, int32_t number) {
  const QZAUDIOPROPS* props = project->audioProps;
  if (!props || !props->channels) return nullptr;
  for (int32_t i = 0; i < props->channels->count; ++i) {
    MixerChannel* channel = *QzList_Item<MixerChannel*>(props->channels, i);
    if (channel && channel->GetKind() == kMixerBus && channel->GetIndex() == number) return channel;
  }
  return nullptr;
}

int32_t BusCount(const QZPROJECT* project) {
  return project->audioProps ? std::clamp(project->audioProps->busCount, 0, kMaxBuses) : 0;
}

// The envelope of the key in the bus row's list, unless there is none or the
// automation keeps the engines off it (while it is written).
Envelope* PlayedEnvelope(const STrackViewBusContext* row, int32_t key) {
  Envelope* e = row ? EnvelopeList_Find(&row->envelopes, key) : nullptr;
  return e && !(e->flags & kEnvelopeInactive) ? e : nullptr;
}

constexpr int32_t kSendEnvelopeKeyBase = 2;  // the send towards bus n has key n + 2

// A bus's own pan law, kept with its pan; a number outside the table is the first law.
int32_t BusPanLaw(const MixerChannel* channel) {
  const int32_t law = channel->Controls().panType;
  return law >= 0 && law < PANLAW_COUNT ? law : PANLAW_ADD_CHANNELS;
}

// What the automation value of a bus's send parameter multiplies its level
// by while the send has no playing envelope: the value, where the bus's
// automation keeps that parameter, else 1.
float BusSendFactor(const STrackViewBusContext* row, int32_t type, int32_t index) {
  CAutomationInterface* automation = row ? row->automation : nullptr;
  if (!automation || index >= automation->GetParamCount(type)) return 1.0f;
  return automation->GetAutomationValue(type, index);
}

// A bus's send towards plan bus `bus`: its level envelope by `key`, else its
// level times its automation value; false when that is 0. It taps the bus
// before or after its fader as the send is placed.
bool BusSendOf(const STrackViewBusContext* row, const QzMixerSend& send, float pan, int32_t bus, int32_t key,
               int32_t type, int32_t index, MixPlanSend* out) {
  *out = {bus, float(send.level), pan};
  out->preFader = send.preVolume != FALSE;
  out->levelEnvelope = PlayedEnvelope(row, key);
  if (!out->levelEnvelope) out->gain *= BusSendFactor(row, type, index);
  return out->gain > 0.0f;
}

// A bus row's automated volume, pans and mute without a playing envelope
// shape the bus by the values they were set to: the volume multiplies every
// speaker's gain, the pan and front/back add to the bus's own, the centre
// multiplies its centre, a non-zero mute mutes it.
void ApplyBusAutomationValues(CAutomationInterface* automation, MixPlanBus* bus) {
  if (!automation) return;
  // A parameter the interface does not keep leaves the bus as it is.
  auto valueOr = [automation](int32_t type, float neutral) {
    return automation->GetParamCount(type) > 0 ? automation->GetAutomationValue(type, 0) : neutral;
  };
  if (!bus->volumeEnvelope) {
    const float volume = valueOr(kParamVolume, 1.0f);
    for (float* gain : {&bus->volume, &bus->rightVolume, &bus->centreVolume, &bus->lfeVolume, &bus->rearLeftVolume,
                        &bus->rearRightVolume})
      *gain *= volume;
  }
  if (!bus->panEnvelope) bus->pan = std::clamp(bus->pan + valueOr(kParamPan, 0.0f), -1.0f, 1.0f);
  if (!bus->frontBackEnvelope)
    bus->panY = std::clamp(bus->panY + valueOr(kParamSurroundFrontBack, 0.0f), -1.0f, 1.0f);
  if (!bus->centreEnvelope)
    bus->centre = std::clamp(bus->centre * valueOr(kParamSurroundCenter, 1.0f), 0.0f, kSurroundCentreMax);
  if (!bus->muteEnvelope && valueOr(kParamMute, 0.0f) != 0.0f) bus->mute = true;
}

// The strip channels of the per-speaker gains: front left and right, centre,
// LFE, rear left and rear right.
enum : int32_t { kLevelFrontLeft, kLevelFrontRight, kLevelCentre, kLevelLfe, kLevelRearLeft, kLevelRearRight };

// A bus channel's fader, pan, mute, envelopes, effect chain, routing and
// sends (towards buses and, from plan bus `fxSendBase` on, the `fxSends` FX
// sends).
MixPlanBus BusOf(QZPROJECT* project, MixerChannel* channel, int32_t buses, int32_t fxSendBase, int32_t fxSends) {
  MixPlanBus bus = MixPlanBus_Default();
  bus.volume = float(channel->GetLevel(kLevelFrontLeft));
  bus.rightVolume = float(channel->GetLevel(kLevelFrontRight));
  bus.centreVolume = float(channel->GetLevel(kLevelCentre));
  bus.lfeVolume = float(channel->GetLevel(kLevelLfe));
  bus.rearLeftVolume = float(channel->GetLevel(kLevelRearLeft));
  bus.rearRightVolume = float(channel->GetLevel(kLevelRearRight));
  const QzMixerPan pan = channel->GetPan();
  bus.pan = std::clamp(pan.x, -1.0f, 1.0f);
  bus.panLaw = BusPanLaw(channel);
  bus.panY = std::clamp(pan.y, -1.0f, 1.0f);
  bus.centre = std::clamp(pan.center, 0.0f, kSurroundCentreMax);
  bus.speakerMask = BusSpeakerMask(pan);
  bus.mute = channel->GetMute() != FALSE;
  bus.active = channel->IsActive() != FALSE;
  const ChannelComponentFindArgs find = {project, channel, kContextBusTrack, FALSE};
  auto* row = static_cast<STrackViewBusContext*>(Channel_FindComponent(&find));
  bus.volumeEnvelope = PlayedEnvelope(row, kEnvVolume);
  bus.panEnvelope = PlayedEnvelope(row, kEnvPan);
  bus.frontBackEnvelope = PlayedEnvelope(row, kEnvSurroundFrontBack);
  bus.smoothnessEnvelope = PlayedEnvelope(row, kEnvSurroundSmoothness);
  bus.centreEnvelope = PlayedEnvelope(row, kEnvSurroundCenter);
  bus.muteEnvelope = PlayedEnvelope(row, kEnvMute);
  ApplyBusAutomationValues(row ? row->automation : nullptr, &bus);
  if (auto* chain = static_cast<CQzAudioGraph*>(channel->GetFxChain())) {
    bus.fxGraph = chain;
    chain->AddRef();  // released with the plan
    bus.fxOwner = channel;
    bus.fxEnvelopes = row ? &row->envelopes : nullptr;
    bus.fxPostVolume = Bus_IsFxChainPostVolume(channel) != FALSE;
  }
  if (channel->GetKind() == kMixerFxSend) {
    bus.inputLeft = float(channel->GetInputLevel(0));
    bus.inputRight = float(channel->GetInputLevel(1));
    // An FX send's output is a plain bus number: 0 the master, n bus n.
    const int32_t word = Project_GetFxSendOutput(project, channel->GetIndex());
    if (word >= 1 && word <= buses) bus.output = word - 1;
    return bus;
  }
  if (channel->GetKind() != kMixerBus) return bus;
  bus.hardware = Project_BusHasOutputAssignment(project, channel) != FALSE;
  const uint32_t word = uint32_t(Project_GetBusOutputAssignment(project, channel));
  const MixerChannel* master = Project_GetMasterBus(project);
  if (!bus.hardware && (word & kMixerRouteToBus)) {
    const int32_t id = int32_t(word & ~kMixerRouteToBus);
    if (id >= 1 && id <= buses && id != channel->GetIndex() && !(master && id == master->GetIndex()))
      bus.output = id - 1;
  }
  for (int32_t n = 1; n <= buses; ++n) {
    QzMixerSend send = {};
    if (n == channel->GetIndex() || !channel->GetSend(kMixerBus, n, &send) || !(send.level > 0.0)) continue;
    MixPlanSend s;
    if (BusSendOf(row, send, bus.pan, n - 1, n + kSendEnvelopeKeyBase, kParamBusSendLevel, n - 1, &s))
      bus.sends.push_back(s);
  }
  for (int32_t j = 0; j < fxSends; ++j) {
    const MixerChannel* target = Project_GetFxSendBus(project, j);
    QzMixerSend send = {};
    if (!target || !channel->GetSend(kMixerFxSend, target->GetIndex(), &send) || !(send.level > 0.0)) continue;
    MixPlanSend s;
    if (BusSendOf(row, send, bus.pan, fxSendBase + j, j + kFxSendEnvelopeKeyBase, kParamFxSendLevel, j, &s))
      bus.sends.push_back(s);
  }
  return bus;
}

// The track's envelope of the key, unless it has none or it is bypassed.
Envelope* ActiveEnvelope(const QZTRACK* track, int32_t key) {
  Envelope* e = EnvelopeList_Find(&track->envelopes, key);
  return e && !(e->flags & kEnvelopeInactive) ? e : nullptr;
}

// The automation value of a track's parameter, which stands in for its
// envelope while that is missing or bypassed: the value the parameter was set
// to (1 for levels, 0 for pans and the mute after a reset). A track without
// an automation interface takes `neutral`.
float AutomationValue(const QZTRACK* track, int32_t type, int32_t index, float neutral) {
  return track->automation ? track->automation->GetAutomationValue(type, index) : neutral;
}

// A track's send entry towards plan bus `bus` (its level envelope by `key`,
// else the automation value of `param` at `index` times its level), or false
// when it is off or at level 0.
bool TrackSendOf(const QZTRACK* track, const QZSENDENTRY& entry, int32_t bus, int32_t key, int32_t param,
                 int32_t index, MixPlanSend* out) {
  if (!(entry.value > 0.0f)) return false;
  *out = {bus, entry.value, 0.0f};
  out->levelEnvelope = ActiveEnvelope(track, key);
  if (!out->levelEnvelope) out->gain *= AutomationValue(track, param, index, 1.0f);
  if (!(out->gain > 0.0f)) return false;
  out->preFader = !(entry.flags & kSendPostFader);
  out->followsPan = (entry.flags & kSendFollowsPan) != 0;
  return true;
}

int32_t FxSendCount(const QZPROJECT* project) {
  return project->audioProps ? std::clamp(project->audioProps->fxSendCount, 0, kMaxFxSends) : 0;
}

// The event's active take as a plan event with its chain state; false when it
// has no audio stream.
bool EventOf(const QZEVENT* event, uint32_t rate, uint32_t resampleQuality, MixPlanEvent* out) {
  EventChainState chain;
  IQzReadAudioStream* audio = nullptr;
  int64_t mediaStart = 0;
  if (FAILED(EventChain_FromEvent(event, resampleQuality, &chain, &audio, &mediaStart))) return false;
  *out = MixPlanEvent_Make(audio, ProjectMixPlan_Frames(event->start, rate),
                           ProjectMixPlan_Frames(event->length, rate));
  out->mediaOffset = mediaStart;
  out->chain = chain;
  // A normalized event plays at its normalize gain too, as the playback segments play it.
  const float gain = (event->flags & QZEVENT_F_NORMALIZE) ? event->fade.gain * event->fade.normalizeGain : event->fade.gain;
  out->gain = (chain.flags & EVENTCHAIN_F_PHASE_INVERT) ? -gain : gain;
  out->fadeIn = std::min(out->length, ProjectMixPlan_Frames(event->fade.fadeIn, rate));
  out->fadeOut = std::min(out->length, ProjectMixPlan_Frames(event->fade.fadeOut, rate));
  out->fadeInCurve = event->fade.curves[0];
  out->fadeOutCurve = event->fade.curves[1];
  out->muted = (event->flags & QZEVENT_F_MUTE) != 0;
  return true;
}

}  // namespace

int64_t ProjectMixPlan_Frames(int64_t time, uint32_t rate) {
  const double frames = double(time) * rate / kTicksPerSecond;
  return int64_t(frames < 0 ? frames - 0.5 : frames + 0.5);
}

void ProjectMixPlan::Clear() {
  for (MixPlanTrack& t : plan_.tracks) {
    for (MixPlanEvent& e : t.events) {
      if (e.stream) e.stream->Release();
      EventChainState_Free(&e.chain);
    }
    if (t.fxGraph) t.fxGraph->Release();
  }
  for (MixPlanBus& b : plan_.buses)
    if (b.fxGraph) b.fxGraph->Release();
  if (plan_.master.fxGraph) plan_.master.fxGraph->Release();
  plan_ = {};
}

HRESULT ProjectMixPlan::Build(QZPROJECT* project, uint32_t rate, bool live, MixPlanEvents events) {
  Clear();
  live_ = live;
  if (!project) return E_POINTER;
  if (rate == 0) return E_INVALIDARG;
  ProjectLockGuard lock(project, QZLOCK_READ);
  plan_.format = MixPlan_Format(rate);
  plan_.live = live;
  // A play that records (not a monitoring-only run): monitor mode 2 hears its inputs.
  const uint32_t status = live ? Transport_GetStatus() : 0;
  plan_.recording = (status & QZTS_RECORD) && !(status & QZTS_MONITOR_ONLY);
  const int32_t buses = BusCount(project);
  // FX sends follow the buses; each plays into the master or the bus its output names.
  plan_.fxSendBase = buses;
  const int32_t fxSends = FxSendCount(project);
  for (int32_t n = 1; n <= buses; ++n) {
    MixerChannel* channel = FindBusChannel(project, n);
    plan_.buses.push_back(channel ? BusOf(project, channel, buses, buses, fxSends) : MixPlanBus_Default());
  }
  for (int32_t j = 0; j < fxSends; ++j) {
    MixerChannel* channel = Project_GetFxSendBus(project, j);
    plan_.buses.push_back(channel ? BusOf(project, channel, buses, buses, fxSends) : MixPlanBus_Default());
  }
  if (MixerChannel* master = Project_GetMasterBus(project))
    plan_.master = BusOf(project, master, buses, buses, fxSends);
  plan_.master.hardware = true;
  // Routing the model let through that loops is played without the looping
  // links rather than refused.
  if (MixPlan_BusOrder(plan_).size() != plan_.buses.size())
    for (MixPlanBus& b : plan_.buses) b.output = MIXPLAN_MASTER, b.sends.clear();
  plan_.preFaderSendsListenToMute = g_enginePrefs.preFaderSendsListenToMute != 0;
  // The host's cursor-time mode mixes every track at the host's cursor time.
  if (const CQZAudio5Engine* engine = AudioEngine_Current())
    if (CQZTavroInterface* host = engine->GetHost(); host && host->IsCursorTimeMode())
      plan_.cursorFrame = std::max<int64_t>(0, ProjectMixPlan_Frames(host->GetCursorTime(), rate));
  plan_.postFaderSendsSkipPan = g_enginePrefs.legacyTrackSendGain != 0;
  plan_.surround = project->audioProps && project->audioProps->masterBusMode == kMasterModeSurround;
  if (plan_.surround && project->outputFilterSettings[0]) {
    plan_.lfeCutoff = std::clamp(project->outputFilterSettings[1], kLfeCutoffMin, kLfeCutoffMax);
    plan_.lfeQuality = std::clamp(project->outputFilterSettings[2], 0, kLfeQualityMax);
  }
  if (live_ && g_enginePrefs.dimMixerOutput)
    plan_.dimGain = float(std::pow(10.0, -double(g_enginePrefs.dimAttenuation) / 20.0));
  // Playback resamples at the project's quality; a render at the best, whose
  // passband reaches 20 kHz at 44.1 kHz, whatever the project plays at.
  const uint32_t resampleQuality =
      live_ ? uint32_t(std::clamp<int32_t>(project->audioEngineSetting, 0, RESAMPLE_BEST)) : RESAMPLE_BEST;
  const tQZLIST* list = Project_GetTrackList(project);
  for (int32_t i = 0; list && i < list->count; ++i) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(list, i);
    if (!track || track->type != QZTRACK_AUDIO) continue;
    MixPlanTrack t = MixPlanTrack_Default();
    t.owner = const_cast<QZTRACK*>(track);
    t.volumeEnvelope = ActiveEnvelope(track, kEnvVolume);
    t.panEnvelope = ActiveEnvelope(track, kEnvPan);
    t.frontBackEnvelope = ActiveEnvelope(track, kEnvSurroundFrontBack);
    t.smoothnessEnvelope = ActiveEnvelope(track, kEnvSurroundSmoothness);
    t.centreEnvelope = ActiveEnvelope(track, kEnvSurroundCenter);
    t.muteEnvelope = ActiveEnvelope(track, kEnvMute);
    // The fader and pan controls are the track's own values; an automated
    // parameter without its envelope adds its value (pans) or multiplies it
    // (levels) in.
    t.volume = track->audio.volume;
    if (!t.volumeEnvelope) t.volume *= AutomationValue(track, kParamVolume, 0, 1.0f);
    float pan = track->audio.params[0], panY = track->audio.params[1];
    t.centre = track->audio.params[2];
    if (!t.panEnvelope) pan += AutomationValue(track, kParamPan, 0, 0.0f);
    if (!t.frontBackEnvelope) panY += AutomationValue(track, kParamSurroundFrontBack, 0, 0.0f);
    if (!t.centreEnvelope) t.centre *= AutomationValue(track, kParamSurroundCenter, 0, 1.0f);
    t.pan = std::clamp(pan, -1.0f, 1.0f);
    t.panY = std::clamp(panY, -1.0f, 1.0f);
    t.panLaw = TrackPanLaw(track);
    t.speakerMask = TrackSpeakerMask(track);
    t.mute = (track->flags & QZTRACK_F_MUTE) != 0 ||
             (!t.muteEnvelope && AutomationValue(track, kParamMute, 0, 0.0f) != 0.0f);
    t.solo = (track->flags & QZTRACK_F_SOLO) != 0;
    const uint32_t monitorWord = track->audio.monitorPhase;
    // A render to a file runs ahead of the devices' clock: what its tracks
    // would read of their inputs is whatever the monitoring left in their
    // rings at that moment, so it hears none.
    t.monitor.active = live_ && g_appPrefs.enableRecordInputMonitoring != 0 && (monitorWord & kMonitorInputOn) &&
                       (track->flags & QZTRACK_F_ARMED);
    t.monitor.inputDevice = Track_GetRecordDevice(track);
    t.monitor.inputKind = Track_GetRecordInputKind(track);
    t.monitor.recordChannelMode = track->audio.recordChannelMode;
    t.monitor.mode = int32_t((monitorWord >> kMonitorModeShift) & kMonitorModeMask);
    t.monitor.phaseInvert = (monitorWord & kPhaseInvert) != 0;
    const int32_t output = track->audio.outputSelection;
    t.output = output >= 1 && output <= buses ? output - 1 : MIXPLAN_MASTER;
    MixPlanSend send;
    for (int32_t n = 1; n <= buses; ++n) {
      if (!TrackSendOf(track, track->audio.busSends[n - 1], n - 1, n + kSendEnvelopeKeyBase, kParamBusSendLevel,
                       n - 1, &send)) continue;
      if (n - 1 == t.output) t.outputSend = send;  // shapes the output, not a second path
      else t.sends.push_back(send);
    }
    for (int32_t j = 0; j < fxSends; ++j)
      if (TrackSendOf(track, track->audio.fxSends[j], buses + j, kFxSendEnvelopeKeyBase + j, kParamFxSendLevel, j,
                      &send))
        t.sends.push_back(send);
    if (Track_HasAudioFx(track)) {
      // Referenced by the plan until it is cleared.
      t.fxGraph = Track_GetAudioFxChain(const_cast<QZTRACK*>(track));
      t.fxOwner = const_cast<QZTRACK*>(track);
      t.fxEnvelopes = const_cast<EnvelopeList*>(&track->envelopes);
    }
    for (int32_t e = 0; events == MixPlanEvents::kIncluded && track->events && e < track->events->count; ++e) {
      const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, e);
      MixPlanEvent pe;
      if (event && EventOf(event, rate, resampleQuality, &pe)) t.events.push_back(pe);
    }
    plan_.tracks.push_back(std::move(t));
  }
  return S_OK;
}
