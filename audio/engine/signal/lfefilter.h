// The low-pass filter of a 5.1 mix's LFE channel: a Butterworth low-pass of
// order 3, 5 or 8 (filter quality 0, 1, 2) at the project's cutoff, as
// cascaded second-order sections (and one first-order section for the odd
// orders) designed by the bilinear transform with the cutoff prewarped, so
// that the cutoff is exactly 3 dB down at any sample rate. The engine's own
// filter: the kernel layer has no IIR filter class.
#pragma once

#include <cstdint>
#include <vector>

constexpr int32_t LFEFILTER_QUALITY_MAX = 2;

class LfeFilter {
 public:
  // Designs the filter again only when the cutoff, quality or rate differ
  // from what it was designed for (the state is cleared then). False for a
  // cutoff not below half the rate, a quality outside 0..2 or a zero rate
  // (the filter then passes its input unchanged).
  bool Design(double cutoffHz, int32_t quality, uint32_t rate);
  int32_t Order() const { return order_; }
  // Filters `frames` samples in place, `stride` floats apart.
  void Process(float* samples, uint32_t frames, uint32_t stride);
  // Clears the filter's memory (after a jump in the played position).
  void Reset();

 private:
  struct Section {
    double b0, b1, b2, a1, a2;  // a0 normalised to 1
    double z1 = 0, z2 = 0;      // transposed direct form II state
  };
  std::vector<Section> sections_;
  double cutoff_ = 0;
  int32_t quality_ = -1;
  uint32_t rate_ = 0;
  int32_t order_ = 0;
};
