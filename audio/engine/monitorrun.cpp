#include "audio/engine/monitorrun.h"

#include <algorithm>
#include <new>

#include "audio/engine/enginemixdown.h"
#include "audio/engine/inputmeters.h"
#include "audio/engine/mixmeters.h"
#include "audio/engine/recordmonitor.h"
#include "audio/engine/trackgraph.h"
#include "audio/engine/trackmix.h"
#include "model/core/track.h"

namespace {

constexpr int32_t kStereo = 2;
constexpr int32_t kStereoPairs = 1;

bool SameSend(const MixPlanSend& a, const MixPlanSend& b) {
  return a.bus == b.bus && a.gain == b.gain && a.pan == b.pan && a.levelEnvelope == b.levelEnvelope &&
         a.unpanned == b.unpanned && a.preFader == b.preFader && a.followsPan == b.followsPan;
}

bool SameMonitor(const MixPlanMonitor& a, const MixPlanMonitor& b) {
  return a.active == b.active && a.inputDevice == b.inputDevice && a.inputKind == b.inputKind &&
         a.recordChannelMode == b.recordChannelMode && a.mode == b.mode && a.phaseInvert == b.phaseInvert;
}

// Everything of a monitored track that its monitoring mix reads.
bool SameMonitoredTrack(const MixPlanTrack& a, const MixPlanTrack& b) {
  return a.owner == b.owner && a.volume == b.volume && a.pan == b.pan && a.panLaw == b.panLaw && a.mute == b.mute &&
         a.solo == b.solo && a.volumeEnvelope == b.volumeEnvelope && a.panEnvelope == b.panEnvelope &&
         a.muteEnvelope == b.muteEnvelope && a.output == b.output && SameSend(a.outputSend, b.outputSend) &&
         SameMonitor(a.monitor, b.monitor) && a.fxGraph == b.fxGraph && a.fxOwner == b.fxOwner &&
         a.fxEnvelopes == b.fxEnvelopes;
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
    for (const MixPlanTrack& t : plan_.Plan().tracks) {
      anySolo_ = anySolo_ || t.solo;
      // Every armed track's input is read for its input meter; the monitored ones are heard too.
      const int32_t device = t.monitor.inputDevice;
      if (Armed(t) && device >= 0 && !Reads(device) && devices_.size() < QZTRANSPORT_MONITOR_INPUTS)
        devices_.push_back(device);
      if (!t.monitor.active) continue;
      tracks_.push_back(&t);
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
  if (other->plan_.Plan().format.nSamplesPerSec != plan_.Plan().format.nSamplesPerSec) return true;
  for (size_t i = 0; i < tracks_.size(); ++i)
    if (!SameMonitoredTrack(*tracks_[i], *other->tracks_[i])) return true;
  return cursor_ != other->cursor_ && (ReadsEnvelopes() || other->ReadsEnvelopes());
}

HRESULT MonitorRun::Prepare(DiskReader* reader) {
  HRESULT hr = StreamWorkerPool_Create(1, &pool_);
  if (FAILED(hr)) return hr;
  for (const MixPlanTrack* t : tracks_) {
    auto renderer = std::unique_ptr<TrackRenderer>(new (std::nothrow) TrackRenderer(t, reader, plan_.Plan().format));
    if (!renderer) return E_OUTOFMEMORY;
    try {
      renderers_.push_back(std::move(renderer));
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  if (!EnsureBuffers(QZTRANSPORT_BLOCK)) return E_OUTOFMEMORY;
  return StreamWorkerPool_StartMonitoring(pool_, cursor_);
}

bool MonitorRun::EnsureBuffers(uint32_t frames) {
  const size_t values = size_t(frames) * kStereo;
  if (track_.size() >= values) return true;
  try {
    track_.resize(values);
    share_.resize(values);
    scratch_.resize(values);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void MonitorRun::MixBlock(float* buffer, uint32_t frames, int64_t sample, const QzTransportMonitorInput* inputs,
                          uint32_t inputCount) {
  // A block that does not follow the last (the timeline ran in between, or
  // this run just took over): the monitor buffers start again at the input
  // that comes now.
  if (sample != next_) RecordMonitor_ResetAll();
  next_ = sample + frames;
  for (uint32_t i = 0; inputs && i < inputCount; ++i) {
    const QzTransportMonitorInput& in = inputs[i];
    if (!in.format || !in.data) continue;  // a device that cannot be read: its tracks stay silent
    InputMeters_PostBlock(in.device, in.format, in.data, frames, sample);
    for (const InputKey& key : inputs_)
      if (key.first == in.device) RecordMonitor_WriteInput(key.first, key.second, in.data, frames);
  }
  // The buffers were made for the clock's block; a longer one grows them once.
  if (!EnsureBuffers(frames)) return;
  const WAVEFORMATEX& format = plan_.Plan().format;
  const uint32_t rate = format.nSamplesPerSec;
  const size_t stride = size_t(frames) * kStereo;
  for (size_t i = 0; i < renderers_.size(); ++i) {
    const MixPlanTrack& t = *tracks_[i];
    MeterRing* ring = MixMeters_TrackRing(t.owner);
    // A held track is left alone, and silent; a track that cannot be heard now stays silent.
    TrackIdleGuard idle(t.owner);
    const bool held = t.owner && TrackHold_IsHeld(t.owner);
    if (held || StreamWorkerPool_PullMonitorTrack(pool_, renderers_[i].get(), sample, int32_t(frames),
                                                  track_.data()) != S_OK) {
      if (ring) ring->PostChunk(sample, nullptr, int32_t(frames), kStereoPairs, stride, rate);
      continue;
    }
    std::fill(share_.begin(), share_.begin() + stride, 0.0f);
    TrackMix_MixOutput(t, format, track_.data(), cursor_, frames, share_.data(), scratch_.data(),
                       TrackMix_IsAudible(t, anySolo_), cursor_);
    for (size_t v = 0; v < stride; ++v) buffer[v] += share_[v];
    if (ring) ring->PostChunk(sample, share_.data(), int32_t(frames), kStereoPairs, stride, rate);
  }
  MixMeters_BusRing(MIXPLAN_MASTER)->PostChunk(sample, buffer, int32_t(frames), kStereoPairs, stride, rate);
}

void MonitorRun::Leave(const MonitorRun* next) {
  for (const std::unique_ptr<TrackRenderer>& renderer : renderers_) renderer->StopFx();
  for (const MixPlanTrack* t : tracks_)
    if (!next || !next->Monitors(t->owner)) MixMeters_ClearTrack(t->owner);
  for (int32_t device : devices_)
    if (!next || !next->Reads(device)) InputMeters_Clear(device);
}

bool MonitorRun::Monitors(const QZTRACK* track) const {
  return std::any_of(tracks_.begin(), tracks_.end(), [&](const MixPlanTrack* t) { return t->owner == track; });
}

bool MonitorRun::Reads(int32_t device) const {
  return std::find(devices_.begin(), devices_.end(), device) != devices_.end();
}

bool MonitorRun::ReadsEnvelopes() const {
  return std::any_of(tracks_.begin(), tracks_.end(), [](const MixPlanTrack* t) {
    return t->volumeEnvelope || t->panEnvelope || t->muteEnvelope || t->outputSend.levelEnvelope;
  });
}
