/*
 * Mixes a loop into a stereo float buffer by mapping each output frame back to a place in the
 * source. The entry point checks its arguments, turns both tempos into beat lengths in frames,
 * then finds for each output frame its beat, its offset into that beat and the two source frames
 * to interpolate between. No state is kept between calls, so the caller passes the position each
 * time.
 */
#include "kernel/audio/qzlooprender.h"

#include <cmath>

namespace {

constexpr double kMicrosecondsPerMinute = 60000000.0;
constexpr double kSecondsPerMinute = 60.0;
constexpr WORD kPcm = WAVE_FORMAT_PCM, kFloat = WAVE_FORMAT_IEEE_FLOAT;
constexpr double kLoopScale16 = 1.0 / 32768.0;

// A mono loop gives its one channel to both sides, as the channel is clamped to the last. Any tag
// but float is read as 16-bit, so Playable must have passed first.
double Sample(const QzLoopSource* loop, int64_t frame, int channel) {
  const int channels = loop->format.nChannels;
  const int c = channel < channels ? channel : channels - 1;
  const size_t i = size_t(frame) * size_t(channels) + size_t(c);
  if (loop->format.wFormatTag == kFloat) return static_cast<const float*>(loop->frames)[i];
  return static_cast<const int16_t*>(loop->frames)[i] * kLoopScale16;
}

// fmod keeps the sign of its first argument, so a negative remainder moves up one length: Wrap(-3,
// 10) gives 7.
double Wrap(double value, double length) {
  const double w = std::fmod(value, length);
  return w < 0 ? w + length : w;
}

bool Playable(const QzLoopSource* loop) {
  const WAVEFORMATEX& f = loop->format;
  const bool pcm16 = f.wFormatTag == kPcm && f.wBitsPerSample == 16;
  const bool float32 = f.wFormatTag == kFloat && f.wBitsPerSample == 32;
  return loop->beats > 0 && loop->frames && loop->frameCount > 0 && f.nSamplesPerSec > 0 &&
         (f.nChannels == 1 || f.nChannels == 2) && (pcm16 || float32);
}

}  // namespace

double QzLoop_SourceTempo(const QzLoopSource* loop) {
  if (!loop) return 0.0;
  if (loop->tempo > 0) return loop->tempo;
  if (loop->frameCount <= 0 || loop->format.nSamplesPerSec == 0) return 0.0;
  // 8 beats in 192000 frames at 48000 Hz last 4 seconds: 8 / 4 * 60 = 120 beats per minute.
  return loop->beats / (double(loop->frameCount) / loop->format.nSamplesPerSec) * kSecondsPerMinute;
}

HRESULT loop_AddLoopToBuffer(const QzLoopSource* loop, int64_t position, float* destination, int32_t frames,
                             int32_t, int32_t startFrame, int32_t, float gainLeft, float gainRight, double speed,
                             const QzLoopTempo* tempo, void*, int32_t, int32_t, int32_t,
                             const WAVEFORMATEX* outputFormat) {
  if (!loop || !destination || !tempo || !outputFormat) return E_POINTER;
  // Written as !(speed > 0) so that NaN is refused too.
  if (!Playable(loop) || !tempo->microsecondsPerBeat || !outputFormat->nSamplesPerSec || !(speed > 0))
    return E_INVALIDARG;
  if (frames <= 0) return S_OK;
  const double target = kMicrosecondsPerMinute / tempo->microsecondsPerBeat;
  const double own = QzLoop_SourceTempo(loop);
  const double outRate = outputFormat->nSamplesPerSec, sourceRate = loop->format.nSamplesPerSec;
  const double beatOut = outRate * kSecondsPerMinute / target;
  const double beatSource = sourceRate * kSecondsPerMinute / own;
  const double length = beatOut * loop->beats;
  // The output frame of the start frame, on the same rounding as the stage's.
  const double startOut = std::floor(outRate * startFrame / sourceRate * own / target + 0.5);
  const float gains[2] = {gainLeft, gainRight};
  for (int32_t i = 0; i < frames; ++i) {
    const double q = Wrap(double(position) + startOut + i, length);
    // With beatOut 24000, q = 30000 lies in beat 1, 6000 output frames in.
    const double beat = std::floor(q / beatOut);
    const double into = (q - beat * beatOut) * speed;
    if (into >= beatSource) continue;  // this beat's slice has ended
    const double at = Wrap(beat * beatSource + into, double(loop->frameCount));
    const int64_t first = int64_t(at);
    // The last frame interpolates towards frame 0, which joins the loop's end to its start.
    const int64_t second = first + 1 < loop->frameCount ? first + 1 : 0;
    const double fraction = at - double(first);
    for (int c = 0; c < 2; ++c) {
      const double a = Sample(loop, first, c), b = Sample(loop, second, c);
      destination[2 * i + c] += float(gains[c] * (a + (b - a) * fraction));
    }
  }
  return S_OK;
}
