#include "audio/engine/signal/windfilter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kWindFilterPi = 3.14159265358979323846;
// The cut-off as a share of the output's half rate: the window's transition
// band lies around it, ending just past the half rate.
constexpr double kWindCutOffShare = 0.9;
// The kernel's half width in steps: 16 zero crossings either side.
constexpr double kWindHalfWidthSteps = 16.0;
// However fast the wind, a frame reads at most this many frames either side
// (full quality up to 32 times normal speed, a wider transition beyond).
constexpr double kWindMostHalfWidth = 512.0;
constexpr int kWindTablePerFrame = 64;
// Channels summed in double precision (more are summed in the output itself).
constexpr int32_t kWindChannelsSummed = 8;

}  // namespace

int64_t WindFilter::Reach(double step) {
  return int64_t(std::ceil(std::min(kWindHalfWidthSteps * step, kWindMostHalfWidth))) + 1;
}

void WindFilter::Prepare(double step) {
  if (step == step_ && !table_.empty()) return;
  step_ = step;
  halfWidth_ = std::min(kWindHalfWidthSteps * step, kWindMostHalfWidth);
  // The cut-off in cycles a normal-rate frame.
  const double cutOff = kWindCutOffShare * 0.5 / step;
  const size_t points = size_t(std::ceil(halfWidth_ * kWindTablePerFrame)) + 2;
  table_.assign(points, 0.0f);
  for (size_t i = 0; i < points; ++i) {
    const double x = double(i) / kWindTablePerFrame;
    if (x >= halfWidth_) break;
    const double arg = 2 * kWindFilterPi * cutOff * x;
    const double sinc = x == 0 ? 1.0 : std::sin(arg) / arg;
    // Blackman over the whole width, centred on the place.
    const double w = (x / halfWidth_ + 1.0) / 2.0;
    const double window = 0.42 - 0.5 * std::cos(2 * kWindFilterPi * w) + 0.08 * std::cos(4 * kWindFilterPi * w);
    table_[i] = float(sinc * window);
  }
}

double WindFilter::Weight(double distance) const {
  const double at = std::fabs(distance) * kWindTablePerFrame;
  const size_t i = size_t(at);
  if (i + 1 >= table_.size()) return 0.0;
  const double f = at - double(i);
  return double(table_[i]) + f * (double(table_[i + 1]) - double(table_[i]));
}

void WindFilter::At(double place, const float* frames, int64_t lo, int64_t span, int32_t channels,
                    float* out) const {
  const int64_t first = int64_t(std::ceil(place - halfWidth_));
  const int64_t last = int64_t(std::floor(place + halfWidth_));
  double sums[kWindChannelsSummed] = {};
  std::fill(out, out + channels, 0.0f);
  double total = 0;
  for (int64_t k = first; k <= last; ++k) {
    const double w = Weight(double(k) - place);
    total += w;
    if (k < lo || k >= lo + span || w == 0.0) continue;
    const float* frame = frames + size_t(k - lo) * size_t(channels);
    if (channels <= kWindChannelsSummed) {
      for (int32_t c = 0; c < channels; ++c) sums[c] += w * double(frame[c]);
    } else {
      for (int32_t c = 0; c < channels; ++c) out[c] += float(w * double(frame[c]));
    }
  }
  // The weights are scaled to one at the place so that a steady level passes as it is.
  const double scale = total > 0 ? 1.0 / total : 0.0;
  if (channels <= kWindChannelsSummed) {
    for (int32_t c = 0; c < channels; ++c) out[c] = float(sums[c] * scale);
  } else {
    for (int32_t c = 0; c < channels; ++c) out[c] = float(double(out[c]) * scale);
  }
}
