// The render time estimate against renders whose real length is known (a
// start-up before the first frames, a steady rate, a rate that changes half
// way), beside elapsed over the fraction done; reports the estimate must
// ignore; and a long render's many reports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "render/renderestimate.h"

namespace {

constexpr int64_t kEstimateSecond = 10000000;

// A render of `steps` equal parts after `startup` seconds: the first half's
// parts take `first` seconds each, the second half's `second`. The reports
// come at each part's end; the last is the render's real length.
std::vector<RenderProgressPoint> Render(double startup, double first, double second, int steps) {
  std::vector<RenderProgressPoint> points;
  double t = startup;
  for (int i = 1; i <= steps; ++i) {
    t += i <= steps / 2 ? first : second;
    points.push_back({int64_t(t * kEstimateSecond), double(i) / steps});
  }
  return points;
}

double Error(int64_t estimate, int64_t real) { return std::fabs(double(estimate - real)) / double(real); }

struct EstimateCase {
  const char* name;
  double startup, first, second;
  double at;      // the fraction done when the estimate is checked
  double within;  // the estimate's error then, at most
  double plain;   // elapsed over the fraction done is off by about this much then
};

TEST(RenderTimeEstimate, ComesCloserThanElapsedOverDoneWhereTheRenderIsNotUniform) {
  const EstimateCase cases[] = {
      // Half way the pictures grow twice as slow (or fast): the recent rate is weighed in.
      {"slower second half", 0.5, 0.1, 0.2, 0.70, 0.095, 0.124},
      {"faster second half", 0.5, 0.2, 0.1, 0.70, 0.115, 0.152},
      // The opening's time is spread over the work as the plain rule does,
      // less so once its part is past.
      {"a slow start", 4.0, 0.1, 0.1, 0.10, 1.94, 2.57},
      // A steady render is estimated as it runs.
      {"steady", 0.0, 0.1, 0.1, 0.20, 0.001, 0.0},
  };
  for (const EstimateCase& c : cases) {
    const std::vector<RenderProgressPoint> points = Render(c.startup, c.first, c.second, 100);
    const int64_t real = points.back().elapsed;
    RenderTimeEstimate estimate;
    for (const RenderProgressPoint& p : points) {
      estimate.Add(p.elapsed, p.fraction);
      if (p.fraction + 1e-9 < c.at) continue;
      EXPECT_LE(Error(estimate.Total(), real), c.within) << c.name;
      EXPECT_NEAR(Error(RenderEstimate_ElapsedOverFraction(p.elapsed, p.fraction), real), c.plain, 0.005) << c.name;
      break;
    }
  }
}

TEST(RenderTimeEstimate, IgnoresReportsThatDoNotMoveOnAndEndsAtTheRealLength) {
  RenderTimeEstimate estimate;
  EXPECT_EQ(estimate.Total(), 0);
  estimate.Add(5 * kEstimateSecond, 0.0);  // nothing done yet
  estimate.Add(5 * kEstimateSecond, -0.5);
  estimate.Add(5 * kEstimateSecond, std::nan(""));
  EXPECT_EQ(estimate.Total(), 0);
  EXPECT_EQ(estimate.Fraction(), 0.0);
  // One report: elapsed over the fraction done.
  estimate.Add(2 * kEstimateSecond, 0.01);
  EXPECT_EQ(estimate.Total(), 200 * kEstimateSecond);
  // The same fraction looked at again later, and a step back, change nothing.
  estimate.Add(3 * kEstimateSecond, 0.01);
  estimate.Add(4 * kEstimateSecond, 0.005);
  estimate.Add(5 * kEstimateSecond, 1.5);
  EXPECT_EQ(estimate.Total(), 200 * kEstimateSecond);
  // 11% in 12 s, the last 10% of it in 10 s: a quarter of 100 s a render, three quarters of 109.1.
  estimate.Add(12 * kEstimateSecond, 0.11);
  EXPECT_NEAR(double(estimate.Total()) / kEstimateSecond, 12 + 0.89 * (0.25 * 100 + 0.75 * 12 / 0.11), 1e-3);
  estimate.Add(90 * kEstimateSecond, 1.0);
  EXPECT_EQ(estimate.Total(), 90 * kEstimateSecond);
  estimate.Reset();
  EXPECT_EQ(estimate.Total(), 0);
}

TEST(RenderTimeEstimate, AReportForEveryFrameOfALongRenderKeepsTheRecentPart) {
  // 100,000 frames, the second half three times as slow: the points kept
  // stay spread over the render, so the recent part is still the recent part.
  constexpr int kFrames = 100000;
  constexpr double kFast = 0.01, kSlow = 0.03;
  RenderTimeEstimate estimate;
  double t = 1.0;
  int i = 1;
  for (; i <= kFrames * 8 / 10; ++i) {
    t += i <= kFrames / 2 ? kFast : kSlow;
    estimate.Add(int64_t(t * kEstimateSecond), double(i) / kFrames);
  }
  const int64_t real = int64_t((t + (kFrames - i + 1) * kSlow) * kEstimateSecond);
  const int64_t plain = RenderEstimate_ElapsedOverFraction(int64_t(t * kEstimateSecond), estimate.Fraction());
  // Elapsed over done is 12.5% short here; the recent rate's weight makes it 9.4%.
  EXPECT_LT(Error(estimate.Total(), real), 0.8 * Error(plain, real));
  EXPECT_LT(Error(estimate.Total(), real), 0.1);
}

}  // namespace
