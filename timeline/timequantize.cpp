#include "timeline/timequantize.h"

#include <cmath>

#include "framework/rounding.h"

namespace {

int64_t g_selectionStart = 0;
int64_t g_selectionLength = 0;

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
