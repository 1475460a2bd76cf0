/*
 * Serves output frames by pulling source frames and running them through the kernel resampler, at
 * `ratio_` output frames per source frame. Process is the pull entry: a request that continues the
 * last one in the same direction keeps the filter's state, and any other goes through Prime first.
 * Both share `sourcePosition_`, the source edge the next pull starts from, and `nextOutput_`, the
 * output edge the next request must match. Backward play reverses the frames going in and coming
 * out, so the kernel sees time run one way only. Init has to succeed before the first pull.
 */
#include "audio/engine/graph/resampleworker.h"

#include <cmath>

namespace {

constexpr int64_t kSourceSlack = 256;

}  // namespace

// Any value other than preview or best, even an unknown one, selects the good quality.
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
  nextOutput_ = -1;
  // This flag forces the first pull to prime, whatever its position; the -1 alone could match a
  // real key.
  primed_ = false;
  return QzAudio_Resample2OpenEx(QzAudio_GetSampleType(input), input->nChannels, ratio, code_, &resampler_);
}

int64_t CQzResampleWorker::GetBufferSize(int64_t position, int32_t frames) const {
  const int64_t own = int64_t(frames) * format.nBlockAlign;
  const int64_t history = resampler_ ? QzAudio_Resample2GetHistoryFrames(resampler_) : 0;
  // With ratio 2 and 1000 output frames, this asks for 500 + 256 source frames plus the filter's
  // history.
  const int64_t asked = int64_t(frames / ratio_) + kSourceSlack + history;
  const int64_t below =
      source ? source->GetBufferSize(int64_t(position / ratio_), int32_t(asked)) : 0;
  return own > below ? own : below;
}

HRESULT CQzResampleWorker::Prime(ConverterPool* pool, int64_t key, uint32_t flags) {
  nextOutput_ = key;
  ++primes;
  HRESULT hr = QzAudio_Resample2ResetEx(resampler_, QzAudio_GetSampleType(&input_), input_.nChannels, ratio_, code_);
  if (FAILED(hr)) return hr;
  // The filter starts between source frames where the output position falls:
  // forwards output frame key lies at source time key / ratio; backwards the
  // first output is frame key - 1, read against source frames from just above it.
  double origin;
  // Backwards, `sourcePosition_` is an exclusive upper edge. Key 10 at ratio 4 gives t = 2.25, so
  // the edge is 4, the first frame read is 3, and the origin is 0.75 back from it.
  if (backward_) {
    const double t = double(key - 1) / ratio_;
    const double above = std::ceil(t);
    sourcePosition_ = int64_t(above) + 1;
    origin = above - t;
  } else {
    const double t = double(key) / ratio_;
    const double below = std::floor(t);
    sourcePosition_ = int64_t(below);
    origin = t - below;
  }
  // Rounding can bring the difference to exactly 1.0 when t is a hair off a whole number.
  if (origin >= 1.0) origin = 0.0;
  QzAudio_Resample2SetOrigin(resampler_, origin);
  // The frames just before the position (after it, backwards) fill the filter's history.
  const int32_t history = int32_t(QzAudio_Resample2GetHistoryFrames(resampler_));
  int32_t got = 0;
  ConverterBufferDesc* in = nullptr;
  const int64_t from = backward_ ? sourcePosition_ : sourcePosition_ - history;
  hr = source->Process(pool, from, 0, history, flags, &got, &in);
  // A failed or empty history pull does not fail the prime; the filter then starts without loaded
  // history.
  if (SUCCEEDED(hr) && in && got > 0) {
    const void* frames = in->data;
    ConverterBufferDesc turned;
    if (backward_) {
      ConverterPool_PickScratch(pool, in, &turned);
      QzAudio_Reverse(turned.data, in->data, SampleType(), uint32_t(got), format.nChannels);
      frames = turned.data;
    }
    QzAudio_Resample2SetHistory(resampler_, frames, uint32_t(got));
  }
  sourceFramesPulled += got;
  primed_ = true;
  return S_OK;
}

HRESULT CQzResampleWorker::Process(ConverterPool* pool, int64_t position, int32_t passOffset, int32_t frames,
                                   uint32_t flags, int32_t* framesOut, ConverterBufferDesc** out) {
  *framesOut = 0;
  *out = &output;
  if (!resampler_ || !source) return E_UNEXPECTED;
  const bool backward = (flags & CONVERTER_FLAG_BACKWARD) != 0;
  // Backwards the key is the end of the range: frames 100 to 149 have key 150 and leave
  // `nextOutput_` at 100, which a following pull of 50 to 99 matches.
  const int64_t key = backward ? position + frames : position;
  if (!primed_ || backward != backward_ || key != nextOutput_) {
    backward_ = backward;
    const HRESULT hr = Prime(pool, key, flags);
    if (FAILED(hr)) return hr;
  }
  const int64_t need = QzAudio_Resample2GetSrcFromDst(resampler_, frames);
  int32_t got = 0;
  ConverterBufferDesc* in = nullptr;
  ConverterBufferDesc empty = {nullptr, -1, 0};
  ConverterBufferDesc turned;
  if (need > 0) {
    const int64_t from = backward ? sourcePosition_ - need : sourcePosition_;
    const HRESULT hr = source->Process(pool, from, passOffset, int32_t(need), flags, &got, &in);
    // A failed source pull counts as zero frames, and the request goes on.
    if (FAILED(hr) || !in) {
      in = &empty;
      got = 0;
    } else if (backward && got > 0) {
      // The kernel runs in reversed time: the pulled frames go in last frame first.
      if (in->readOnly) {
        ConverterPool_PickScratch(pool, in, &turned);
        QzAudio_Reverse(turned.data, in->data, SampleType(), uint32_t(got), format.nChannels);
        in = &turned;
      } else {
        QzAudio_Reverse(in->data, in->data, SampleType(), uint32_t(got), format.nChannels);
      }
    }
  } else {
    in = &empty;
  }
  ConverterPool_PickScratch(pool, in, &output);
  const int32_t made = QzAudio_Resample2Process(resampler_, in->data, uint32_t(got), output.data, uint32_t(frames));
  const int32_t done = made > 0 ? made : 0;
  if (done < frames)
    QzAudio_FillSilence(static_cast<uint8_t*>(output.data) + size_t(done) * format.nBlockAlign, SampleType(),
                        uint32_t(frames - done), format.nChannels);
  // Reversing after the silence fill puts any padding at the front of the buffer, where the last
  // frames made in reversed time belong.
  if (backward) QzAudio_Reverse(output.data, output.data, SampleType(), uint32_t(frames), format.nChannels);
  sourceFramesPulled += got;
  if (backward) {
    sourcePosition_ -= got;
    nextOutput_ -= frames;
  } else {
    sourcePosition_ += got;
    nextOutput_ += frames;
  }
  *framesOut = frames;
  return made < 0 ? E_FAIL : S_OK;
}
