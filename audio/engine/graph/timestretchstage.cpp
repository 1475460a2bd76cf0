/*
 * Passes a block of source frames through the kernel's time stretcher and hands the result to the
 * next stage. Process notes the current pull's pool, pass offset and flags in members, then runs
 * the stretcher, which calls back into ReadInput for the source frames it needs. Init has to
 * succeed first; until it does, Process delivers silence.
 */
#include "audio/engine/graph/timestretchstage.h"

#include <algorithm>
#include <cstring>

CQzTimeStretchStage::~CQzTimeStretchStage() { delete stretcher_; }

HRESULT CQzTimeStretchStage::Init(int32_t type, const WAVEFORMATEX* input, double timeFactor, double pitchFactor,
                                  double formantFactor, bool formant, int32_t mode, float quality) {
  if (!input) return E_POINTER;
  format = *input;
  format.cbSize = 0;
  // Cleared before the old stretcher goes, so that every early return below leaves a stage that
  // plays silence.
  ready_ = false;
  delete stretcher_;
  stretcher_ = nullptr;
  if (SampleType() != QZSAMPLE_FLOAT32) return E_NOTIMPL;
  HRESULT hr = QzTimeStretch_CreateTimeStretchWorker(type, &stretcher_);
  if (FAILED(hr)) return hr;
  hr = stretcher_->Setup(&format, timeFactor, pitchFactor, formantFactor, formant ? TRUE : FALSE, mode, quality);
  ready_ = SUCCEEDED(hr);
  return hr;
}

int64_t CQzTimeStretchStage::GetBufferSize(int64_t position, int32_t frames) const {
  const int64_t own = int64_t(frames) * format.nBlockAlign;
  if (!source || !ready_) return own;
  const double factor = stretcher_->GetTimeFactor();
  // An output frame divided by the factor is the source frame: at factor 2, output frame 48000
  // lies at source frame 24000.
  const int64_t below = source->GetBufferSize(int64_t(double(position) / factor), stretcher_->GetMaxReadFrames());
  return std::max(own, below);
}

HRESULT CQzTimeStretchStage::ReadInput(int64_t position, int32_t frames, float* out) {
  const size_t align = format.nBlockAlign;
  int32_t done = 0;
  HRESULT last = S_OK;
  // The source may answer in pieces: for 1000 frames it can give 600, and the next round asks for
  // the other 400.
  while (done < frames) {
    int32_t got = 0;
    ConverterBufferDesc* in = nullptr;
    last = source->Process(pool_, position + done, passOffset_, frames - done, flags_, &got, &in);
    if (FAILED(last) || got <= 0 || !in || !in->data) break;
    got = std::min(got, frames - done);
    std::memcpy(reinterpret_cast<uint8_t*>(out) + size_t(done) * align, in->data, size_t(got) * align);
    done += got;
  }
  // What the source does not give is silence.
  if (done < frames) std::memset(reinterpret_cast<uint8_t*>(out) + size_t(done) * align, 0, size_t(frames - done) * align);
  return FAILED(last) ? last : S_OK;
}

HRESULT CQzTimeStretchStage::Process(ConverterPool* pool, int64_t position, int32_t passOffset, int32_t frames,
                                     uint32_t flags, int32_t* framesOut, ConverterBufferDesc** out) {
  if (!pool || !framesOut || !out) return E_POINTER;
  *framesOut = 0;
  *out = &output;
  if (!source) return E_UNEXPECTED;
  const size_t bytes = size_t(frames) * format.nBlockAlign;
  try {
    made_.resize(bytes / sizeof(float));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  HRESULT hr = S_OK;
  if (ready_) {
    // ReadInput reads these while the stretcher runs, so they must be set before the call.
    pool_ = pool, passOffset_ = passOffset, flags_ = flags;
    hr = stretcher_->Process(this, position, frames, made_.data());
  } else {
    std::fill(made_.begin(), made_.end(), 0.0f);
  }
  // The source's pulls are over: the block goes to a buffer none of them holds.
  ConverterPool_PickScratch(pool, nullptr, &output);
  std::memcpy(output.data, made_.data(), bytes);
  *framesOut = frames;
  return hr;
}
