// The progress boxes' time estimate on renders of a start-up and then a
// steady pace, seen as a box sees them: whole percents at its updates.
#include "render/renderestimate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

constexpr int64_t kEstimateTicksPerSecond = 10000000;
constexpr double kEstimateFromFraction = 0.10;

struct EstimateCase {
  const char* name;
  double startUp, total;  // seconds: before the first frame, and the whole render
  double updateEvery;     // seconds between the box's updates
  double tolerance;       // of the estimate's error after kEstimateFromFraction, once past its first update there
};

// The worst error after kEstimateFromFraction, leaving out the first update
// past it where `skipFirst` (one percent seen since the first is not yet a pace).
double WorstEstimateError(const EstimateCase& c, bool skipFirst) {
  RenderEstimate estimate;
  double worst = 0.0;
  bool first = true;
  for (double t = c.updateEvery; t < c.total; t += c.updateEvery) {
    const double done = t <= c.startUp ? 0.0 : (t - c.startUp) / (c.total - c.startUp);
    const double percent = std::floor(done * 100.0) / 100.0;
    const int64_t elapsed = int64_t(t * kEstimateTicksPerSecond);
    const double total = double(RenderEstimate_Total(&estimate, elapsed, percent)) / kEstimateTicksPerSecond;
    if (percent < kEstimateFromFraction) continue;
    if (first && skipFirst) {
      first = false;
      continue;
    }
    worst = std::max(worst, std::fabs(total - c.total) / c.total);
  }
  return worst;
}

TEST(RenderEstimate, StartUpIsNotTakenAsAShareOfEveryFrame) {
  const EstimateCase cases[] = {
      // The box's updates come every 950 ms.
      {"a ten-minute render with a two-second start", 2.0, 600.0, 0.95, 0.01},
      {"a minute's render, a fifth of it start-up", 12.0, 60.0, 0.95, 0.03},
      // A box that sees every frame's progress (1% each 60 ms).
      {"a six-second render with a 130 ms start", 0.13, 6.2, 0.06, 0.02},
  };
  for (const EstimateCase& c : cases) EXPECT_LE(WorstEstimateError(c, true), c.tolerance) << c.name;
}

TEST(RenderEstimate, BeforeAPaceIsSeen) {
  RenderEstimate estimate;
  // Under the floor: the elapsed time over the floor.
  EXPECT_EQ(RenderEstimate_Total(&estimate, 100, 0.0), int64_t(100 / kRenderEstimateFloor));
  EXPECT_EQ(RenderEstimate_Total(&estimate, 200, 0.02), int64_t(200 / kRenderEstimateFloor));
  // One fraction past the floor since the first: the elapsed time over it,
  // timed when it was first seen, not at a later update that saw it again.
  EXPECT_EQ(RenderEstimate_Total(&estimate, 1000, 0.02), int64_t(1000 / kRenderEstimateFloor));
  RenderEstimate fresh;
  EXPECT_EQ(RenderEstimate_Total(&fresh, 500, 0.25), 2000);
  EXPECT_EQ(RenderEstimate_Total(&fresh, 700, 0.25), 2000);
  // Never less than the time already taken; the time taken once all is done.
  EXPECT_EQ(RenderEstimate_Total(&fresh, 5000, 0.25), 5000);
  EXPECT_EQ(RenderEstimate_Total(&fresh, 6000, 1.0), 6000);
}

}  // namespace
