/*
 * Draws a caption byte pair as one row of video by working out, for each pixel, which part of the
 * signal covers it and turning that into luma.
 */
#include "video/line21waveform.h"

#include <cmath>

#include "media/line21.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr uint8_t kNeutralChroma = 128;
}  // namespace

HRESULT CC608_LineWaveform(uint8_t first, uint8_t second, int width, uint8_t* row) {
  if (!row || width < 64) return E_INVALIDARG;
  const double scale = width / 720.0;
  const double bit = kLine21RowSampleRate / kLine21BitRate * scale;
  const double start = kLine21RunInStart * scale;
  const double dataStart = start + kLine21RunInCycles * bit;
  // The first byte takes the low half, so shifting right by the bit index sends it before the
  // second.
  const uint16_t data = static_cast<uint16_t>(first | (second << 8));
  for (int x = 0; x < width; ++x) {
    const double s = x;
    double level = 0.0;              // 0 black .. 1 high
    if (s >= start && s < dataStart) {
      // A raised cosine starts and ends its cycles at 0, so the run-in meets black without a step;
      // a quarter cycle in, level is 0.5 and luma 71.
      level = 0.5 * (1.0 - std::cos(2.0 * kPi * (s - start) / bit));
    } else if (s >= dataStart) {
      const int index = static_cast<int>((s - dataStart) / bit);
      if (index < kLine21StartBits) level = index == kLine21StartBits - 1 ? 1.0 : 0.0;
      else if (index < kLine21StartBits + kLine21DataBits) level = (data >> (index - kLine21StartBits)) & 1;
    }
    const uint8_t y = static_cast<uint8_t>(std::lround(kLine21Black + level * (kLine21High - kLine21Black)));
    row[2 * x] = kNeutralChroma;  // U for even pixels, V for odd ones
    row[2 * x + 1] = y;
  }
  return S_OK;
}
