/*
 * Builds a 256-entry table at compile time, then folds the input through it one byte per step.
 */
#include "framework/crc32.h"

#include <array>

namespace {

constexpr uint32_t kPolynomial = 0xD8018001u;  // reflected form

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    // Index 128 shifts down to 1 in seven steps, so entry 128 is the polynomial itself.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? kPolynomial ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

// A length of 0 returns the running value unchanged.
uint32_t Crc32_Update(uint32_t running, const void* bytes, size_t length) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  uint32_t c = running;
  for (size_t i = 0; i < length; ++i) c = kTable[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c;
}
