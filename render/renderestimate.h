#pragma once
// The time estimate of a render's progress boxes (the render job's window,
// the take render's box): the whole render's time from the time elapsed and
// the fraction done, as a box sees them at its updates. The time before the
// first progress the box sees (the sources opened, the writer started, the
// first frames rendered ahead) is not taken as a share of every frame: the
// rest goes at the pace of the progress since then. Before a second
// progress is seen, the elapsed time over the fraction done. Given the
// render's cost profile (render/rendercost.h), the pace is of the cost done
// rather than of the frames, so frames still to come that cost more (or
// less) than those done weigh as much more (or less) in the time left. Once
// the frames done tell the profile's two parts apart (spans whose layers
// cost differently against their frames), the parts' weights are learnt
// from them: the time at each fraction seen fitted by least squares to a
// start, a time a frame and a time a unit of the layers' cost, so the frames
// to come weigh what this machine takes for them now; the learnt estimate
// weighs in as far as the fractions seen tell the parts apart (a render of
// two clips never wholly), the rest the estimate without it. That one
// trusts the profile's weights halfway: its time left is midway between the
// profile's and that of the frames counted alike, since the profile's share
// of the layers is what a quiet machine takes, and other work on the
// processors makes every frame's own share the larger.
#include <cstdint>
#include <vector>

struct RenderCostProfile;

// Below this fraction done the estimate is the elapsed time over it.
constexpr double kRenderEstimateFloor = 0.04;

// How a profile's two parts are weighed.
enum class RenderEstimateWeights {
  kLearnt,           // learnt once told apart; until then the profile's halfway to frames alike
  kLearntOverFixed,  // learnt once told apart; until then the profile's own
  kFixed,            // the profile's own throughout
};

// The share of the frames alike in the cost done while the parts' weights
// are not yet learnt (RenderEstimateWeights::kLearnt).
constexpr double kRenderEstimateUnlearntAlike = 0.5;

struct RenderEstimate {
  double lastFraction = -1.0;
  int64_t elapsedAtLast = 0;    // when lastFraction was first seen
  double firstFraction = -1.0;  // the first fraction past 0 seen
  int64_t elapsedAtFirst = 0;
  struct Seen {
    double fraction;
    int64_t elapsed;  // when first seen
  };
  std::vector<Seen> seen;  // each fraction past 0, in the order seen
  RenderEstimateWeights weights = RenderEstimateWeights::kLearnt;
};

// The whole render's estimated time (in the elapsed time's units) at
// `elapsed` with `fraction` of it done (0 to 1); the elapsed time once all
// is done. `costs` weighs the fractions (null: every frame alike); it may
// arrive or go at any update, the fractions seen are kept either way.
int64_t RenderEstimate_Total(RenderEstimate* estimate, int64_t elapsed, double fraction,
                             const RenderCostProfile* costs = nullptr);
