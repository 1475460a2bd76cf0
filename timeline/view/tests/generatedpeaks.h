// Peak readers over generated audio for the painting tests and benchmarks:
// one over explicit samples (exact minima and maxima of each cell's range,
// every request logged), and one over a long recording's block peaks kept in
// levels of growing block size, as a peak file holds them, so that a read
// costs what the drawn columns need, not the media length.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "media/audiopeaks.h"

class SamplePeakReader : public IQzAudioPeakReader {
 public:
  // samples[channel][i]
  explicit SamplePeakReader(std::vector<std::vector<int16_t>> samples) : samples_(std::move(samples)) {}
  struct Request {
    int64_t first, count;
    int cells;
  };
  HRESULT ReadPeaks(int64_t first, int64_t count, int cells, int16_t* values) override {
    requests.push_back({first, count, cells});
    if (fail) return E_FAIL;
    const int channels = static_cast<int>(samples_.size());
    const int64_t length = static_cast<int64_t>(samples_[0].size());
    int filled = 0;
    for (int c = 0; c < cells; ++c) {
      const int64_t from = first + count * c / cells;
      const int64_t to = std::max(from + 1, first + count * (c + 1) / cells);
      if (from >= length) break;
      for (int ch = 0; ch < channels; ++ch) {
        int16_t lo = 32767, hi = -32768;
        for (int64_t i = from; i < std::min(to, length); ++i) {
          lo = std::min(lo, samples_[ch][i]);
          hi = std::max(hi, samples_[ch][i]);
        }
        values[(c * channels + ch) * 2] = lo;
        values[(c * channels + ch) * 2 + 1] = hi;
      }
      ++filled;
    }
    return filled;
  }
  std::vector<Request> requests;
  bool fail = false;

 private:
  std::vector<std::vector<int16_t>> samples_;
};

// Block peaks of a long noisy recording: level 0 holds one (min, max) per
// channel per 256 samples, each further level one per 4 blocks of the level
// below. A read picks, per cell, the coarsest level whose blocks still fit
// the cell at least twice.
class BlockPeakReader : public IQzAudioPeakReader {
 public:
  static constexpr int kBlockSamples = 256;
  static constexpr int kFanOut = 4;

  BlockPeakReader(int64_t samples, int channels, uint32_t seed) : samples_(samples), channels_(channels) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    const int64_t blocks = (samples + kBlockSamples - 1) / kBlockSamples;
    levels_.emplace_back(static_cast<size_t>(blocks) * channels * 2);
    // A phrase-like loudness that wanders, with noise on every block.
    double loud = 0.3;
    for (int64_t b = 0; b < blocks; ++b) {
      loud = std::clamp(loud + 0.01 * noise(random), 0.02, 0.95);
      for (int ch = 0; ch < channels; ++ch) {
        const double a = std::clamp(loud * (0.8 + 0.2 * std::fabs(noise(random))), 0.0, 1.0) * 32767;
        levels_[0][(b * channels + ch) * 2] = static_cast<int16_t>(-a * (0.9 + 0.1 * std::fabs(noise(random))));
        levels_[0][(b * channels + ch) * 2 + 1] = static_cast<int16_t>(a);
      }
    }
    while (levels_.back().size() / (channels * 2) > 1) {
      const std::vector<int16_t>& below = levels_.back();
      const int64_t n = static_cast<int64_t>(below.size() / (channels * 2));
      std::vector<int16_t> up(static_cast<size_t>((n + kFanOut - 1) / kFanOut) * channels * 2);
      for (int64_t b = 0; b < n; ++b)
        for (int ch = 0; ch < channels; ++ch) {
          int16_t& lo = up[((b / kFanOut) * channels + ch) * 2];
          int16_t& hi = up[((b / kFanOut) * channels + ch) * 2 + 1];
          if (b % kFanOut == 0) lo = 32767, hi = -32768;
          lo = std::min(lo, below[(b * channels + ch) * 2]);
          hi = std::max(hi, below[(b * channels + ch) * 2 + 1]);
        }
      levels_.push_back(std::move(up));
    }
  }

  HRESULT ReadPeaks(int64_t first, int64_t count, int cells, int16_t* values) override {
    ++reads;
    cellsRead += cells;
    if (cells <= 0 || count <= 0) return 0;
    int filled = 0;
    for (int c = 0; c < cells; ++c) {
      const int64_t from = first + count * c / cells;
      const int64_t to = std::max(from + 1, first + count * (c + 1) / cells);
      if (from >= samples_) break;
      int level = 0;
      int64_t block = kBlockSamples;
      while (level + 1 < static_cast<int>(levels_.size()) && block * kFanOut * 2 <= to - from) {
        ++level;
        block *= kFanOut;
      }
      const std::vector<int16_t>& peaks = levels_[level];
      const int64_t last = std::min<int64_t>((to - 1) / block, peaks.size() / (channels_ * 2) - 1);
      for (int ch = 0; ch < channels_; ++ch) {
        int16_t lo = 32767, hi = -32768;
        for (int64_t b = from / block; b <= last; ++b) {
          lo = std::min(lo, peaks[(b * channels_ + ch) * 2]);
          hi = std::max(hi, peaks[(b * channels_ + ch) * 2 + 1]);
        }
        values[(c * channels_ + ch) * 2] = lo;
        values[(c * channels_ + ch) * 2 + 1] = hi;
      }
      ++filled;
    }
    return filled;
  }

  int64_t reads = 0;
  int64_t cellsRead = 0;

 private:
  int64_t samples_;
  int channels_;
  std::vector<std::vector<int16_t>> levels_;
};
