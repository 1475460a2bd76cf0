#include "audio/engine/monitorrun.h"

#include <algorithm>
#include <new>

#include "audio/engine/enginemixdown.h"
#include "audio/engine/signal/inputmeters.h"
#include "audio/engine/mixing/mixmeters.h"
#include "audio/engine/graph/recordmonitor.h"
#include "audio/engine/graph/trackgraph.h"
#include "audio/engine/mixing/trackmix.h"
#include "model/core/track.h"

namespace {

constexpr int32_t kMonitorRunStereo = 2;
constexpr int32_t kStereoPairs = 1;
constexpr size_t kChunkSamples = size_t(BUSSTAGE_CHUNK) * kMonitorRunStereo;

bool SameSend(const MixPlanSend& a, const MixPlanSend& b) {
  return a.bus == b.bus && a.gain == b.gain && a.pan == b.pan && a.levelEnvelope == b.levelEnvelope &&
         a.unpanned == b.unpanned && a.preFader == b.preFader && a.followsPan == b.followsPan;
}

bool SameMonitor(const MixPlanMonitor& a, const MixPlanMonitor& b) {
  return a.active == b.active && a.inputDevice == b.inputDevice && a.inputKind == b.inputKind &&
         a.recordChannelMode == b.recordChannelMode && a.mode == b.mode && a.phaseInvert == b.phaseInvert;
}

bool SameSends(const std::vector<MixPlanSend>& a, const std::vector<MixPlanSend>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), &SameSend);
}

// Everything of a monitored track that its monitoring mix reads.
bool SameMonitoredTrack(const MixPlanTrack& a, const MixPlanTrack& b) {
  return a.owner == b.owner && a.volume == b.volume && a.pan == b.pan && a.panLaw == b.panLaw && a.mute == b.mute &&
         a.solo == b.solo && a.volumeEnvelope == b.volumeEnvelope && a.panEnvelope == b.panEnvelope &&
         a.muteEnvelope == b.muteEnvelope && a.output == b.output && SameSend(a.outputSend, b.outputSend) &&
         SameSends(a.sends, b.sends) && a.panY == b.panY && a.centre == b.centre && a.speakerMask == b.speakerMask &&
         a.frontBackEnvelope == b.frontBackEnvelope && a.smoothnessEnvelope == b.smoothnessEnvelope &&
         a.centreEnvelope == b.centreEnvelope && SameMonitor(a.monitor, b.monitor) && a.fxGraph == b.fxGraph &&
         a.fxOwner == b.fxOwner && a.fxEnvelopes == b.fxEnvelopes;
}

// Everything of a bus (or the master) that the mix reads.
bool SameBus(const MixPlanBus& a, const MixPlanBus& b) {
  return a.volume == b.volume && a.rightVolume == b.rightVolume && a.centreVolume == b.centreVolume &&
         a.lfeVolume == b.lfeVolume && a.rearLeftVolume == b.rearLeftVolume &&
         a.rearRightVolume == b.rearRightVolume && a.pan == b.pan && a.panLaw == b.panLaw && a.mute == b.mute &&
         a.active == b.active && a.inputLeft == b.inputLeft && a.inputRight == b.inputRight &&
         a.hardware == b.hardware && a.output == b.output && a.panY == b.panY &&
         a.centre == b.centre && a.speakerMask == b.speakerMask && a.volumeEnvelope == b.volumeEnvelope &&
         a.panEnvelope == b.panEnvelope && a.frontBackEnvelope == b.frontBackEnvelope &&
         a.smoothnessEnvelope == b.smoothnessEnvelope && a.centreEnvelope == b.centreEnvelope &&
         a.muteEnvelope == b.muteEnvelope && SameSends(a.sends, b.sends) && a.fxGraph == b.fxGraph &&
         a.fxPostVolume == b.fxPostVolume && a.fxOwner == b.fxOwner && a.fxEnvelopes == b.fxEnvelopes;
}

// The buses, the master and the mix-wide switches.
bool SameBuses(const MixPlan& a, const MixPlan& b) {
  return a.format.nSamplesPerSec == b.format.nSamplesPerSec && a.fxSendBase == b.fxSendBase &&
         a.dimGain == b.dimGain && a.surround == b.surround && a.lfeCutoff == b.lfeCutoff &&
         a.lfeQuality == b.lfeQuality && a.preFaderSendsListenToMute == b.preFaderSendsListenToMute &&
         a.postFaderSendsSkipPan == b.postFaderSendsSkipPan && SameBus(a.master, b.master) &&
         std::equal(a.buses.begin(), a.buses.end(), b.buses.begin(), b.buses.end(), &SameBus);
}

bool SendsReadEnvelopes(const std::vector<MixPlanSend>& sends) {
  return std::any_of(sends.begin(), sends.end(), [](const MixPlanSend& s) { return s.levelEnvelope != nullptr; });
}

bool BusReadsEnvelopes(const MixPlanBus& b) {
  return b.volumeEnvelope || b.panEnvelope || b.frontBackEnvelope || b.smoothnessEnvelope || b.centreEnvelope ||
         b.muteEnvelope || SendsReadEnvelopes(b.sends);
}

bool Armed(const MixPlanTrack& t) { return t.owner && (t.owner->flags & QZTRACK_F_ARMED) != 0; }

}  // namespace

MonitorRun::~MonitorRun() {
  if (pool_) StreamWorkerPool_EndMonitoring(pool_);
  renderers_.clear();  // their chains give their blocks back to the reader
  StreamWorkerPool_Destroy(&pool_);
  plan_.Clear();
}

HRESULT MonitorRun::Plan(QZPROJECT* project, int64_t cursor) {
  if (!project) return E_POINTER;
  const HRESULT hr = plan_.Build(project, EngineMixdown_ProjectRate(project), true, MixPlanEvents::kLeftOut);
  if (FAILED(hr)) return hr;
  project_ = project;
  cursor_ = cursor;
  try {
    for (const MixPlanTrack& t : plan_.Plan().tracks) anySolo_ = anySolo_ || t.solo;
    for (const MixPlanTrack& t : plan_.Plan().tracks) {
      // Every armed track's input is read for its input meter; the monitored ones are heard too.
      const int32_t device = t.monitor.inputDevice;
      if (Armed(t) && device >= 0 && !Reads(device) && devices_.size() < QZTRANSPORT_MONITOR_INPUTS)
        devices_.push_back(device);
      if (!t.monitor.active) continue;
      tracks_.push_back(&t);
      hearing_.emplace_back();
      const HRESULT heard = TrackShares_Hearing(plan_.Plan(), t, anySolo_, &hearing_.back());
      if (FAILED(heard)) return heard;
      const InputKey key(device, t.monitor.inputKind);
      if (std::find(inputs_.begin(), inputs_.end(), key) == inputs_.end()) inputs_.push_back(key);
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

bool MonitorRun::Differs(const MonitorRun* other) const {
  if (!other || other->project_ != project_ || other->anySolo_ != anySolo_ || other->devices_ != devices_ ||
      other->inputs_ != inputs_ || other->tracks_.size() != tracks_.size())
    return true;
  if (!SameBuses(other->plan_.Plan(), plan_.Plan())) return true;
  for (size_t i = 0; i < tracks_.size(); ++i)
    if (!SameMonitoredTrack(*tracks_[i], *other->tracks_[i])) return true;
  return cursor_ != other->cursor_ && (ReadsEnvelopes() || other->ReadsEnvelopes());
}

HRESULT MonitorRun::Prepare(DiskReader* reader) {
  HRESULT hr = StreamWorkerPool_Create(1, &pool_);
  if (FAILED(hr)) return hr;
  const MixPlan& plan = plan_.Plan();
  hr = MixPlan_Validate(plan);
  if (SUCCEEDED(hr)) hr = buses_.Init(&plan);
  if (FAILED(hr)) return hr;
  size_t sends = 0;
  try {
    for (const MixPlanTrack* t : tracks_) {
      auto renderer = std::unique_ptr<TrackRenderer>(new TrackRenderer(t, reader, plan.format));
      renderers_.push_back(std::move(renderer));
      sends = std::max(sends, t->sends.size());
      // A track that follows a surround pan path follows it with its own path object.
      std::unique_ptr<CQzXSpline> path;
      if (plan.surround && TrackMix_SurroundPanOf(t->panEnvelope, t->frontBackEnvelope, t->centreEnvelope) ==
                               TrackMixSurroundPan::kPath) {
        path = std::make_unique<CQzXSpline>();
        TrackMix_PrimePath(path.get(), t->panEnvelope, t->frontBackEnvelope, t->smoothnessEnvelope,
                           t->centreEnvelope);
      }
      paths_.push_back(std::move(path));
    }
    track_.assign(kChunkSamples, 0.0f);
    share_.assign(kChunkSamples * size_t(buses_.MasterPairs()), 0.0f);
    scratch_.assign(kChunkSamples, 0.0f);
    out_.assign(kChunkSamples, 0.0f);
    sends_.assign(sends, std::vector<float>(kChunkSamples));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return StreamWorkerPool_StartMonitoring(pool_, cursor_);
}

void MonitorRun::MixBlock(float* buffer, uint32_t frames, int64_t sample, const QzTransportMonitorInput* inputs,
                          uint32_t inputCount) {
  // A block that does not follow the last (the timeline ran in between, or
  // this run just took over): the monitor buffers start again at the input
  // that comes now.
  if (sample != next_) RecordMonitor_ResetAll();
  next_ = Feed(frames, inputs, inputCount, true, sample) ? sample + frames : -1;
  playNext_ = -1;  // a play after this starts the buffers again
  // A block longer than the stage's chunk is mixed in pieces.
  for (uint32_t done = 0; done < frames;) {
    const uint32_t n = std::min<uint32_t>(frames - done, uint32_t(BUSSTAGE_CHUNK));
    MixPiece(buffer + size_t(kMonitorRunStereo) * done, n, sample + done);
    done += n;
  }
}

void MonitorRun::FeedPlayBlock(uint32_t frames, int64_t stream, const QzTransportMonitorInput* inputs,
                               uint32_t inputCount) {
  if (stream != playNext_) RecordMonitor_ResetAll();
  playNext_ = Feed(frames, inputs, inputCount, false, 0) ? stream + frames : -1;
  next_ = -1;  // monitoring after the play starts the buffers again
}

bool MonitorRun::Feed(uint32_t frames, const QzTransportMonitorInput* inputs, uint32_t inputCount, bool meter,
                      int64_t sample) {
  // The block that meets a hand-over may have read the devices of the run
  // before: a device of this run it did not read has its ring empty now, and
  // its chain would line up one block late. The next block starts the buffers
  // again, with every device of this run read.
  bool all = true;
  for (const int32_t device : devices_) {
    const bool read = inputs && std::any_of(inputs, inputs + inputCount,
                                            [device](const QzTransportMonitorInput& in) { return in.device == device; });
    if (!read) all = false;
  }
  for (uint32_t i = 0; inputs && i < inputCount; ++i) {
    const QzTransportMonitorInput& in = inputs[i];
    if (!in.format || !in.data) continue;  // a device that cannot be read: its tracks stay silent
    // Only this run's own devices are metered, while the timeline stands.
    if (!Reads(in.device)) continue;
    if (meter) InputMeters_PostBlock(in.device, in.format, in.data, frames, sample);
    for (const InputKey& key : inputs_)
      if (key.first == in.device) RecordMonitor_FeedInput(key.first, key.second, in.data, frames);
  }
  return all;
}

void MonitorRun::MixPiece(float* buffer, uint32_t frames, int64_t sample) {
  const MixPlan& plan = plan_.Plan();
  const uint32_t rate = plan.format.nSamplesPerSec;
  buses_.ClearFeeds(0, kChunkSamples);
  for (size_t i = 0; i < renderers_.size(); ++i) {
    const MixPlanTrack& t = *tracks_[i];
    MeterRing* ring = MixMeters_TrackRing(t.owner);
    const int32_t pairs = t.output == MIXPLAN_MASTER ? buses_.MasterPairs() : kStereoPairs;
    // A held track is left alone, and silent; a track that cannot be heard now stays silent.
    TrackIdleGuard idle(t.owner);
    const bool held = t.owner && TrackHold_IsHeld(t.owner);
    if (held || StreamWorkerPool_PullMonitorTrack(pool_, renderers_[i].get(), sample, int32_t(frames),
                                                  track_.data()) != S_OK) {
      if (ring) ring->PostChunk(sample, nullptr, int32_t(frames), pairs, kChunkSamples, rate);
      continue;
    }
    // Its shares of its output and its sends, as playback mixes them, at where the transport stands.
    std::fill(share_.begin(), share_.end(), 0.0f);
    for (size_t s = 0; s < t.sends.size(); ++s) std::fill(sends_[s].begin(), sends_[s].end(), 0.0f);
    TrackShares_Mix(plan, t, hearing_[i], track_.data(), cursor_, frames, share_.data(), uint32_t(BUSSTAGE_CHUNK),
                    sends_, scratch_.data(), paths_[i].get(), cursor_);
    buses_.AddTrack(t, share_.data(), sends_, 0, size_t(frames) * kMonitorRunStereo);
    if (ring) ring->PostChunk(sample, share_.data(), int32_t(frames), pairs, kChunkSamples, rate);
  }
  // The buses and the master, which post their meter readings.
  if (FAILED(buses_.Mix(sample, int32_t(frames), cursor_))) return;
  buses_.Read(MIXPLAN_MASTER, 0, out_.data(), int32_t(frames), kMonitorRunStereo);
  for (size_t v = 0; v < size_t(frames) * kMonitorRunStereo; ++v) buffer[v] += out_[v];
}

void MonitorRun::Leave(const MonitorRun* next) {
  for (const std::unique_ptr<TrackRenderer>& renderer : renderers_) renderer->StopFx();
  buses_.StopFx();
  for (const MixPlanTrack* t : tracks_)
    if (!next || !next->Monitors(t->owner)) MixMeters_ClearTrack(t->owner);
  for (int32_t bus = 0; bus < int32_t(plan_.Plan().buses.size()); ++bus)
    if (!next || !next->Meters(bus))
      for (MeterRing* ring : {MixMeters_BusRing(bus), MixMeters_BusInputRing(bus)})
        if (ring) ring->Clear();
  for (int32_t device : devices_)
    if (!next || !next->Reads(device)) InputMeters_Clear(device);
}

bool MonitorRun::Monitors(const QZTRACK* track) const {
  return std::any_of(tracks_.begin(), tracks_.end(), [&](const MixPlanTrack* t) { return t->owner == track; });
}

// Whether the run posts readings of plan bus `bus` (an active bus of its plan).
bool MonitorRun::Meters(int32_t bus) const {
  const std::vector<MixPlanBus>& buses = plan_.Plan().buses;
  return bus >= 0 && size_t(bus) < buses.size() && buses[size_t(bus)].active;
}

bool MonitorRun::Reads(int32_t device) const {
  return std::find(devices_.begin(), devices_.end(), device) != devices_.end();
}

bool MonitorRun::ReadsEnvelopes() const {
  const MixPlan& plan = plan_.Plan();
  const bool tracks = std::any_of(tracks_.begin(), tracks_.end(), [](const MixPlanTrack* t) {
    return t->volumeEnvelope || t->panEnvelope || t->muteEnvelope || t->outputSend.levelEnvelope ||
           t->frontBackEnvelope || t->smoothnessEnvelope || t->centreEnvelope || SendsReadEnvelopes(t->sends);
  });
  return tracks || BusReadsEnvelopes(plan.master) ||
         std::any_of(plan.buses.begin(), plan.buses.end(), &BusReadsEnvelopes);
}
