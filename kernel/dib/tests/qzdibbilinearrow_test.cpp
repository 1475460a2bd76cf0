// The SSE2 and AVX2 rows of the bilinear scaler (and the one the processor
// is given) against their plain reference, byte for byte: random rows, taps and
// weights over a seed table (the weights' ends 0 and 2^14 - 1 among them), odd
// and even widths, each row also with no vertical weight; and a flat picture
// stays flat under every weight.
#include "kernel/dib/qzdibbilinearrow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "kernel/base/qzcpu.h"
#include "kernel/dib/tests/rowforms.h"

namespace {

constexpr int kLastWeight = (1 << 14) - 1;
const uint32_t kSeeds[] = {1, 7, 20261229, 424242, 99991};

using RowFn = void (*)(BYTE*, const BYTE*, const BYTE*, const int*, const int*, const int*, int, int);
const RowForm<RowFn> kForms[] = {{"chosen", QzDibBilinearRow32, 0},
                                 {"SSE2", QzDibBilinearRow32_Sse2, 0},
                                 {"AVX2", QzDibBilinearRow32_Avx2, QZCPU_AVX2}};

struct Row {
  std::vector<BYTE> r0, r1;
  std::vector<int> a, b, fx;
  int fy = 0;
};

Row MakeRow(std::mt19937& random, int sourceWidth, int count) {
  std::uniform_int_distribution<int> byte(0, 255), pixel(0, sourceWidth - 1), weight(0, kLastWeight), pick(0, 5);
  Row row;
  row.r0.resize(size_t(sourceWidth) * 4);
  row.r1.resize(size_t(sourceWidth) * 4);
  for (BYTE& v : row.r0) v = BYTE(byte(random));
  for (BYTE& v : row.r1) v = BYTE(byte(random));
  auto weightOf = [&]() { return pick(random) == 0 ? 0 : pick(random) == 1 ? kLastWeight : weight(random); };
  for (int i = 0; i < count; ++i) {
    const int a = pixel(random);
    row.a.push_back(a);
    row.b.push_back(std::min(a + 1, sourceWidth - 1));
    row.fx.push_back(weightOf());
  }
  row.fy = weightOf();
  return row;
}

TEST(QzDibBilinearRow, EqualsThePlainRowByteForByte) {
  for (const RowForm<RowFn>& form : kForms) {
    if (!RowFormRuns(form)) continue;
    for (uint32_t seed : kSeeds) {
      std::mt19937 random(seed);
      std::uniform_int_distribution<int> width(1, 400);
      for (int trial = 0; trial < 200; ++trial) {
        const int sourceWidth = width(random), count = width(random);
        const Row row = MakeRow(random, sourceWidth, count);
        // Each row also with no vertical weight, the across-only path of a
        // scale that keeps the height.
        for (const int fy : {row.fy, 0}) {
          std::vector<BYTE> fast(size_t(count) * 4 + 8, 0xA5), plain(fast);
          form.row(fast.data(), row.r0.data(), row.r1.data(), row.a.data(), row.b.data(), row.fx.data(), count, fy);
          QzDibBilinearRow32_Plain(plain.data(), row.r0.data(), row.r1.data(), row.a.data(), row.b.data(),
                                   row.fx.data(), count, fy);
          ASSERT_EQ(fast, plain) << form.name << " seed " << seed << " trial " << trial << " (" << count
                                 << " pixels, fy " << fy << ")";
        }
      }
    }
  }
}

TEST(QzDibBilinearRow, AFlatPictureStaysFlat) {
  for (const BYTE level : {BYTE(0), BYTE(1), BYTE(128), BYTE(254), BYTE(255)}) {
    const int count = 19;  // two rounds of eight and a rest
    std::vector<BYTE> r0(size_t(count) * 4, level), r1(r0), out(r0.size());
    std::vector<int> a(count), b(count), fx(count);
    for (int i = 0; i < count; ++i) {
      a[i] = i;
      b[i] = std::min(i + 1, count - 1);
      fx[i] = i * kLastWeight / (count - 1);
    }
    for (const RowForm<RowFn>& form : kForms) {
      if (!RowFormRuns(form)) continue;
      for (const int fy : {0, 1, 8192, kLastWeight}) {
        form.row(out.data(), r0.data(), r1.data(), a.data(), b.data(), fx.data(), count, fy);
        for (BYTE v : out) ASSERT_EQ(v, level) << form.name << " level " << int(level) << " fy " << fy;
      }
    }
  }
}

}  // namespace
