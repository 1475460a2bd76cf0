#include "render/renderestimate.h"

#include <algorithm>
#include <cmath>

#include "render/rendercost.h"

namespace {

// The layers' part is told from the frames' once this share of its spread
// over the fractions seen is not the frames' (one minus the two parts'
// correlation squared): within spans of one kind the two grow together.
constexpr double kPartsApart = 5e-4;
// And once this many fractions were seen since the first.
constexpr size_t kFitLeast = 4;
// The learnt weights are trusted wholly once this share of the spread is not
// the frames' (below it in proportion, the rest the estimate without them):
// a render of two clips reaches about 0.024 by its end, and just after the
// second clip starts its frames tell little (that source opened, the
// cross-fade's frames dearer than their two layers).
constexpr double kPartsWhollyApart = 0.05;

// The whole time from the fractions seen since the first, fitted to a start
// plus a time a frame and a time a unit of the layers' cost (least squares;
// neither time below 0), and how far it is trusted (0 to 1); false while the
// fractions seen cannot tell the two parts apart.
bool LearntTotal(const RenderEstimate& e, const RenderCostProfile* costs, double* total, double* trust) {
  if (e.seen.size() < kFitLeast) return false;
  const size_t n = e.seen.size();
  std::vector<RenderCostParts> parts(n);
  double meanFrames = 0.0, meanSources = 0.0, meanTime = 0.0;
  for (size_t i = 0; i < n; ++i) {
    parts[i] = RenderCost_PartsAt(costs, e.seen[i].fraction);
    meanFrames += parts[i].frames;
    meanSources += parts[i].sources;
    meanTime += double(e.seen[i].elapsed);
  }
  meanFrames /= double(n);
  meanSources /= double(n);
  meanTime /= double(n);
  double ff = 0.0, ss = 0.0, fs = 0.0, ft = 0.0, st = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double f = parts[i].frames - meanFrames, s = parts[i].sources - meanSources;
    const double t = double(e.seen[i].elapsed) - meanTime;
    ff += f * f;
    ss += s * s;
    fs += f * s;
    ft += f * t;
    st += s * t;
  }
  const double determinant = ff * ss - fs * fs;
  if (ff <= 0.0 || ss <= 0.0 || determinant <= kPartsApart * ff * ss) return false;
  double perFrames = (ft * ss - st * fs) / determinant, perSources = (st * ff - ft * fs) / determinant;
  // A part weighed below 0 weighs nothing: the other alone, fitted again.
  if (perFrames < 0.0) {
    perFrames = 0.0;
    perSources = std::max(0.0, st / ss);
  } else if (perSources < 0.0) {
    perSources = 0.0;
    perFrames = std::max(0.0, ft / ff);
  }
  const RenderCostParts last = parts.back();
  *total = double(e.seen.back().elapsed) + perFrames * (1.0 - last.frames) + perSources * (1.0 - last.sources);
  *trust = std::min(1.0, (determinant / (ff * ss)) / kPartsWhollyApart);
  return true;
}

// The whole time at the pace of the cost done since the first fraction past
// 0 (every frame alike without `costs`); false before a second fraction.
bool PaceTotal(const RenderEstimate& e, const RenderCostProfile* costs, double* total) {
  if (e.firstFraction <= 0.0 || e.lastFraction <= e.firstFraction) return false;
  const double first = RenderCost_DoneAt(costs, e.firstFraction), last = RenderCost_DoneAt(costs, e.lastFraction);
  if (last <= first) return false;
  const double pace = double(e.elapsedAtLast - e.elapsedAtFirst) / (last - first);
  *total = double(e.elapsedAtFirst) + pace * (1.0 - first);
  return true;
}

}  // namespace

int64_t RenderEstimate_Total(RenderEstimate* e, int64_t elapsed, double fraction, const RenderCostProfile* costs) {
  if (fraction >= 1.0) return elapsed;
  // A fraction is timed when it is first seen: a box sees the same percent
  // at several updates, and only the first is when it was reached.
  if (fraction != e->lastFraction) {
    e->lastFraction = fraction;
    e->elapsedAtLast = elapsed;
    if (e->firstFraction <= 0.0 && fraction > 0.0) {
      e->firstFraction = fraction;
      e->elapsedAtFirst = elapsed;
    }
    if (fraction > 0.0) e->seen.push_back({fraction, elapsed});
  }
  if (fraction < kRenderEstimateFloor) return int64_t(double(elapsed) / kRenderEstimateFloor);
  double learnt = 0.0, trust = 0.0;
  const bool learns = costs && e->weights != RenderEstimateWeights::kFixed && LearntTotal(*e, costs, &learnt, &trust);
  if (learns && e->weights == RenderEstimateWeights::kLearntOverFixed) trust = 1.0;
  if (learns && trust >= 1.0) return std::max(int64_t(std::llround(learnt)), elapsed);
  double weighed = 0.0, alike = 0.0;
  if (!PaceTotal(*e, costs, &weighed)) return std::max(int64_t(double(e->elapsedAtLast) / fraction), elapsed);
  // Not yet learnt, the profile's weights are trusted halfway: the time
  // left midway between theirs and that of the frames alike.
  if (costs && e->weights == RenderEstimateWeights::kLearnt && PaceTotal(*e, nullptr, &alike))
    weighed = (1.0 - kRenderEstimateUnlearntAlike) * weighed + kRenderEstimateUnlearntAlike * alike;
  if (learns) weighed = trust * learnt + (1.0 - trust) * weighed;
  return std::max(int64_t(weighed), elapsed);
}
