/*
 * Renders a track chunk by chunk: it clears the output, adds the events that overlap the chunk,
 * then the live input if it is heard, and last runs the effects over the sum. Every event has a
 * slot for its converter chain and one for the position that chain should be pulled from next, and
 * the two must stay in step. A chunk that starts elsewhere makes the chain start afresh.
 */
#include "audio/engine/trackrender.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "audio/engine/gainramp.h"
#include "audio/engine/recordmonitor.h"
#include "audio/engine/resampleworker.h"

namespace {

constexpr int32_t kStereo = 2;
constexpr int32_t kLinearCurve = 1;

// The fade-in record: 0 up to the gain over the fade, the gain after it.
EventGainRecord FadeInRecord(const MixPlanEvent& e, int64_t offset) {
  // Without a fade both ends of the ramp are the gain, over a length of 1 so that it is never
  // zero.
  if (e.fadeIn <= 0) return {kLinearCurve, e.gain, e.gain, offset, 1};
  return {e.fadeInCurve, 0.0f, e.gain, offset, int32_t(e.fadeIn)};
}

// The fade-out record: 1 before the fade, down to 0 at the event's end.
EventGainRecord FadeOutRecord(const MixPlanEvent& e, int64_t offset) {
  if (e.fadeOut <= 0) return {kLinearCurve, 1.0f, 1.0f, 0, 1};
  // The position counts from where the fade begins. In an event of 1000 frames with a fade of 200,
  // offset 700 gives -100, still before the fade, and offset 900 gives 100, halfway through it.
  return {e.fadeOutCurve, 1.0f, 0.0f, offset - (e.length - e.fadeOut), int32_t(e.fadeOut)};
}

}  // namespace

// The track and the reader are kept as pointers and not deleted here, so both must outlive the
// renderer. The chain slots match the events by index, so the event list must not change size
// meanwhile.
TrackRenderer::TrackRenderer(const MixPlanTrack* track, DiskReader* reader, const WAVEFORMATEX& format)
    : track_(track), reader_(reader), format_(format),
      fx_(track->fxGraph, track->fxOwner, track->fxEnvelopes, format.nSamplesPerSec) {
  chains_.assign(track->events.size(), nullptr);
  nextPull_.assign(track->events.size(), -1);
}

TrackRenderer::~TrackRenderer() {
  for (ConverterChain* c : chains_) delete c;
  delete monitor_;
}

int32_t TrackRenderer::LiveChains() const {
  return int32_t(std::count_if(chains_.begin(), chains_.end(), [](const ConverterChain* c) { return c != nullptr; }));
}

HRESULT TrackRenderer::RenderChunk(ConverterPool* pool, int64_t position, int32_t frames, float* out,
                                   float* scratch, bool recording) {
  if (!pool || !out || !scratch || frames < 0) return E_INVALIDARG;
  std::memset(out, 0, sizeof(float) * kStereo * size_t(frames));
  const int64_t end = position + frames;
  for (size_t i = 0; i < track_->events.size(); ++i) {
    const MixPlanEvent& e = track_->events[i];
    // The part of the event inside this chunk. For a chunk of 512 frames at 1000 and an event
    // starting at 1200, 312 frames are rendered from 1200, written 200 frames into the output.
    const int64_t from = std::max(position, e.start), to = std::min(end, e.start + e.length);
    if (e.muted || from >= to) {
      // A muted event keeps its chain while the chunk lies inside it. If it is unmuted later, the
      // position check in RenderEvent replaces the outdated chain.
      if (chains_[i] && (end >= e.start + e.length || position < e.start)) {
        delete chains_[i];
        chains_[i] = nullptr;
      }
      continue;
    }
    const HRESULT hr = RenderEvent(i, pool, from, int32_t(to - from), out + kStereo * (from - position), scratch);
    if (FAILED(hr)) return hr;
    if (to == e.start + e.length) {
      delete chains_[i];
      chains_[i] = nullptr;
    }
  }
  const MixPlanMonitor& m = track_->monitor;
  const bool hearInput = m.active && (m.mode == MIXPLAN_MONITOR_ALWAYS ||
                                      (m.mode == MIXPLAN_MONITOR_WHILE_RECORDING && recording));
  if (hearInput) {
    const HRESULT hr = MixMonitorInput(pool, position, frames, out);
    if (FAILED(hr)) return hr;
  }
  // The effects come after the monitored input, so the live signal passes through them too.
  return fx_.Active() ? fx_.Process(out, position, frames) : S_OK;
}

HRESULT TrackRenderer::MixMonitorInput(ConverterPool* pool, int64_t position, int32_t frames, float* out) {
  const MixPlanMonitor& m = track_->monitor;
  if (!monitor_) {
    monitor_ = new (std::nothrow) ConverterChain(reader_);
    if (!monitor_) return E_OUTOFMEMORY;
    ConverterRequest request = RecordMonitor_MakeRequest(m.inputDevice, m.inputKind, m.recordChannelMode,
                                                         format_.nSamplesPerSec, RESAMPLE_GOOD);
    // Without a registered input the chain plays silence; that is no render failure.
    const HRESULT hr = monitor_->Build(&request);
    // On E_INVALIDARG the chain is kept, so it is not built again for every chunk.
    if (FAILED(hr) && hr != E_INVALIDARG) {
      delete monitor_;
      monitor_ = nullptr;
      return hr;
    }
  }
  const float gain = m.phaseInvert ? -1.0f : 1.0f;
  for (int32_t done = 0; done < frames;) {
    void* data = nullptr;
    int32_t got = 0;
    const HRESULT hr = monitor_->Pull(pool, position + done, 0, frames - done, 0, &data, &got);
    if (FAILED(hr)) return hr;
    if (got <= 0 || !data) break;
    QzAudio_Mix(out + kStereo * done, static_cast<const float*>(data), uint32_t(got), kStereo, gain);
    done += got;
  }
  return S_OK;
}

HRESULT TrackRenderer::RenderEvent(size_t index, ConverterPool* pool, int64_t from, int32_t frames, float* out,
                                   float* scratch) {
  const MixPlanEvent& e = track_->events[index];
  const int64_t offset = from - e.start;
  ConverterChain*& chain = chains_[index];
  // A chain can only continue. After 512 frames from offset 0 the next pull must be at 512; any
  // other offset discards the chain.
  if (chain && nextPull_[index] != offset) {
    delete chain;
    chain = nullptr;
  }
  if (!chain) {
    chain = new (std::nothrow) ConverterChain(reader_);
    if (!chain) return E_OUTOFMEMORY;
    ConverterRequest request = ConverterRequest_Make(e.stream, &format_);
    // The media offset goes into the request, so pulls count frames from the event's start.
    request.mediaStart = e.mediaOffset;
    request.diskUseBits = 1;
    const HRESULT hr = chain->Build(&request);
    if (FAILED(hr)) {
      delete chain;
      chain = nullptr;
      return hr;
    }
  }
  for (int32_t done = 0; done < frames;) {
    void* data = nullptr;
    int32_t got = 0;
    // A pull may return less than asked, hence the loop. Unlike the monitor's pull, this one
    // passes the flag to wait for the disk.
    const HRESULT hr = chain->Pull(pool, offset + done, 0, frames - done, CONVERTER_FLAG_WAITDISK, &data, &got);
    if (FAILED(hr)) return hr;
    if (got <= 0 || !data) break;  // past the media's end: silence
    const float* samples = static_cast<const float*>(data);
    const EventGainRecord in = FadeInRecord(e, offset + done), outFade = FadeOutRecord(e, offset + done);
    // Fade-in and gain go into scratch first, and the second pass adds the result to the output.
    // Where the fades overlap they multiply.
    GainRamp_MixHeld(&in, samples, scratch, uint32_t(got), false);
    GainRamp_MixHeld(&outFade, scratch, out + kStereo * done, uint32_t(got), true);
    done += got;
  }
  // Advanced by the full length even when the media ran out, so a silent tail does not force a
  // rebuild on the next chunk.
  nextPull_[index] = offset + frames;
  return S_OK;
}
