// The mutations of the seeded mutation runs over stored records: flipped
// bytes, size-like words (small, huge or off by a little) and cut runs, the
// same for a whole project file and for one record. A run names its seed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace test_mutation {

// One to six edits of one kind, drawn from rng.
inline std::vector<uint8_t> MutateWith(std::mt19937& rng, std::vector<uint8_t> bytes) {
  if (bytes.empty()) return bytes;
  const int kind = static_cast<int>(rng() % 3);
  const int edits = 1 + static_cast<int>(rng() % 6);
  for (int e = 0; e < edits && !bytes.empty(); ++e) {
    const size_t at = rng() % bytes.size();
    if (kind == 0) {
      bytes[at] = static_cast<uint8_t>(rng());
    } else if (kind == 1 && at + 8 <= bytes.size()) {
      const uint64_t values[] = {0, 23, 24, 25, 0xFFFFFFFFull, 1ull << 62, bytes.size() - at};
      const uint64_t v = values[rng() % 7];
      std::memcpy(bytes.data() + at, &v, 8);
    } else {
      bytes.erase(bytes.begin() + static_cast<long>(at),
                  bytes.begin() + static_cast<long>(std::min(bytes.size(), at + 1 + rng() % 32)));
    }
  }
  return bytes;
}

// The mutation of one seed; records of 32-bit sizes also get 32-bit words
// (0, 1, 0xFFFFFFFF, the bytes that remain plus one) at 4-byte steps.
inline std::vector<uint8_t> Mutate(const std::vector<uint8_t>& bytes, unsigned seed) {
  std::mt19937 rng(seed);
  if (seed % 4 != 3 || bytes.size() < 8) return MutateWith(rng, bytes);
  std::vector<uint8_t> out = bytes;
  const int edits = 1 + static_cast<int>(rng() % 3);
  for (int e = 0; e < edits; ++e) {
    const size_t at = 4 * (rng() % (out.size() / 4));
    const uint32_t values[] = {0u, 1u, 0xFFFFFFFFu, static_cast<uint32_t>(out.size() - at - 4 + 1)};
    const uint32_t v = values[rng() % 4];
    std::memcpy(out.data() + at, &v, 4);
  }
  return out;
}

}  // namespace test_mutation
