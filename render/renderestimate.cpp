#include "render/renderestimate.h"

#include <algorithm>

namespace {

// The recent part: the last quarter of the work done, at least this much of
// the render; shorter than the least span, it is not told apart.
constexpr double kEstimateRecentShare = 0.25;
constexpr double kEstimateRecentLeast = 0.05;
constexpr double kEstimateLeastSpan = 0.02;
// The recent rate's weight against elapsed over the fraction done. Measured
// on renders whose second half runs slower than the first, more weight made
// the estimates before the change worse (the start-up's time, spread over
// the work by the plain rule, offsets part of it) for little gain after.
constexpr double kEstimateRecentWeight = 0.25;

}  // namespace

int64_t RenderEstimate_ElapsedOverFraction(int64_t elapsed, double fraction) {
  if (!(fraction > 0.0)) return 0;
  return int64_t(double(elapsed) / std::min(1.0, fraction));
}

void RenderTimeEstimate::Add(int64_t elapsed, double fraction) {
  if (!(fraction > 0.0) || fraction > 1.0) return;
  if (count_ > 0 && (fraction <= latest_.fraction || elapsed < latest_.elapsed)) return;
  latest_ = {elapsed, fraction};
  if (count_ == 0 || (fraction - points_[count_ - 1].fraction) * kPointSteps >= 1.0 || fraction >= 1.0)
    if (count_ < kPointSteps + 2) points_[count_++] = latest_;
}

double RenderTimeEstimate::Fraction() const { return count_ ? latest_.fraction : 0.0; }

void RenderTimeEstimate::Reset() { count_ = 0; }

int64_t RenderTimeEstimate::Total() const {
  if (count_ == 0) return 0;
  const RenderProgressPoint& last = latest_;
  if (last.fraction >= 1.0) return last.elapsed;
  // Time per whole render: elapsed over the fraction done, and over the recent part.
  const double overall = double(last.elapsed) / last.fraction;
  const double recentFrom = last.fraction - std::max(kEstimateRecentLeast, kEstimateRecentShare * last.fraction);
  int from = count_ - 1;
  while (from > 0 && (points_[from].fraction > recentFrom || points_[from].fraction >= last.fraction)) --from;
  const RenderProgressPoint& start = points_[from];
  const double span = last.fraction - start.fraction;
  const double recent = span >= kEstimateLeastSpan && last.elapsed > start.elapsed
                            ? double(last.elapsed - start.elapsed) / span
                            : overall;
  const double perWhole = kEstimateRecentWeight * recent + (1.0 - kEstimateRecentWeight) * overall;
  return last.elapsed + int64_t((1.0 - last.fraction) * perWhole);
}
