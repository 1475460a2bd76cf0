// The SSE2 and AVX2 composite rows (and the one the processor is given)
// against their plain reference, byte for byte: random premultiplied rows over
// random targets for every opacity from 0 to 256 over a seed table, widths
// that leave every tail, and rows of runs of opaque and empty pixels (the
// full-opacity shortcuts) mixed with translucent ones.
#include "kernel/dib/qzdibcompositerow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "kernel/base/qzcpu.h"
#include "kernel/dib/tests/rowforms.h"

namespace {

const uint32_t kCompositeSeeds[] = {1, 7, 20261231, 424242, 99991};
const int kCompositeWidths[] = {1, 3, 4, 7, 8, 9, 15, 16, 17, 33, 1920};

using CompositeRowFn = void (*)(BYTE*, const BYTE*, int, unsigned);
const RowForm<CompositeRowFn> kCompositeForms[] = {{"chosen", QzDibCompositeRow32, 0},
                                                   {"SSE2", QzDibCompositeRow32_Sse2, 0},
                                                   {"AVX2", QzDibCompositeRow32_Avx2, QZCPU_AVX2}};

// A premultiplied pixel: channels at most its alpha. Runs of opaque, empty
// and translucent pixels (lengths 1 to 12) when `runs` is set.
std::vector<BYTE> PremultipliedRow(std::mt19937& random, int width, bool runs) {
  std::uniform_int_distribution<int> byte(0, 255), kind(0, 2), length(1, 12);
  std::vector<BYTE> row(size_t(width) * 4);
  int left = 0, current = 2;
  for (int x = 0; x < width; ++x) {
    if (runs && left-- <= 0) current = kind(random), left = length(random);
    const int alpha = !runs || current == 2 ? byte(random) : current == 0 ? 255 : 0;
    BYTE* p = &row[size_t(x) * 4];
    for (int c = 0; c < 3; ++c) p[c] = BYTE(alpha == 0 ? 0 : byte(random) % (alpha + 1));
    p[3] = BYTE(alpha);
  }
  return row;
}

TEST(QzDibCompositeRow, EqualsThePlainRowByteForByte) {
  for (const RowForm<CompositeRowFn>& form : kCompositeForms) {
    if (!RowFormRuns(form)) continue;
    for (uint32_t seed : kCompositeSeeds)
      for (int width : kCompositeWidths)
        for (bool runs : {false, true}) {
          std::mt19937 random(seed ^ uint32_t(width * 2654435761u) ^ (runs ? 0x5bd1e995u : 0u));
          const std::vector<BYTE> in = PremultipliedRow(random, width, runs);
          std::vector<BYTE> target(size_t(width) * 4);
          std::uniform_int_distribution<int> byte(0, 255);
          for (BYTE& v : target) v = BYTE(byte(random));
          for (unsigned k = 0; k <= 256; ++k) {
            std::vector<BYTE> expected = target, actual = target;
            QzDibCompositeRow32_Plain(expected.data(), in.data(), width, k);
            form.row(actual.data(), in.data(), width, k);
            ASSERT_EQ(expected, actual) << form.name << " seed " << seed << " width " << width << " opacity " << k
                                        << (runs ? " with runs" : "");
          }
        }
  }
}

// The reference itself on pixels worked out by hand: an opaque pixel at full
// opacity replaces the target, an empty one keeps it, and half of a
// half-covered pixel over white.
TEST(QzDibCompositeRow, PlainRowOnKnownPixels) {
  const BYTE in[12] = {10, 20, 30, 255, 0, 0, 0, 0, 64, 64, 64, 128};
  BYTE out[12] = {200, 200, 200, 255, 90, 91, 92, 93, 255, 255, 255, 255};
  QzDibCompositeRow32_Plain(out, in, 3, 256);
  const BYTE expected[12] = {10, 20, 30, 255, 90, 91, 92, 93, 64 + 127, 64 + 127, 64 + 127, 128 + 127};
  EXPECT_TRUE(std::equal(out, out + 12, expected));
  BYTE halfOut[4] = {255, 255, 255, 255};
  QzDibCompositeRow32_Plain(halfOut, in + 8, 1, 128);  // a = 64: 32 + 255 * 191 / 255
  EXPECT_EQ(halfOut[0], 32 + 191);
  EXPECT_EQ(halfOut[3], 64 + 191);
}

}  // namespace
