// Damaged copies of a media file, named by a seed: truncations (most of them
// inside the first frame, where the headers are) and bytes overwritten (half
// of them in the first 4 KB). The tests run a short table of seeds, the
// damaged-media benchmark a long one; a failure names its damage.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/fileio/systemdecoders/tests/decoderfixtures.h"

namespace damagedmedia {

struct Damage {
  uint64_t seed = 0;
  int index = 0;
  size_t keep = 0;                                     // truncation: the bytes kept; 0 for a mutation
  std::vector<std::pair<size_t, uint8_t>> overwrites;  // mutation: offset and new byte
};

// Seeds of the tests' table: a test run tries the first four, the long form
// (bench program systemdecoder_long) the first 100.
#ifdef TAVRO_LONG_SEED_TABLES
constexpr uint64_t kTestSeedCount = 100;
#else
constexpr uint64_t kTestSeedCount = 4;
#endif
inline const std::vector<uint64_t> kTestSeeds = [] {
  std::vector<uint64_t> seeds;
  for (uint64_t seed = 1; seed <= kTestSeedCount; ++seed) seeds.push_back(seed);
  return seeds;
}();
constexpr int kCutsPerSeed = 3;
constexpr int kMutationsPerSeed = 3;
constexpr size_t kHeaderBytes = 4096;
constexpr size_t kFrameBytes = 144000;  // a DV frame of 625 lines: the cuts that stall decoders lie inside it

inline std::vector<Damage> Table(size_t size, const std::vector<uint64_t>& seeds) {
  std::vector<Damage> table;
  for (uint64_t seed : seeds) {
    decodertest::SplitMix random(seed);
    for (int i = 0; i < kCutsPerSeed; ++i) {
      Damage d;
      d.seed = seed;
      d.index = i;
      const size_t within = i == 0 ? std::min(size, kFrameBytes) : size;
      d.keep = 1 + static_cast<size_t>(random.Below(static_cast<int64_t>(within > 1 ? within - 1 : 1)));
      table.push_back(d);
    }
    for (int i = 0; i < kMutationsPerSeed; ++i) {
      Damage d;
      d.seed = seed;
      d.index = kCutsPerSeed + i;
      const int changes = 1 + static_cast<int>(random.Below(16));
      for (int k = 0; k < changes; ++k) {
        const size_t span = random.Below(2) ? std::min(kHeaderBytes, size) : size;
        d.overwrites.emplace_back(static_cast<size_t>(random.Below(static_cast<int64_t>(span))),
                                  static_cast<uint8_t>(random.Next()));
      }
      table.push_back(d);
    }
  }
  return table;
}

inline std::vector<uint8_t> Apply(const std::vector<uint8_t>& original, const Damage& d) {
  if (d.keep) return std::vector<uint8_t>(original.begin(), original.begin() + std::min(d.keep, original.size()));
  std::vector<uint8_t> bytes = original;
  for (const auto& [at, value] : d.overwrites)
    if (at < bytes.size()) bytes[at] = value;
  return bytes;
}

inline std::string Describe(const Damage& d) {
  return "seed " + std::to_string(d.seed) + " damage " + std::to_string(d.index) +
         (d.keep ? " (cut to " + std::to_string(d.keep) + " bytes)"
                 : " (" + std::to_string(d.overwrites.size()) + " bytes overwritten)");
}

}  // namespace damagedmedia
