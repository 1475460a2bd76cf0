// The SSE2 and AVX2 rows of several layers (and the one the processor is
// given) against their plain reference, byte for byte, over a seed table:
// random premultiplied layers (runs of opaque, empty and translucent pixels
// among them) and layers of any bytes (channels above their alpha, whose sums
// pass 255 and are clamped) at random opacities with 0 and 256 among them, over a random
// row and over nothing, for layer counts up to more than one pass holds,
// widths that leave every tail and rows that start off every store boundary
// (the streamed row's first pixels).
#include "kernel/dib/qzdibcompositelayers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "kernel/base/qzcpu.h"
#include "kernel/dib/tests/rowforms.h"

namespace {

const uint32_t kLayersSeeds[] = {1, 7, 20270104, 424242};
const int kLayersWidths[] = {1, 3, 7, 8, 9, 17, 33, 1920};
const int kLayersCounts[] = {0, 1, 2, 4, kQzDibMostFusedLayers, kQzDibMostFusedLayers + 1, 2 * kQzDibMostFusedLayers + 3};
// Pixels the row starts past a 64-byte boundary: every 16- and 32-byte misalignment.
const int kLayersStartPixels[] = {0, 1, 3, 4, 7};
constexpr int kLayersBytesPerPixel = 4;
constexpr size_t kLayersAlign = 64;

using LayersRowFn = void (*)(BYTE*, const QzDibLayerRow*, int, int, bool);
const RowForm<LayersRowFn> kLayersForms[] = {{"chosen", QzDibCompositeLayersRow32, 0},
                                             {"SSE2", QzDibCompositeLayersRow32_Sse2, 0},
                                             {"AVX2", QzDibCompositeLayersRow32_Avx2, QZCPU_AVX2}};

// A premultiplied row (channels at most the alpha) in runs of one kind:
// opaque, empty or translucent, 1 to 12 pixels long; or any bytes.
std::vector<BYTE> LayerRowPixels(std::mt19937& random, int width, bool premultiplied) {
  std::uniform_int_distribution<int> byte(0, 255), kind(0, 2), length(1, 12);
  std::vector<BYTE> row(size_t(width) * kLayersBytesPerPixel);
  if (!premultiplied) {
    for (BYTE& v : row) v = BYTE(byte(random));
    return row;
  }
  int left = 0, current = 2;
  for (int x = 0; x < width; ++x) {
    if (left-- <= 0) current = kind(random), left = length(random);
    const int alpha = current == 2 ? byte(random) : current == 0 ? 255 : 0;
    BYTE* p = &row[size_t(x) * kLayersBytesPerPixel];
    for (int c = 0; c < 3; ++c) p[c] = BYTE(alpha == 0 ? 0 : byte(random) % (alpha + 1));
    p[3] = BYTE(alpha);
  }
  return row;
}

// An opacity: none, whole or any between.
unsigned LayerOpacity(std::mt19937& random) {
  std::uniform_int_distribution<int> pick(0, 3), any(1, 255);
  const int p = pick(random);
  return p == 0 ? 0u : p == 1 ? 256u : unsigned(any(random));
}

// The row's pixels start `startPixels` past a 64-byte boundary of `buffer`.
BYTE* RowAt(std::vector<BYTE>& buffer, int startPixels) {
  const uintptr_t base = reinterpret_cast<uintptr_t>(buffer.data());
  const uintptr_t aligned = (base + kLayersAlign - 1) & ~uintptr_t(kLayersAlign - 1);
  return buffer.data() + (aligned - base) + size_t(startPixels) * kLayersBytesPerPixel;
}

struct LayersCase {
  uint32_t seed;
  int width, count, start;
  bool overNothing, premultiplied;
};

// One case's row through the form and through the plain form: the same
// bytes, and none written outside the row.
void ExpectLayersRowAsPlain(const RowForm<LayersRowFn>& form, const LayersCase& c) {
  std::mt19937 random(c.seed ^ uint32_t(c.width * 2654435761u) ^ uint32_t(c.count * 40503u) ^
                      uint32_t(c.start << 20) ^ (c.premultiplied ? 0u : 0x5bd1e995u));
  std::vector<std::vector<BYTE>> pixels;
  std::vector<QzDibLayerRow> layers;
  for (int i = 0; i < c.count; ++i) pixels.push_back(LayerRowPixels(random, c.width, c.premultiplied));
  for (int i = 0; i < c.count; ++i) layers.push_back(QzDibLayerRow{pixels[i].data(), LayerOpacity(random)});
  const size_t rowBytes = size_t(c.width) * kLayersBytesPerPixel;
  std::vector<BYTE> target(rowBytes);
  std::uniform_int_distribution<int> byte(0, 255);
  for (BYTE& v : target) v = BYTE(byte(random));
  std::vector<BYTE> expectedBuffer(rowBytes + 2 * kLayersAlign), actualBuffer(rowBytes + 2 * kLayersAlign);
  BYTE* expected = RowAt(expectedBuffer, c.start);
  BYTE* actual = RowAt(actualBuffer, c.start);
  std::copy(target.begin(), target.end(), expected);
  std::copy(target.begin(), target.end(), actual);
  QzDibCompositeLayersRow32_Plain(expected, layers.data(), c.count, c.width, c.overNothing);
  form.row(actual, layers.data(), c.count, c.width, c.overNothing);
  const char* over = c.overNothing ? " over nothing" : " over the row";
  const char* kind = c.premultiplied ? "" : " of any bytes";
  ASSERT_EQ(std::vector<BYTE>(expected, expected + rowBytes), std::vector<BYTE>(actual, actual + rowBytes))
      << form.name << " seed " << c.seed << " width " << c.width << " layers " << c.count << " start " << c.start
      << over << kind;
  const size_t before = size_t(actual - actualBuffer.data());
  for (size_t i = 0; i < actualBuffer.size(); ++i)
    if (i < before || i >= before + rowBytes)
      ASSERT_EQ(actualBuffer[i], 0) << form.name << " seed " << c.seed << " width " << c.width << " layers "
                                    << c.count << " start " << c.start << over << kind << ": byte " << i;
}

TEST(QzDibCompositeLayersRow, EqualsThePlainFormByteForByte) {
  for (const RowForm<LayersRowFn>& form : kLayersForms) {
    if (!RowFormRuns(form)) continue;
    for (uint32_t seed : kLayersSeeds)
      for (int width : kLayersWidths)
        for (int count : kLayersCounts)
          for (int start : kLayersStartPixels)
            for (bool overNothing : {false, true})
              for (bool premultiplied : {true, false}) {
                ExpectLayersRowAsPlain(form, LayersCase{seed, width, count, start, overNothing, premultiplied});
                if (HasFatalFailure()) return;
              }
  }
}

}  // namespace
