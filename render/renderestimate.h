// The estimate of a render's whole time from its progress: the time taken so
// far plus what is left at elapsed over the fraction done, weighed with the
// rate of the most recent part, so that a render whose pictures grow slower
// or faster part way (a harder clip, a machine that grew busy) is caught up
// with sooner than by the plain rule. Fed with each report (time since the
// render started, fraction done); reports that do not move the fraction on
// are ignored, so a caller may feed it at every look. Not thread-safe: one
// feeder, who also asks.
#pragma once

#include <cstdint>

struct RenderProgressPoint {
  int64_t elapsed;  // 100-ns units since the render started
  double fraction;  // 0..1
};

class RenderTimeEstimate {
 public:
  // Records a report. Fractions at or below the last recorded one, or
  // outside (0, 1], change nothing.
  void Add(int64_t elapsed, double fraction);
  // The whole render's time estimated from the reports (100-ns units); 0
  // before the first report with work done.
  int64_t Total() const;
  // The fraction of the last recorded report (0 before any).
  double Fraction() const;
  void Reset();

 private:
  // Reports kept: the first, then one each time the fraction passes another
  // step of the render, so that the points stay spread over it however many
  // reports come; the latest report is held beside them.
  static constexpr int kPointSteps = 200;
  RenderProgressPoint points_[kPointSteps + 2] = {};
  int count_ = 0;
  RenderProgressPoint latest_ = {};
};

// The time a render whose work so far took `elapsed` for `fraction` of it
// takes at that rate (elapsed over the fraction done): the plain rule, for
// comparison; 0 when nothing is done.
int64_t RenderEstimate_ElapsedOverFraction(int64_t elapsed, double fraction);
