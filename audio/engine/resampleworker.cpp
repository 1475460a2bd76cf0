/*
 * Resamples audio on demand: each Process call works out how many source frames the requested
 * output needs, pulls them from source and runs them through the kernel resampler. It keeps two
 * positions, the next output frame and the next source frame, so consecutive calls continue
 * without a seam. A jump goes through Prime, which resets the filter and refills its history. Init
 * must have opened the resampler and source must be set before Process can work.
 */
#include "audio/engine/resampleworker.h"

#include <cmath>

namespace {

constexpr int64_t kSourceSlack = 256;

// Rounding adds 0.5 and truncates toward zero.
int64_t RoundHalf(double x) { return int64_t(x + (x < 0 ? -0.5 : 0.5)); }

}  // namespace

int32_t ResampleQuality_KernelCode(uint32_t quality) {
  if (quality == RESAMPLE_PREVIEW) return QZRESAMPLE_QUALITY_PREVIEW;
  if (quality == RESAMPLE_BEST) return QZRESAMPLE_QUALITY_BEST;
  return QZRESAMPLE_QUALITY_GOOD;
}

CQzResampleWorker::~CQzResampleWorker() { QzAudio_Resample2Close(resampler_); }

HRESULT CQzResampleWorker::Init(const WAVEFORMATEX* input, double ratio, uint32_t quality) {
  QzAudio_Resample2Close(resampler_);
  resampler_ = nullptr;
  input_ = *input;
  ratio_ = ratio;
  code_ = ResampleQuality_KernelCode(quality);
  format = ConverterFormat_Make(QzAudio_GetSampleType(input), input->nChannels,
                                uint32_t(double(input->nSamplesPerSec) * ratio));
  // No call has run yet, so the first Process has to go through Prime.
  nextOutput_ = -1;
  primed_ = false;
  return QzAudio_Resample2OpenEx(QzAudio_GetSampleType(input), input->nChannels, ratio, code_, &resampler_);
}

int64_t CQzResampleWorker::GetBufferSize(int64_t position, int32_t frames) const {
  const int64_t own = int64_t(frames) * format.nBlockAlign;
  const int64_t history = resampler_ ? QzAudio_Resample2GetHistoryFrames(resampler_) : 0;
  // Source frames behind the request: 480 output frames at ratio 0.5 need 960, plus the slack and
  // the filter's history.
  const int64_t asked = int64_t(frames / ratio_) + kSourceSlack + history;
  const int64_t below =
      source ? source->GetBufferSize(int64_t(position / ratio_), int32_t(asked)) : 0;
  // The larger need wins, so one size serves this stage and those below it.
  return own > below ? own : below;
}

HRESULT CQzResampleWorker::Prime(ConverterPool* pool, int64_t key, uint32_t flags) {
  nextOutput_ = key;
  // Output positions map to source positions by the ratio: key 441 at ratio 2 is 220.5 and rounds
  // to 221.
  sourcePosition_ = RoundHalf(double(key) / ratio_);
  ++primes;
  HRESULT hr = QzAudio_Resample2ResetEx(resampler_, QzAudio_GetSampleType(&input_), input_.nChannels, ratio_, code_);
  if (FAILED(hr)) return hr;
  // The frames just before the position fill the filter's history.
  const int32_t history = int32_t(QzAudio_Resample2GetHistoryFrames(resampler_));
  int32_t got = 0;
  ConverterBufferDesc* in = nullptr;
  hr = source->Process(pool, sourcePosition_ - history, 0, history, flags, &got, &in);
  // A source that fails or returns nothing here does not stop playback; the filter goes on from
  // its reset state.
  if (SUCCEEDED(hr) && in && got > 0) QzAudio_Resample2SetHistory(resampler_, in->data, uint32_t(got));
  sourceFramesPulled += got;
  primed_ = true;
  return S_OK;
}

HRESULT CQzResampleWorker::Process(ConverterPool* pool, int64_t position, int32_t passOffset, int32_t frames,
                                   uint32_t flags, int32_t* framesOut, ConverterBufferDesc** out) {
  *framesOut = 0;
  *out = &output;
  if (!resampler_ || !source) return E_UNEXPECTED;
  // Playing backwards through the resampler is not built: such pulls are silence.
  if (flags & CONVERTER_FLAG_BACKWARD) {
    ConverterPool_PickScratch(pool, nullptr, &output);
    QzAudio_FillSilence(output.data, SampleType(), frames, format.nChannels);
    *framesOut = frames;
    // The forward position no longer matches the filter, so the next forward pull primes again.
    primed_ = false;
    return E_NOTIMPL;
  }
  if (!primed_ || position != nextOutput_) {
    const HRESULT hr = Prime(pool, position, flags);
    if (FAILED(hr)) return hr;
  }
  const int64_t need = QzAudio_Resample2GetSrcFromDst(resampler_, frames);
  int32_t got = 0;
  ConverterBufferDesc* in = nullptr;
  ConverterBufferDesc empty = {nullptr, -1, 0};
  HRESULT hr = S_OK;
  if (need > 0) {
    hr = source->Process(pool, sourcePosition_, passOffset, int32_t(need), flags, &got, &in);
    // A failed pull counts as no input: the resampler still runs with 0 frames, and the block is
    // filled up below.
    if (FAILED(hr) || !in) {
      in = &empty;
      got = 0;
    }
  } else {
    in = &empty;
  }
  ConverterPool_PickScratch(pool, in, &output);
  const int32_t made = QzAudio_Resample2Process(resampler_, in->data, uint32_t(got), output.data, uint32_t(frames));
  const int32_t done = made > 0 ? made : 0;
  // The caller gets the full length: if 470 of 480 frames were made, the last 10 are silence.
  if (done < frames)
    QzAudio_FillSilence(static_cast<uint8_t*>(output.data) + size_t(done) * format.nBlockAlign, SampleType(),
                        uint32_t(frames - done), format.nChannels);
  sourceFramesPulled += got;
  // The source advances by what it delivered, the output by what was asked for. A next call at
  // position + frames then matches nextOutput_ and skips Prime.
  sourcePosition_ += got;
  nextOutput_ += frames;
  *framesOut = frames;
  return made < 0 ? E_FAIL : S_OK;
}
