#include "audio/engine/trackrender.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "audio/engine/gainramp.h"

namespace {

constexpr int32_t kStereo = 2;
constexpr int32_t kLinearCurve = 1;

// The fade-in record: 0 up to the gain over the fade, the gain after it.
EventGainRecord FadeInRecord(const MixPlanEvent& e, int64_t offset) {
  if (e.fadeIn <= 0) return {kLinearCurve, e.gain, e.gain, offset, 1};
  return {e.fadeInCurve, 0.0f, e.gain, offset, int32_t(e.fadeIn)};
}

// The fade-out record: 1 before the fade, down to 0 at the event's end.
EventGainRecord FadeOutRecord(const MixPlanEvent& e, int64_t offset) {
  if (e.fadeOut <= 0) return {kLinearCurve, 1.0f, 1.0f, 0, 1};
  return {e.fadeOutCurve, 1.0f, 0.0f, offset - (e.length - e.fadeOut), int32_t(e.fadeOut)};
}

}  // namespace

TrackRenderer::TrackRenderer(const MixPlanTrack* track, DiskReader* reader, const WAVEFORMATEX& format)
    : track_(track), reader_(reader), format_(format) {
  chains_.assign(track->events.size(), nullptr);
  nextPull_.assign(track->events.size(), -1);
}

TrackRenderer::~TrackRenderer() {
  for (ConverterChain* c : chains_) delete c;
}

int32_t TrackRenderer::LiveChains() const {
  return int32_t(std::count_if(chains_.begin(), chains_.end(), [](const ConverterChain* c) { return c != nullptr; }));
}

HRESULT TrackRenderer::RenderChunk(ConverterPool* pool, int64_t position, int32_t frames, float* out,
                                   float* scratch) {
  if (!pool || !out || !scratch || frames < 0) return E_INVALIDARG;
  std::memset(out, 0, sizeof(float) * kStereo * size_t(frames));
  const int64_t end = position + frames;
  for (size_t i = 0; i < track_->events.size(); ++i) {
    const MixPlanEvent& e = track_->events[i];
    const int64_t from = std::max(position, e.start), to = std::min(end, e.start + e.length);
    if (e.muted || from >= to) {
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
  return S_OK;
}

HRESULT TrackRenderer::RenderEvent(size_t index, ConverterPool* pool, int64_t from, int32_t frames, float* out,
                                   float* scratch) {
  const MixPlanEvent& e = track_->events[index];
  const int64_t offset = from - e.start;
  ConverterChain*& chain = chains_[index];
  if (chain && nextPull_[index] != offset) {
    delete chain;
    chain = nullptr;
  }
  if (!chain) {
    chain = new (std::nothrow) ConverterChain(reader_);
    if (!chain) return E_OUTOFMEMORY;
    ConverterRequest request = ConverterRequest_Make(e.stream, &format_);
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
    const HRESULT hr = chain->Pull(pool, offset + done, 0, frames - done, CONVERTER_FLAG_WAITDISK, &data, &got);
    if (FAILED(hr)) return hr;
    if (got <= 0 || !data) break;  // past the media's end: silence
    const float* samples = static_cast<const float*>(data);
    const EventGainRecord in = FadeInRecord(e, offset + done), outFade = FadeOutRecord(e, offset + done);
    GainRamp_MixHeld(&in, samples, scratch, uint32_t(got), false);
    GainRamp_MixHeld(&outFade, scratch, out + kStereo * done, uint32_t(got), true);
    done += got;
  }
  nextPull_[index] = offset + frames;
  return S_OK;
}
