// The streamed row copy against its plain reference (memcpy), byte for byte:
// seeded bytes over a table of lengths (shorter than a line, a line and the
// tails around it, a 1080p row) at every offset of the destination within a
// 16-byte boundary, with guard bytes either side that must stay as they were.
#include "kernel/dib/qzdibstreamrow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

const uint32_t kStreamSeeds[] = {1, 20270103, 77777};
const size_t kStreamLengths[] = {0, 1, 15, 16, 63, 64, 65, 79, 80, 127, 128, 129, 1000, 7680};
constexpr size_t kGuardBytes = 64;
constexpr size_t kOffsets = 16;
constexpr uint8_t kGuard = 0xC3;

TEST(QzDibStreamRow, EqualsThePlainCopyAtEveryAlignment) {
  for (const uint32_t seed : kStreamSeeds)
    for (const size_t length : kStreamLengths)
      for (size_t offset = 0; offset < kOffsets; ++offset) {
        std::mt19937 random(seed ^ static_cast<uint32_t>(length * 2654435761u) ^ static_cast<uint32_t>(offset));
        std::uniform_int_distribution<int> byte(0, 255);
        std::vector<BYTE> in(length + kOffsets);
        for (BYTE& v : in) v = static_cast<BYTE>(byte(random));
        // 64-byte aligned storage, so `offset` is the destination's place within a boundary.
        std::vector<BYTE> storage(length + 2 * kGuardBytes + 2 * kOffsets + 64, kGuard);
        const uintptr_t base = (reinterpret_cast<uintptr_t>(storage.data()) + kGuardBytes + 63) & ~uintptr_t(63);
        BYTE* out = reinterpret_cast<BYTE*>(base) + offset;
        std::vector<BYTE> expected = storage;
        BYTE* expectedOut = expected.data() + (out - storage.data());
        const BYTE* from = in.data() + (offset * 7) % kOffsets;  // the source misaligned too
        QzDibStreamRow_Plain(expectedOut, from, length);
        QzDibStreamRow(out, from, length);
        ASSERT_EQ(expected, storage) << "seed " << seed << " length " << length << " offset " << offset;
      }
}

}  // namespace
