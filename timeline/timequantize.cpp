#include "timeline/timequantize.h"

#include <cmath>

#include "framework/rounding.h"

namespace {

constexpr double kRoundBias = 1.5e-8;
constexpr double kTolerantHalf = 0.499999985;

int64_t g_selectionStart = 0;
int64_t g_selectionLength = 0;

int64_t RoundNearest(double x) { return static_cast<int64_t>(std::floor(x + kRoundBias + 0.5)); }

}  // namespace

int64_t TimeQuantize_ToFrame(int64_t time, double rate) {
  if (!(rate > 0.0)) return time;
  const int64_t frames = QzRoundNearestInt64(static_cast<double>(time) * 1e-7 * rate + 1.5e-8);
  return FloorToInt64(static_cast<double>(frames) * 10000000.0 / rate + 0.00001);
}

void Timeline_SetTimeSelection(int64_t start, int64_t length) {
  g_selectionStart = start;
  g_selectionLength = length;
}

void TimeSelection_Get(int64_t* start, int64_t* length) {
  if (start) *start = g_selectionStart;
  if (length) *length = g_selectionLength;
}

int64_t FrameFloorIndex(int64_t time, double fps) {
  return RoundNearest(static_cast<double>(time) * 1e-7 * fps - kTolerantHalf);
}

int64_t FrameCeilIndex(int64_t time, double fps) {
  return RoundNearest(static_cast<double>(time) * 1e-7 * fps + kTolerantHalf);
}

namespace {
int64_t FrameIndexToTime(int64_t n, double fps) {
  return RoundNearest(static_cast<double>(n) * 10000000.0 / fps + 1e-5 - kTolerantHalf);
}
}  // namespace

int64_t QuantizeTimeToFrameFloor(int64_t time, double fps) {
  if (!(fps > 0.0)) return time;
  if (TimeQuantize_ToFrame(time, fps) == time) return time;
  return FrameIndexToTime(FrameFloorIndex(time, fps), fps);
}

int64_t QuantizeTimeToFrameCeil(int64_t time, double fps) {
  if (!(fps > 0.0)) return time;
  if (TimeQuantize_ToFrame(time, fps) == time) return time;
  return FrameIndexToTime(FrameCeilIndex(time, fps), fps);
}
