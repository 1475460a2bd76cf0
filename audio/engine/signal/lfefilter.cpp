/*
 * Builds a Butterworth low-pass as a chain of second-order sections, plus a first-order one for
 * odd orders, and runs samples through it in place. The design step must succeed before processing
 * has an effect, because an empty chain passes samples unchanged. Each section keeps its own state
 * between calls, so consecutive blocks join without a break until a reset or a new design.
 */
#include "audio/engine/signal/lfefilter.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kOrderOfQuality[LFEFILTER_QUALITY_MAX + 1] = {3, 5, 8};

}  // namespace

bool LfeFilter::Design(double cutoffHz, int32_t quality, uint32_t rate) {
  // An unchanged design returns early and so keeps the filter state, which makes it cheap to call
  // for every block.
  if (cutoffHz == cutoff_ && quality == quality_ && rate == rate_ && !sections_.empty()) return true;
  // Emptied before the checks, so a rejected design leaves a pass-through filter and not the
  // previous one.
  sections_.clear();
  order_ = 0;
  cutoff_ = cutoffHz, quality_ = quality, rate_ = rate;
  if (rate == 0 || quality < 0 || quality > LFEFILTER_QUALITY_MAX || !(cutoffHz > 0) || cutoffHz * 2 >= rate)
    return false;
  const int32_t order = kOrderOfQuality[quality];
  const double w0 = 2 * kPi * cutoffHz / rate;
  const double cosW = std::cos(w0), sinW = std::sin(w0);
  // The poles' angles from the negative real axis: (2k+1)pi/2N for an even
  // order, k pi/N (k from 1) for an odd one, whose real pole is the
  // first-order section.
  for (int32_t k = 0; k < order / 2; ++k) {
    // Order 3 has one pair at pi/3, giving a Q of 1; its real pole is handled after the loop.
    const double phi = order % 2 == 0 ? kPi * (2 * k + 1) / (2.0 * order) : kPi * (k + 1) / double(order);
    const double q = 1.0 / (2.0 * std::cos(phi));
    const double alpha = sinW / (2.0 * q), a0 = 1.0 + alpha;
    Section s;
    // The numerator and denominator sums are equal, so each section has a gain of 1 at 0 Hz.
    s.b0 = s.b2 = (1.0 - cosW) / 2.0 / a0;
    s.b1 = (1.0 - cosW) / a0;
    s.a1 = -2.0 * cosW / a0;
    s.a2 = (1.0 - alpha) / a0;
    sections_.push_back(s);
  }
  if (order % 2) {
    const double t = std::tan(w0 / 2.0);
    Section s;
    s.b0 = s.b1 = t / (1.0 + t);
    // Zero second-order terms let this section run through the same loop as the others.
    s.b2 = 0.0;
    s.a1 = (t - 1.0) / (t + 1.0);
    s.a2 = 0.0;
    sections_.push_back(s);
  }
  order_ = order;
  return true;
}

void LfeFilter::Reset() {
  for (Section& s : sections_) s.z1 = s.z2 = 0;
}

void LfeFilter::Process(float* samples, uint32_t frames, uint32_t stride) {
  if (sections_.empty()) return;
  for (uint32_t f = 0; f < frames; ++f) {
    double x = samples[size_t(f) * stride];
    for (Section& s : sections_) {
      const double y = s.b0 * x + s.z1;
      // z1 needs the old z2, so it must be updated first.
      s.z1 = s.b1 * x - s.a1 * y + s.z2;
      s.z2 = s.b2 * x - s.a2 * y;
      x = y;
    }
    samples[size_t(f) * stride] = float(x);
  }
}
