#include "render/renderestimate.h"

#include <algorithm>

#include "render/rendercost.h"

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
  }
  if (fraction < kRenderEstimateFloor) return int64_t(double(elapsed) / kRenderEstimateFloor);
  if (e->firstFraction > 0.0 && e->lastFraction > e->firstFraction) {
    const double first = RenderCost_DoneAt(costs, e->firstFraction), last = RenderCost_DoneAt(costs, e->lastFraction);
    if (last > first) {
      const double pace = double(e->elapsedAtLast - e->elapsedAtFirst) / (last - first);
      const int64_t total = e->elapsedAtFirst + int64_t(pace * (1.0 - first));
      return std::max(total, elapsed);
    }
  }
  return std::max(int64_t(double(e->elapsedAtLast) / fraction), elapsed);
}
