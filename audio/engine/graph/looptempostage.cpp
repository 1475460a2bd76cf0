/*
 * Plays a loop by turning each pull's position into calls of the kernel's loop renderer. Init
 * converts tempos, rates and the region into output frames once, and Process works only from those
 * values and the position it is given. A failed Init leaves the stage usable: Process then hands
 * out silent buffers.
 */
#include "audio/engine/graph/looptempostage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double kMicrosecondsPerMinute = 60000000.0;
constexpr double kSecondsPerMinute = 60.0;
// The renderer's mode argument.
constexpr int32_t kRenderMode = 2;
constexpr int32_t kStereo = 2;

// Halves go up for negative values too: -2.5 becomes -2, not -3.
int64_t Round(double x) { return int64_t(std::floor(x + 0.5)); }

}  // namespace

HRESULT CQzKemaWorker::Init(const WAVEFORMATEX* outputFormat, const QzLoopSource* loop, double speed,
                            const QzLoopTempo& tempo, bool loopFlag, int64_t start, double factor1, double factor2,
                            int64_t regionStart, int64_t regionLength) {
  if (!outputFormat) return E_POINTER;
  format = ConverterFormat_Make(QZSAMPLE_FLOAT32, kStereo, outputFormat->nSamplesPerSec);
  loop_ = loop;
  speed_ = speed;
  tempo_ = tempo;
  loopFlag_ = loopFlag;
  start_ = start;
  factor1_ = factor1, factor2_ = factor2;
  regionStart_ = regionStart;
  regionLength_ = regionLength;
  region_ = regionStart != 0 || regionLength != 0;
  // 500000 microseconds per beat gives 120 beats per minute; a zero becomes tempo 0, which the
  // check below rejects.
  targetTempo_ = tempo.microsecondsPerBeat ? kMicrosecondsPerMinute / tempo.microsecondsPerBeat : 0.0;
  mediaTempo_ = QzLoop_SourceTempo(loop);
  playable_ = false;
  if (!loop || !loop->beats || !loop->frameCount || !loop->format.nSamplesPerSec || !format.nSamplesPerSec ||
      !(targetTempo_ > 0) || !(mediaTempo_ > 0) || !(speed > 0))
    return E_INVALIDARG;
  const double outRate = format.nSamplesPerSec, sourceRate = loop->format.nSamplesPerSec;
  // Media at 120 played at 60 gives 2: each source frame then spans twice as many output frames.
  const double scale = mediaTempo_ / targetTempo_;
  startOffset_ = Round(outRate * double(start) / sourceRate * scale);
  positionOffset_ = int32_t(Round(outRate * double(start - regionStart) / sourceRate * scale));
  double beats = loop->beats;
  // A region gets its share of the beats: a quarter of an 8-beat loop counts as 2.
  if (regionLength) beats *= double(regionLength) / double(loop->frameCount);
  // At 48000 Hz, 8 beats at 120 last 192000 frames.
  loopLengthExact_ = outRate * beats / targetTempo_ * kSecondsPerMinute;
  loopLength_ = int32_t(Round(loopLengthExact_));
  // Process takes positions modulo this length, so a length rounded down to 0 must not be played.
  playable_ = loopLength_ > 0;
  return playable_ ? S_OK : E_INVALIDARG;
}

void CQzKemaWorker::Render(int64_t position, float* destination, int32_t frames, int64_t start) const {
  loop_AddLoopToBuffer(loop_, position, destination, frames, 0, int32_t(start), kRenderMode, float(factor1_),
                       float(factor2_), speed_, &tempo_, nullptr, 0, 0, 1, &format);
}

HRESULT CQzKemaWorker::Process(ConverterPool* pool, int64_t position, int32_t, int32_t frames, uint32_t,
                               int32_t* framesOut, ConverterBufferDesc** out) {
  if (!pool || !framesOut || !out) return E_POINTER;
  *framesOut = 0;
  *out = &output;
  if (frames <= 0) return S_OK;
  ConverterPool_PickScratch(pool, nullptr, &output);
  auto* data = static_cast<float*>(output.data);
  std::memset(data, 0, size_t(frames) * format.nBlockAlign);
  *framesOut = frames;  // beyond what the loop plays, silence
  if (!playable_) return S_OK;
  const int64_t length = loopLength_;
  int64_t p = position;
  int32_t filled = 0;
  if (!loopFlag_) {
    // Silence before the event's start and before the loop's.
    const int64_t before = std::max(-p, -(p + positionOffset_));
    if (before > 0) {
      const int32_t silent = int32_t(std::min<int64_t>(frames, before));
      filled += silent;
      p += silent;
    }
  } else if (p + startOffset_ < 0) {
    // Moves the position by whole passes, so the phase within the loop is kept: -10 in a loop of
    // 100 becomes 90.
    p = p % length + length;
  }
  while (filled < frames) {
    int32_t w = frames - filled;
    if (!loopFlag_) {
      // Played once: up to the loop's (or region's) end.
      if (p + positionOffset_ >= length) break;
      w = int32_t(std::min<int64_t>(w, length - p - positionOffset_));
    }
    if (!region_) {
      Render(p, data + size_t(kStereo) * filled, w, start_);
    } else {
      // The remainder of a negative number is negative in C++, so the length is added and the
      // remainder taken again: -30 in 100 gives 70.
      int64_t d = ((p + positionOffset_) % length + length) % length;
      for (int32_t at = filled; at < filled + w;) {
        // A piece stops at the region's end and the next begins again at 0: from 90 in a region of
        // 100, 50 frames are rendered as 10 and then 40.
        const int32_t piece = int32_t(std::min<int64_t>(filled + w - at, length - d));
        Render(d, data + size_t(kStereo) * at, piece, regionStart_);
        at += piece;
        d = 0;
      }
    }
    filled += w;
    p += w;
  }
  return S_OK;
}
