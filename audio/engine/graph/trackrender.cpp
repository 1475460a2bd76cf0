#include "audio/engine/graph/trackrender.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "audio/engine/signal/gainramp.h"
#include "audio/engine/graph/recordmonitor.h"
#include "audio/engine/graph/resampleworker.h"
#include "model/core/track.h"

namespace {

constexpr int32_t kStereo = 2;
constexpr int32_t kLinearCurve = 1;
constexpr uint32_t kNoKey = 0xFFFFFFFFu;

// The track converters lent to a renderer now: one renderer at a time pulls them.
SRWLOCK g_lentLock = SRWLOCK_INIT;
std::vector<const ConverterChain*>& Lent() {
  static std::vector<const ConverterChain*> lent;
  return lent;
}

// The track record's two converters, when both are engine chains no other renderer has.
bool Borrow(const MixPlanTrack* track, ConverterChain* chains[2]) {
  if (!track->owner) return false;
  ConverterChain* wanted[2] = {dynamic_cast<ConverterChain*>(track->owner->converters[0]),
                               dynamic_cast<ConverterChain*>(track->owner->converters[1])};
  if (!wanted[0] || !wanted[1] || wanted[0] == wanted[1]) return false;
  AcquireSRWLockExclusive(&g_lentLock);
  std::vector<const ConverterChain*>& lent = Lent();
  bool taken = std::find(lent.begin(), lent.end(), wanted[0]) != lent.end() ||
               std::find(lent.begin(), lent.end(), wanted[1]) != lent.end();
  if (!taken) {
    try {
      lent.push_back(wanted[0]);
      lent.push_back(wanted[1]);
    } catch (const std::bad_alloc&) {
      lent.erase(std::remove(lent.begin(), lent.end(), wanted[0]), lent.end());
      taken = true;  // the renderer makes its own
    }
  }
  ReleaseSRWLockExclusive(&g_lentLock);
  if (taken) return false;
  chains[0] = wanted[0];
  chains[1] = wanted[1];
  return true;
}

void GiveBack(ConverterChain* const chains[2]) {
  AcquireSRWLockExclusive(&g_lentLock);
  std::vector<const ConverterChain*>& lent = Lent();
  for (int i = 0; i < 2; ++i) lent.erase(std::remove(lent.begin(), lent.end(), chains[i]), lent.end());
  ReleaseSRWLockExclusive(&g_lentLock);
}

bool Overlaps(const MixPlanEvent& e, int64_t from, int64_t to) {
  return !e.muted && std::max(from, e.start) < std::min(to, e.start + e.length);
}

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

TrackRenderer::TrackRenderer(const MixPlanTrack* track, DiskReader* reader, const WAVEFORMATEX& format,
                             DiskBlockRequester* requester)
    : track_(track), reader_(reader), format_(format),
      fx_(track->fxGraph, track->fxOwner, track->fxEnvelopes, format.nSamplesPerSec) {
  lent_ = Borrow(track, chains_);
  if (lent_) {
    // Whatever they held (another render's events, another reader) starts afresh.
    for (ConverterChain* c : chains_) {
      c->SetReader(reader, requester);
      c->Reset();
    }
    return;
  }
  for (int i = 0; i < 2; ++i) chains_[i] = own_[i] = new (std::nothrow) ConverterChain(reader, requester);
}

TrackRenderer::~TrackRenderer() {
  if (lent_) {
    // The track keeps its converters, holding nothing of this render's reader.
    for (ConverterChain* c : chains_) c->SetReader(nullptr, nullptr);
    GiveBack(chains_);
  }
  for (ConverterChain* c : own_) delete c;
  delete monitor_;
}

HRESULT TrackRenderer::RenderChunk(ConverterPool* pool, int64_t position, int32_t frames, float* out,
                                   float* scratch, bool recording, int64_t liveAt) {
  if (!pool || !out || !scratch || frames < 0) return E_INVALIDARG;
  if (!chains_[0] || !chains_[1]) return E_OUTOFMEMORY;
  fx_.LatchBypass();  // the whole chunk, its read-ahead and its graph run, hears one reading of the switch
  const int32_t latency = fx_.Active() ? fx_.LatencyFrames() : 0;
  // A render that does not go on from the last one is a reposition: the
  // events' chains start afresh at the new place. So does a change of the
  // graph's latency (its input moves).
  const bool afresh = position != next_ || latency != latency_;
  if (afresh)
    for (ConverterChain* c : chains_) c->Reset();
  next_ = position + frames;
  latency_ = latency;
  if (afresh && latency > 0) {
    const HRESULT hr = PrimeFx(pool, position, latency, frames, out, scratch, recording, liveAt < 0);
    if (FAILED(hr)) {
      next_ = -1;
      return hr;
    }
  }
  // The input the graph's latency ahead, so that its output lands here.
  const int64_t input = position + latency;
  HRESULT hr = RenderInput(pool, input, frames, out, scratch, recording, liveAt < 0 ? input : liveAt);
  if (FAILED(hr)) return hr;
  return fx_.Active() ? fx_.Process(out, input, frames) : S_OK;
}

HRESULT TrackRenderer::RenderMonitorChunk(ConverterPool* pool, int64_t position, int32_t frames, float* out) {
  if (!pool || !out || frames < 0) return E_INVALIDARG;
  next_ = -1;
  std::memset(out, 0, sizeof(float) * kStereo * size_t(frames));
  if (!track_->monitor.active) return S_FALSE;
  fx_.LatchBypass();
  const HRESULT hr = MixMonitorInput(pool, position, frames, out);
  if (FAILED(hr)) return hr;
  return fx_.Active() ? fx_.Process(out, position, frames) : S_OK;
}

HRESULT TrackRenderer::PrimeFx(ConverterPool* pool, int64_t position, int32_t latency, int32_t frames, float* out,
                               float* scratch, bool recording, bool withInput) {
  for (int32_t done = 0; done < latency && frames > 0;) {
    const int32_t n = std::min(frames, latency - done);
    HRESULT hr = RenderInput(pool, position + done, n, out, scratch, recording, withInput ? position + done : -1);
    if (SUCCEEDED(hr)) hr = fx_.Process(out, position + done, n);
    if (FAILED(hr)) return hr;
    done += n;
  }
  return S_OK;
}

HRESULT TrackRenderer::RenderInput(ConverterPool* pool, int64_t position, int32_t frames, float* out, float* scratch,
                                   bool recording, int64_t liveAt) {
  std::memset(out, 0, sizeof(float) * kStereo * size_t(frames));
  const int64_t end = position + frames;
  for (size_t i = 0; i < track_->events.size(); ++i) {
    const MixPlanEvent& e = track_->events[i];
    if (!Overlaps(e, position, end)) continue;
    const int64_t from = std::max(position, e.start), to = std::min(end, e.start + e.length);
    const HRESULT hr = RenderEvent(i, pool, from, int32_t(to - from), out + kStereo * (from - position), scratch);
    if (FAILED(hr)) {
      next_ = -1;  // the chains' places are not to be trusted
      return hr;
    }
  }
  if (liveAt >= 0 && HearsInput(track_->monitor, recording)) return MixMonitorInput(pool, liveAt, frames, out);
  return S_OK;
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

ConverterRequest TrackRenderer::RequestOf(size_t index) const {
  const MixPlanEvent& e = track_->events[index];
  const uint32_t key[2] = {uint32_t(index), 0};
  return AudioEvent_MakeRequest(e.stream, e.chain, format_, e.mediaOffset, key);
}

HRESULT TrackRenderer::RenderEvent(size_t index, ConverterPool* pool, int64_t from, int32_t frames, float* out,
                                   float* scratch) {
  const MixPlanEvent& e = track_->events[index];
  const int64_t offset = from - e.start;
  const ConverterRequest request = RequestOf(index);
  // The other event sounding beside this one keeps its chain.
  uint32_t other[2] = {kNoKey, kNoKey};
  for (size_t j = 0; j < track_->events.size(); ++j)
    if (j != index && Overlaps(track_->events[j], from, from + frames)) {
      other[0] = uint32_t(j);
      other[1] = 0;
      break;
    }
  HRESULT built = S_OK;
  ConverterChain* chain = ConverterChain_Prepare(chains_, &request, other, &built);
  if (!chain) return built;
  if (built != S_FALSE) ++builds_;
  if (FAILED(built)) {
    chain->Reset();
    return built;
  }
  for (int32_t done = 0; done < frames;) {
    void* data = nullptr;
    int32_t got = 0;
    bool rebuilt = false;
    // An edit may let the chain go between two pulls: it is built again from the request.
    const HRESULT hr =
        chain->PullFor(&request, pool, offset + done, 0, frames - done, pullFlags_, &data, &got, &rebuilt);
    if (rebuilt) ++builds_;
    if (FAILED(hr)) return hr;
    if (got <= 0 || !data) break;  // past the media's end: silence
    const float* samples = static_cast<const float*>(data);
    const EventGainRecord in = FadeInRecord(e, offset + done), outFade = FadeOutRecord(e, offset + done);
    GainRamp_MixHeld(&in, samples, scratch, uint32_t(got), false);
    GainRamp_MixHeld(&outFade, scratch, out + kStereo * done, uint32_t(got), true);
    done += got;
  }
  return S_OK;
}
