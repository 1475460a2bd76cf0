#include "audio/engine/graph/effectstage.h"

#include <float.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "audio/engine/graph/streamworkers.h"
#include "framework/appprefs.h"
#include "kernel/base/qzrefcounted.h"

const IID IID_IQzEventFxGraph = {0x8d4b2f61, 0x0c7a, 0x4e39, {0xb5, 0xa2, 0x6f, 0x1e, 0x9d, 0x3c, 0x8b, 0x47}};

namespace {

// The tempo every graph call is given.
constexpr double kGraphTempo = 120.0;
constexpr double kTicksPerSecond = 1e7;
// The longest delay (in blocks of the pull) a graph may build up.
constexpr int32_t kMaxDelayBlocks = 16;

// One of our plug-in graphs as an event graph: it processes in place and
// never holds frames back, so the stage never streams through it.
class AudioGraphAdapter final : public QzComObject<IQzEventFxGraph, IID_IQzEventFxGraph> {
 public:
  explicit AudioGraphAdapter(CQzAudioGraph* graph) : graph_(graph) { graph_->AddRef(); }

  HRESULT STDMETHODCALLTYPE Prepare(const WAVEFORMATEX* format, int64_t, DWORD, void*) override {
    if (!format || !format->nChannels || !format->nSamplesPerSec) return E_INVALIDARG;
    channels_ = format->nChannels;
    rate_ = format->nSamplesPerSec;
    return graph_->Prepare(rate_, channels_);
  }
  HRESULT STDMETHODCALLTYPE Stop() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Start(DWORD) override { return rate_ ? S_OK : E_UNEXPECTED; }
  HRESULT STDMETHODCALLTYPE Flush() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetNotify(int32_t (*)(void*, DWORD), void*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ProcessInPlace(float* data, uint32_t position, uint32_t frames, BOOL, DWORD, double,
                                           uint32_t* framesOut, DWORD) override {
    if (framesOut) *framesOut = frames;
    if (!rate_) return E_UNEXPECTED;
    const int64_t time = int64_t(double(position) * kTicksPerSecond / rate_ + 0.5);
    const HRESULT hr = graph_->ProcessInPlace(data, frames, channels_, rate_, time);
    return FAILED(hr) ? hr : S_OK;
  }
  HRESULT STDMETHODCALLTYPE PutInput(uint32_t, DWORD, const float*, DWORD, uint32_t, BOOL, double, uint32_t* framesOut,
                                     DWORD) override {
    if (framesOut) *framesOut = 0;
    return E_NOTIMPL;  // it never holds frames back, so nothing streams through it
  }
  HRESULT STDMETHODCALLTYPE GetOutput(float*, uint32_t, uint32_t* framesOut) override {
    if (framesOut) *framesOut = 0;
    return E_NOTIMPL;
  }

 private:
  ~AudioGraphAdapter() { graph_->Release(); }
  CQzAudioGraph* graph_;
  uint32_t channels_ = 0;
  uint32_t rate_ = 0;
};

int32_t NotifyNothing(void*, DWORD) { return 0; }

// Some plug-ins leave the floating-point unit in a state of their own.
void EffectStageResetFpuWhenAsked() {
  if (g_appPrefs.resetFpuParanoia) _fpreset();
}

}  // namespace

HRESULT EffectStage_Create(IUnknown* effectChain, const WAVEFORMATEX* outputFormat, CQzGraphWorker** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!outputFormat || !outputFormat->nSamplesPerSec) return E_INVALIDARG;
  IQzEventFxGraph* graph = nullptr;
  const HRESULT found =
      effectChain ? effectChain->QueryInterface(IID_IQzEventFxGraph, reinterpret_cast<void**>(&graph)) : S_OK;
  auto* stage = new (std::nothrow) CQzGraphWorker;
  if (!stage) {
    if (graph) graph->Release();
    return E_OUTOFMEMORY;
  }
  const int64_t blockTime = int64_t(double(STREAMWORKERS_CHUNK) * kTicksPerSecond / outputFormat->nSamplesPerSec);
  const HRESULT hr = stage->Init(outputFormat, graph, blockTime);
  if (graph) graph->Release();
  *out = stage;
  return FAILED(found) ? found : hr;
}

HRESULT QzEventFxGraph_FromAudioGraph(CQzAudioGraph* graph, IQzEventFxGraph** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!graph) return E_INVALIDARG;
  *out = new (std::nothrow) AudioGraphAdapter(graph);
  return *out ? S_OK : E_OUTOFMEMORY;
}

CQzGraphWorker::~CQzGraphWorker() {
  if (!graph_) return;
  Close();
  graph_->Release();
}

HRESULT CQzGraphWorker::Open() {
  EffectStageResetFpuWhenAsked();
  HRESULT hr = graph_->Prepare(&format, blockTime_, 0, nullptr);
  EffectStageResetFpuWhenAsked();
  EffectStageResetFpuWhenAsked();
  if (SUCCEEDED(hr)) hr = graph_->SetNotify(&NotifyNothing, this);
  if (SUCCEEDED(hr)) hr = graph_->Start(0);
  if (FAILED(hr)) graph_->Stop();
  return hr;
}

void CQzGraphWorker::Close() {
  graph_->Flush();
  graph_->Stop();
}

HRESULT CQzGraphWorker::Init(const WAVEFORMATEX* outputFormat, IQzEventFxGraph* graph, int64_t blockTime) {
  if (!outputFormat) return E_POINTER;
  format = *outputFormat;
  blockTime_ = blockTime;
  graph_ = graph;
  if (!graph_) return S_OK;
  graph_->AddRef();
  return Open();  // a graph that fails to open is kept: pulls then run through it as it is
}

HRESULT CQzGraphWorker::SetGraph(IQzEventFxGraph* graph) {
  if (graph == graph_) return S_FALSE;
  if (graph) graph->AddRef();
  if (graph_) {
    Close();
    graph_->Release();
  }
  graph_ = graph;
  expected_ = -1;
  lead_ = 0;
  streaming_ = false;
  if (!graph_) return S_OK;
  const HRESULT hr = Open();
  if (FAILED(hr)) {
    graph_->Release();
    graph_ = nullptr;
  }
  return hr;
}

HRESULT CQzGraphWorker::Process(ConverterPool* pool, int64_t position, int32_t passOffset, int32_t frames,
                                uint32_t flags, int32_t* framesOut, ConverterBufferDesc** out) {
  if (!pool || !framesOut || !out || !source) return E_POINTER;
  *framesOut = 0;
  *out = &output;
  BOOL discontinuity = FALSE;
  if (position != expected_) {
    discontinuity = TRUE;
    lead_ = 0;
    streaming_ = false;
    expected_ = position;
  }
  int32_t got = 0;
  ConverterBufferDesc* in = nullptr;
  HRESULT hr = source->Process(pool, position + lead_, passOffset, frames, flags, &got, &in);
  if (SUCCEEDED(hr)) lead_ += got;
  if (flags & CONVERTER_FLAG_PASSTHROUGH) {
    // The next pull anywhere else starts afresh.
    expected_ = 0;
    if (in) output = *in;
    *framesOut = got;
    return hr;
  }
  if (FAILED(hr)) return hr;
  if (!graph_ || !in || !in->data) {
    // Nothing to run: the source's frames as they came (what it delivered,
    // not more; the next pull counts as a new start).
    if (in) output = *in;
    *framesOut = in && in->data ? got : 0;
    return hr;
  }
  const uint32_t block = format.nBlockAlign;
  output = *in;
  if (in->readOnly || in->index < 0) {
    ConverterPool_PickScratch(pool, in, &output);
    std::memcpy(output.data, in->data, size_t(got) * block);
  }
  uint32_t done = 0, pending = uint32_t(got);
  if (!streaming_) {
    uint32_t processed = 0;
    hr = graph_->ProcessInPlace(static_cast<float*>(output.data), uint32_t(position), uint32_t(got), discontinuity, 0,
                                kGraphTempo, &processed, 0);
    done = std::min(processed, uint32_t(got));
    if (FAILED(hr) || done >= uint32_t(got)) {
      // Everything it was given (a whole block, or the source's last frames) came back in place.
      lead_ -= got;
      expected_ = position + got;
      *framesOut = got;
      return hr;
    }
    // The graph held frames back: from now on the stage reads ahead of its output.
    streaming_ = true;
    discontinuity = FALSE;
    pending = 0;
  }
  hr = Stream(pool, position, passOffset, frames, flags, int32_t(done), int32_t(pending), discontinuity);
  lead_ -= frames;
  expected_ = position + frames;
  *framesOut = frames;
  return hr;
}

// Fills the output block from frame `done` to `frames`: the graph is fed the
// frames it still needs from the source at the lead and gives back what it has
// ready. The block's buffer is locked meanwhile so that the source's pulls do
// not write over it. Where the source has nothing left the graph is fed
// silence (its tail plays out); a graph that gives nothing back for what it
// was fed leaves the rest of the block silent.
HRESULT CQzGraphWorker::Stream(ConverterPool* pool, int64_t position, int32_t passOffset, int32_t frames,
                               uint32_t flags, int32_t done, int32_t pending, BOOL discontinuity) {
  const uint32_t block = format.nBlockAlign;
  auto* data = static_cast<float*>(output.data);
  HRESULT hr = ConverterPool_LockBuffer(pool, &output);
  if (FAILED(hr)) return hr;
  HRESULT last = S_OK;
  int64_t fedSinceOutput = 0;
  while (done < frames) {
    const int32_t missing = frames - done;
    int32_t got = 0;
    const float* feed = nullptr;
    if (pending > 0) {
      // The frames this pull read first lie in the block: the graph takes them before any more are read.
      got = pending, pending = 0;
      feed = data;
    } else {
      ConverterBufferDesc* in = nullptr;
      last = source->Process(pool, position + lead_, passOffset, missing, flags, &got, &in);
      if (FAILED(last)) break;
      feed = in && in->data && got > 0 ? static_cast<const float*>(in->data) : nullptr;
      if (feed) lead_ += got;
    }
    if (!feed) {
      // Past the source's end: silence in the tail's place, written where the
      // output goes next (the graph copies what it is given).
      got = missing;
      std::memset(data + size_t(done) * block / sizeof(float), 0, size_t(got) * block);
      feed = data + size_t(done) * block / sizeof(float);
      lead_ += got;
    }
    uint32_t ready = 0;
    last = graph_->PutInput(uint32_t(done), 0, feed, 0, uint32_t(got), discontinuity, kGraphTempo, &ready, 0);
    discontinuity = FALSE;
    if (FAILED(last)) break;
    uint32_t taken = 0;
    last = graph_->GetOutput(data + size_t(done) * block / sizeof(float), uint32_t(missing), &taken);
    if (FAILED(last)) break;
    fedSinceOutput = taken ? 0 : fedSinceOutput + got;
    // A graph that swallows more than this without giving anything back is given up on.
    if (fedSinceOutput > int64_t(kMaxDelayBlocks) * frames) break;
    done += int32_t(std::min<uint32_t>(taken, uint32_t(missing)));
  }
  if (done < frames) std::memset(data + size_t(done) * block / sizeof(float), 0, size_t(frames - done) * block);
  ConverterPool_UnlockBuffer(pool, &output);
  return last;
}
