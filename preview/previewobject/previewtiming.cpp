/*
 * Converts 100-ns times to frame numbers and back through one shared floor, and builds the loop
 * wrap on those two conversions. Nothing is kept between calls; rings, counts and callbacks come
 * from the caller.
 */
#include "preview/previewobject/previewtiming.h"

#include <algorithm>
#include <cmath>

namespace {
// Slightly under a half, so that 0 becomes -0.499999985 and rounds to 0, not to -1.
constexpr double kFloorBias = 0.499999985;  // floor as round-to-nearest after this (values are never negative)
// Makes up for the fraction lost in FromFrame: frame 1 at 30 is 333333 units, which comes back as
// 0.999999 and would otherwise be frame 0.
constexpr double kEpsilon = 1e-5;
constexpr double kMinMeanSeconds = 0.0001;
constexpr double kNominalSlack = 0.2;

int64_t Floor(double v) { return static_cast<int64_t>(std::llround(v - kFloorBias)); }
}  // namespace

int64_t PreviewTime_ToFrame(int64_t time, double rate) {
  return Floor(static_cast<double>(time) * 1e-7 * rate + kEpsilon);
}

int64_t PreviewTime_FromFrame(int64_t frame, double rate) {
  if (rate <= 0.0) return 0;
  return Floor(static_cast<double>(frame) * static_cast<double>(kPreviewUnitsPerSecond) / rate + kEpsilon);
}

int64_t PreviewTime_FramePeriod(double rate) {
  if (rate <= 0.0) return kPreviewUnitsPerSecond;
  return static_cast<int64_t>(std::floor(static_cast<double>(kPreviewUnitsPerSecond) / rate)) + 1;
}

double PreviewTime_MeasuredRate(double nominal, const int64_t* ring, int32_t count) {
  const int32_t n = std::min(count, kPreviewIntervalRing);
  if (n <= 0 || !ring) return nominal;
  double sum = 0.0;
  for (int32_t i = 0; i < n; ++i) sum += static_cast<double>(ring[i]);
  const double meanSeconds = sum / n / static_cast<double>(kPreviewUnitsPerSecond);
  if (meanSeconds <= kMinMeanSeconds) return nominal;
  const double measured = 1.0 / meanSeconds;
  // With a nominal 30, a measured 29.9 reports 30 and a measured 25 reports 25.
  return nominal < measured + kNominalSlack ? nominal : measured;
}

int64_t PreviewTime_ChooseCatchUp(int64_t positionFrame, int64_t lastChosen, int32_t lookAhead,
                                  int32_t (*state)(void* context, int64_t frame), void* context) {
  // With 100 chosen last, position 110 and a look-ahead of 3, the search covers 105 to 109.
  const int64_t low = std::max(lastChosen, positionFrame - 2 * static_cast<int64_t>(lookAhead));
  if (!state) return positionFrame;
  for (int64_t f = low + 1; f < positionFrame; ++f) {
    if (state(context, f) == 0) return f;
  }
  return positionFrame;
}

int64_t PreviewTime_WrapLoop(int64_t frame, int64_t latencyFrames, int32_t loopOn, int64_t loopStart,
                             int64_t loopLength, double rate) {
  const int64_t shifted = frame + latencyFrames;
  if (!loopOn || latencyFrames <= 0 || loopLength == 0 || rate <= 0.0) return shifted;
  const int64_t endFrame = PreviewTime_ToFrame(loopStart + loopLength, rate);
  // Only a shift that itself crosses the loop end is wrapped. At rate 10 with a loop from 1 s to 3
  // s, frame 28 plus 4 gives 32, which wraps to 12.
  if (shifted < endFrame || frame >= endFrame) return shifted;
  const int64_t time = PreviewTime_FromFrame(shifted, rate);
  const int64_t wrapped = loopStart + ((time - loopStart) % loopLength);
  return PreviewTime_ToFrame(wrapped, rate);
}
