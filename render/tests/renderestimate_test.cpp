// The progress boxes' time estimate on renders of a start-up and then a
// steady pace, and on renders of two clips whose frames do not cost alike
// with the render's cost profile, seen as a box sees them: whole percents at
// its updates; and on simulated renders whose frames' true costs weigh the
// profile's two parts otherwise than the profile does, where the weights
// learnt from the frames done are held to the true length.
#include "render/renderestimate.h"
#include "render/rendercost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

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

// A ten-minute render of two clips, each half the frames: a start-up, then the first
// clip's frames at one cost and the second's at `second` times it. The box
// sees whole percents of the frames every 950 ms; its estimate is given a
// profile whose second half costs `modelled` times the first (0: none),
// weighed as `weights` says.
struct TwoClipCase {
  const char* name;
  double second, modelled;
  double tolerance;  // of the worst error after a tenth, past its first update there
};

double WorstTwoClipError(const TwoClipCase& c, RenderEstimateWeights weights = RenderEstimateWeights::kFixed) {
  constexpr double kStartUp = 0.13, kFirstClipSeconds = 300.0, kUpdateEvery = 0.95;
  const double total = kStartUp + kFirstClipSeconds * (1.0 + c.second);
  RenderCostProfile profile;
  profile.points = {{0.0, 0.0}, {0.5, 1.0 / (1.0 + c.modelled)}, {1.0, 1.0}};
  RenderEstimate estimate;
  estimate.weights = weights;
  double worst = 0.0;
  bool first = true;
  for (double t = kUpdateEvery; t < total; t += kUpdateEvery) {
    const double rendered = std::max(0.0, t - kStartUp) / kFirstClipSeconds;  // in first clips' times
    const double done = rendered <= 1.0 ? rendered / 2.0 : 0.5 + (rendered - 1.0) / c.second / 2.0;
    const double percent = std::floor(done * 100.0) / 100.0;
    const int64_t elapsed = int64_t(t * kEstimateTicksPerSecond);
    const double estimated =
        double(RenderEstimate_Total(&estimate, elapsed, percent, c.modelled > 0 ? &profile : nullptr)) /
        kEstimateTicksPerSecond;
    if (percent < kEstimateFromFraction) continue;
    if (first) {
      first = false;
      continue;
    }
    worst = std::max(worst, std::fabs(estimated - total) / total);
  }
  return worst;
}

TEST(RenderEstimate, WeighsTheFramesToComeByTheirCost) {
  const TwoClipCase cases[] = {
      {"the second clip's frames 1.6 times the first's, modelled exactly", 1.6, 1.6, 0.01},
      {"the second 1.6 times, modelled 1.45 times", 1.6, 1.45, 0.07},
      {"the first clip the costly one, 0.62 and modelled 0.69", 0.62, 0.69, 0.055},
  };
  for (const TwoClipCase& c : cases) {
    EXPECT_LE(WorstTwoClipError(c), c.tolerance) << c.name;
    // Counting the frames alike no pace of the part done foresees the change.
    EXPECT_GT(WorstTwoClipError({c.name, c.second, 0.0, 0.0}), 0.2) << c.name << ", frames alike";
  }
}

TEST(RenderEstimate, TrustsTheProfileHalfwayUntilItsWeightsAreLearnt) {
  // The second clip's frames cost `second` times the first's; the profile says
  // 1.69 (a quiet machine's), the machine's other work flattens the
  // difference or not. Its own weights miss the flattened case, the frames
  // alike the steep one; halfway stays within a fifth over the range.
  constexpr double kModelled = 1.69;
  const struct {
    const char* name;
    double second;
    double halfwayTolerance, fixedAtLeast;  // 0: not checked
  } cases[] = {
      {"flattened by other work to 1.15", 1.15, 0.11, 0.20},
      {"as modelled", 1.69, 0.14, 0.0},
      {"steeper than modelled, 1.89", 1.89, 0.20, 0.0},
  };
  for (const auto& c : cases) {
    const TwoClipCase twoClips{c.name, c.second, kModelled, 0.0};
    EXPECT_LE(WorstTwoClipError(twoClips, RenderEstimateWeights::kLearnt), c.halfwayTolerance) << c.name;
    if (c.fixedAtLeast > 0.0)
      EXPECT_GE(WorstTwoClipError(twoClips), c.fixedAtLeast) << c.name << ", the profile's weights";
  }
}

TEST(RenderEstimate, ACostProfileLeavesTheFirstRulesAsTheyAre) {
  RenderCostProfile profile;
  profile.points = {{0.0, 0.0}, {0.5, 0.2}, {1.0, 1.0}};
  RenderEstimate underFloor, weighed;
  EXPECT_EQ(RenderEstimate_Total(&underFloor, 100, 0.02, &profile), int64_t(100 / kRenderEstimateFloor));
  EXPECT_EQ(RenderEstimate_Total(&weighed, 500, 0.25, &profile), 2000) << "the first fraction past the floor";
  EXPECT_EQ(RenderEstimate_Total(&weighed, 6000, 1.0, &profile), 6000);
  // A profile that arrives late weighs the fractions already seen.
  RenderEstimate late, lateHalfway;
  late.weights = RenderEstimateWeights::kFixed;
  for (RenderEstimate* e : {&late, &lateHalfway}) {
    RenderEstimate_Total(e, 1000, 0.10);
    RenderEstimate_Total(e, 3000, 0.30);
  }
  // 0.04 of the cost at 10%, 0.12 at 30%: 2000 for 0.08, 0.96 to go from the first.
  EXPECT_EQ(RenderEstimate_Total(&late, 3100, 0.30, &profile), 1000 + 24000);
  // Not yet learnt, midway between that and the frames alike (2000 for 0.2, 0.9 to go).
  EXPECT_EQ(RenderEstimate_Total(&lateHalfway, 3100, 0.30, &profile), 1000 + (24000 + 9000) / 2);
}

// A render of spans of the range, each with its layers' cost a frame in the
// profile's units (its output frame costing kOutputFrame), whose frames truly
// take `perFrame` plus `perLayer` times their layers' cost (seconds). The box
// sees whole percents every 950 ms.
struct CostSpan {
  double share;       // of the range's frames
  double layers;      // the profile's layers' cost a frame
  double dearer = 0;  // seconds a frame its frames truly take beyond that
};
constexpr double kOutputFrame = 0.25;

RenderCostProfile ProfileOf(const std::vector<CostSpan>& spans) {
  double whole = 0.0, wholeLayers = 0.0;
  for (const CostSpan& span : spans) {
    whole += span.share * (kOutputFrame + span.layers);
    wholeLayers += span.share * span.layers;
  }
  RenderCostProfile profile;
  profile.points.push_back({0.0, 0.0, 0.0});
  double fraction = 0.0, cost = 0.0, layers = 0.0;
  for (const CostSpan& span : spans) {
    fraction += span.share;
    cost += span.share * (kOutputFrame + span.layers);
    layers += span.share * span.layers;
    profile.points.push_back({fraction, cost / whole, layers / wholeLayers});
  }
  return profile;
}

struct TrueCostCase {
  const char* name;
  std::vector<CostSpan> spans;
  double perFrame, perLayer;  // the frames' true cost
  double from;                // the worst error is taken from this fraction done
  double learntTolerance;
  double fixedAtLeast;  // the profile's own weights err at least this much there
};

// The worst error from `from` done (past the first update there) of the
// estimate with the profile, its weights learnt or fixed.
double WorstTrueCostError(const TrueCostCase& c, RenderEstimateWeights weights) {
  constexpr int kFrames = 15000;  // ten minutes at 25 frames a second
  constexpr double kStartUp = 0.5, kUpdateEvery = 0.95;
  const RenderCostProfile profile = ProfileOf(c.spans);
  std::vector<double> doneAt(kFrames);  // seconds when each frame is done
  double t = kStartUp;
  size_t span = 0;
  double spanEnd = c.spans[0].share;
  for (int i = 0; i < kFrames; ++i) {
    const double at = (i + 0.5) / kFrames;
    while (at > spanEnd && span + 1 < c.spans.size()) spanEnd += c.spans[++span].share;
    t += (c.perFrame + c.perLayer * c.spans[span].layers + c.spans[span].dearer) / 25.0;
    doneAt[i] = t;
  }
  const double total = t;
  RenderEstimate estimate;
  estimate.weights = weights;
  double worst = 0.0;
  bool first = true;
  int done = 0;
  for (double now = kUpdateEvery; now < total; now += kUpdateEvery) {
    while (done < kFrames && doneAt[done] <= now) ++done;
    const double percent = std::floor(double(done) / kFrames * 100.0) / 100.0;
    const double estimated =
        double(RenderEstimate_Total(&estimate, int64_t(now * kEstimateTicksPerSecond), percent, &profile)) /
        kEstimateTicksPerSecond;
    if (percent < c.from) continue;
    if (first) {
      first = false;
      continue;
    }
    worst = std::max(worst, std::fabs(estimated - total) / total);
  }
  return worst;
}

// Spans alternating between a clip whose layers cost `first` and one whose
// cost `second`, `count` of each, with a cross-fade of both between each two.
std::vector<CostSpan> Alternating(int count, double first, double second, double fade) {
  std::vector<CostSpan> spans;
  const double each = (1.0 - fade * (2 * count - 1)) / (2 * count);
  for (int i = 0; i < 2 * count; ++i) {
    if (i > 0) spans.push_back({fade, first + second});
    spans.push_back({each, i % 2 ? second : first});
  }
  return spans;
}

TEST(RenderEstimate, LearnsThePartsWeightsFromTheFramesDone) {
  const TrueCostCase cases[] = {
      // The profile has the second clip's frames 2.2 times the first's; the
      // machine's other work makes each frame's fixed share large, so truly 1.14.
      {"two clips, the second's difference flattened, once it is rendering", Alternating(1, 1.0, 2.5, 0.034), 1.0,
       0.1, 0.6, 0.03, 0.20},
      {"cuts every tenth, the difference flattened", Alternating(5, 1.0, 2.5, 0.01), 1.0, 0.1, 0.1, 0.20, 0.20},
      // The sources dearer than modelled: the second clip 3.6 times the
      // first in the profile, truly 8.5 times.
      {"two clips, the sources dearer, once the second is rendering", Alternating(1, 0.1, 1.0, 0.034), 0.02, 1.0, 0.6,
       0.03, 0.20},
  };
  for (const TrueCostCase& c : cases) {
    EXPECT_LE(WorstTrueCostError(c, RenderEstimateWeights::kLearnt), c.learntTolerance) << c.name;
    EXPECT_GE(WorstTrueCostError(c, RenderEstimateWeights::kFixed), c.fixedAtLeast) << c.name << ", the profile's weights";
  }
}

TEST(RenderEstimate, TrustsTheLearntWeightsAsFarAsTheFramesTellThePartsApart) {
  // Two clips as the render bench's DV project has them on a loaded machine:
  // the profile's 1.69 flattened to about 1.2, and the cross-fade's frames
  // dearer than their two layers (the second source opened, the transition).
  std::vector<CostSpan> spans = Alternating(1, 1.0, 1.69, 0.034);
  spans[1].dearer = 2.0;
  const TrueCostCase c{"two clips, a dear cross-fade, just after it", spans, 1.0, 0.3, 0.5, 0.0, 0.0};
  const double halfway = WorstTrueCostError(c, RenderEstimateWeights::kLearnt);
  const double wholly = WorstTrueCostError(c, RenderEstimateWeights::kLearntOverFixed);
  EXPECT_LE(halfway, 0.11) << c.name;
  EXPECT_GE(wholly, 0.20) << c.name << ", the learnt weights wholly trusted";
}

TEST(RenderEstimate, KeepsTheProfilesWeightsWhileTheFramesDoneTellNothing) {
  // One kind of span so far: nothing learnt. The earlier rule keeps the
  // profile's own weights; the window's goes midway between them and the
  // frames alike (its reference: the two estimates apart, averaged).
  const TrueCostCase c{"two clips, the first rendering", Alternating(1, 1.0, 2.5, 0.034), 1.0, 0.1, 0.1, 0.0,
                      0.0};
  const RenderCostProfile profile = ProfileOf(c.spans);
  RenderEstimate learnt, learntOverFixed, fixed, alike;
  learntOverFixed.weights = RenderEstimateWeights::kLearntOverFixed;
  fixed.weights = RenderEstimateWeights::kFixed;
  for (int percent = 1; percent < 48; ++percent) {
    const int64_t elapsed = 5000000 + int64_t(percent) * 3000000;
    const double fraction = percent / 100.0;
    const int64_t fixedTotal = RenderEstimate_Total(&fixed, elapsed, fraction, &profile);
    const int64_t alikeTotal = RenderEstimate_Total(&alike, elapsed, fraction);
    EXPECT_EQ(RenderEstimate_Total(&learntOverFixed, elapsed, fraction, &profile), fixedTotal) << percent << "%";
    const int64_t halfway = RenderEstimate_Total(&learnt, elapsed, fraction, &profile);
    if (fraction < kRenderEstimateFloor) {
      EXPECT_EQ(halfway, fixedTotal) << percent << "%, under the floor";
      continue;
    }
    EXPECT_NEAR(double(halfway), (1.0 - kRenderEstimateUnlearntAlike) * double(fixedTotal) +
                                     kRenderEstimateUnlearntAlike * double(alikeTotal), 1.0)
        << percent << "%";
    EXPECT_GT(fixedTotal, alikeTotal) << percent << "%: the second clip's frames cost more";
  }
  // A profile that knows no layers' part (all 0) is never learnt from.
  RenderCostProfile noParts;
  noParts.points = {{0.0, 0.0}, {0.5, 0.2}, {1.0, 1.0}};
  RenderEstimate a, b;
  a.weights = RenderEstimateWeights::kLearntOverFixed;
  b.weights = RenderEstimateWeights::kFixed;
  for (int percent = 1; percent < 100; ++percent) {
    const int64_t elapsed = int64_t(percent) * (percent < 50 ? 1000000 : 4000000);
    EXPECT_EQ(RenderEstimate_Total(&a, elapsed, percent / 100.0, &noParts),
              RenderEstimate_Total(&b, elapsed, percent / 100.0, &noParts))
        << percent << "%";
  }
}

}  // namespace
