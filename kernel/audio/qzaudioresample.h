// The kernel's sample-rate converter: a Kaiser-windowed sinc interpolator over
// a polyphase table, streaming interleaved frames of any sample type. A ratio
// of two whole numbers with a small denominator (44.1 and 48 kHz and their
// multiples) has a coefficient row for each of its phases and keeps output
// times exact in whole numbers; any other ratio interpolates between the rows
// of a finer table.
//
// After a reset, output frame j lies at input time origin + j / ratio, counted
// from the first input frame given (origin 0 unless set); the frames before it are the history (silence, or
// what QzAudio_Resample2SetHistory gave). Each call consumes all of its input
// and makes as many output frames as that input allows, up to the room given.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/audio/qzaudiosamples.h"

// Quality codes: passband, stopband and filter length grow with the code.
// Each promises a passband, as a share of the lower of the two Nyquist
// frequencies, and there an output within the signal-to-error ratio given of
// the band-limited signal at the output times (20 Hz up to the passband edge):
// preview 60% and 60 dB, good 80% and 105 dB, best 90% and 118 dB (17.6 and
// 19.8 kHz at 44.1 kHz for good and best).
constexpr int32_t QZRESAMPLE_QUALITY_PREVIEW = 1;
constexpr int32_t QZRESAMPLE_QUALITY_GOOD = 17;
constexpr int32_t QZRESAMPLE_QUALITY_BEST = 68;
constexpr double QZRESAMPLE_PASSBAND_PREVIEW = 0.6;
constexpr double QZRESAMPLE_PASSBAND_GOOD = 0.8;
constexpr double QZRESAMPLE_PASSBAND_BEST = 0.9;

struct QzResampler;
using QZRESAMPLE2 = QzResampler*;

// From a source format to a destination rate.
HRESULT QzAudio_Resample2Open(const WAVEFORMATEX* source, uint32_t destinationRate, int32_t quality, QZRESAMPLE2* out);
// From a sample type, channel count and ratio (output rate / input rate, 1/256 to 256).
HRESULT QzAudio_Resample2OpenEx(QzSampleType type, uint32_t channels, double ratio, int32_t quality,
                                QZRESAMPLE2* out);
// Output frames made (0 when the input does not yet reach the next frame); -1 for a bad call.
int32_t QzAudio_Resample2Process(QZRESAMPLE2 resampler, const void* input, uint32_t inputFrames, void* output,
                                 uint32_t outputFrames);
// Back to the state after opening (silent history, time 0).
HRESULT QzAudio_Resample2Reset(QZRESAMPLE2 resampler);
// Reset with a new type, channel count, ratio and quality.
HRESULT QzAudio_Resample2ResetEx(QZRESAMPLE2 resampler, QzSampleType type, uint32_t channels, double ratio,
                                 int32_t quality);
// Input frames still to give before `outputFrames` more output frames can be made.
int64_t QzAudio_Resample2GetSrcFromDst(QZRESAMPLE2 resampler, int64_t outputFrames);
// Frames of history the filter reads before time 0.
uint32_t QzAudio_Resample2GetHistoryFrames(QZRESAMPLE2 resampler);
// Right after a reset: the frames just before the next input, in place of silence
// (at most the history length; the last frames given count).
HRESULT QzAudio_Resample2SetHistory(QZRESAMPLE2 resampler, const void* input, uint32_t frames);
// Right after a reset: output frame 0 lies `origin` (0 <= origin < 1) input
// frames after the first input frame, so a stream can start between frames.
HRESULT QzAudio_Resample2SetOrigin(QZRESAMPLE2 resampler, double origin);
void QzAudio_Resample2Close(QZRESAMPLE2 resampler);
