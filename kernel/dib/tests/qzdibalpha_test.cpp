// Alpha preparation against its plain version, byte for byte: random 8-bit
// pictures over a seed table (odd widths, padded rows, both row orders) under
// every alpha type, companion, matte and alpha flag; the padding between rows
// stays as it was; and the answers for bad headers are the plain version's.
// The test of whether a preparation leaves a picture as it is: true exactly
// where the plain preparation changes no byte (opaque pictures, one pixel not
// opaque anywhere in a row or in its last pixels, random alpha), its
// whole-row form equal to its plain one.
#include "kernel/dib/qzdibalpha.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace prepalpha_test {

const uint32_t kSeeds[] = {1, 7, 20270104, 424242, 99991};

struct Shape {
  int width, height, padding;  // height below 0: top-down rows
};
const Shape kShapes[] = {{1, 1, 0}, {7, 3, 4}, {33, -5, 0}, {64, 2, 12}, {721, 4, 8}};

struct Prep {
  const char* name;
  QZALPHAPREP prep;
};
const Prep kPreps[] = {
    {"none", {QZALPHA_NONE, 0, {0, 0, 0}}},
    {"none keeping alpha", {QZALPHA_NONE, 1, {0, 0, 0}}},
    {"undefined", {QZALPHA_UNDEFINED, 0, {0, 0, 0}}},
    {"none with a matte", {QZALPHA_NONE, 0, {0.25f, 0.5f, 1}}},
    {"straight", {QZALPHA_STRAIGHT, 0, {0, 0, 0}}},
    {"straight with a matte", {QZALPHA_STRAIGHT, 0, {1, 0, 0}}},
    {"premultiplied", {QZALPHA_PREMULTIPLIED, 0, {0, 0, 0}}},
    {"premultiplied with a matte", {QZALPHA_PREMULTIPLIED, 0, {0.5f, 0.5f, 0.5f}}},
    {"premultiplied dirty", {QZALPHA_PREMULTIPLIED_DIRTY, 0, {0, 0, 0}}},
};

BITMAPINFOHEADER HeaderOf(const Shape& shape) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = shape.width;
  header.biHeight = shape.height;
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  return header;
}

TEST(QzDibPrepAlpha, EqualsThePlainVersionForEveryAlphaType) {
  for (uint32_t seed : kSeeds)
    for (const Shape& shape : kShapes)
      for (const Prep& prep : kPreps)
        for (int alphaState : {0, 1}) {
          const BITMAPINFOHEADER header = HeaderOf(shape);
          const int stride = shape.width * 4 + shape.padding;
          std::mt19937 random(seed);
          std::uniform_int_distribution<int> byte(0, 255);
          std::vector<BYTE> fast(size_t(stride) * std::abs(shape.height));
          for (BYTE& v : fast) v = BYTE(byte(random));
          std::vector<BYTE> plain = fast;
          ASSERT_EQ(QzDibPrepAlpha(&header, fast.data(), stride, &prep.prep, alphaState, 0),
                    QzDibPrepAlpha_Plain(&header, plain.data(), stride, &prep.prep, alphaState, 0));
          EXPECT_EQ(fast, plain) << "seed " << seed << ", " << shape.width << "x" << shape.height << ", " << prep.name
                                 << ", alpha flag " << alphaState;
        }
}

// The alpha bytes a test picture is given: every pixel opaque, one pixel
// not opaque (somewhere at random, or the very last of the picture, which a
// row's whole-register part does not reach), or random alpha.
enum class AlphaPattern { kOpaque, kOneAtRandom, kLastPixel, kRandom };
const AlphaPattern kPatterns[] = {AlphaPattern::kOpaque, AlphaPattern::kOneAtRandom, AlphaPattern::kLastPixel,
                                  AlphaPattern::kRandom};

std::vector<BYTE> PictureOf(const Shape& shape, int stride, AlphaPattern pattern, std::mt19937& random) {
  std::uniform_int_distribution<int> byte(0, 255);
  const int rows = std::abs(shape.height);
  std::vector<BYTE> picture(size_t(stride) * rows);
  for (BYTE& v : picture) v = BYTE(byte(random));  // the padding too
  if (pattern == AlphaPattern::kRandom) return picture;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < shape.width; ++x) picture[size_t(y) * stride + 4 * x + 3] = 255;
  if (pattern == AlphaPattern::kOpaque) return picture;
  const int x = pattern == AlphaPattern::kLastPixel ? shape.width - 1 : int(random() % uint32_t(shape.width));
  const int y = pattern == AlphaPattern::kLastPixel ? rows - 1 : int(random() % uint32_t(rows));
  picture[size_t(y) * stride + 4 * x + 3] = BYTE(random() % 255);
  return picture;
}

TEST(QzDibPrepAlpha, LeavesAsIsExactlyWhereThePreparationChangesNoByte) {
  for (uint32_t seed : kSeeds)
    for (const Shape& shape : kShapes)
      for (const Prep& prep : kPreps)
        for (AlphaPattern pattern : kPatterns) {
          const BITMAPINFOHEADER header = HeaderOf(shape);
          const int stride = shape.width * 4 + shape.padding;
          std::mt19937 random(seed);
          const std::vector<BYTE> picture = PictureOf(shape, stride, pattern, random);
          std::vector<BYTE> prepared = picture;
          ASSERT_EQ(QzDibPrepAlpha_Plain(&header, prepared.data(), stride, &prep.prep, 0, 0), S_OK);
          const bool asIs = QzDibPrepAlpha_LeavesAsIs(&header, picture.data(), stride, &prep.prep);
          const bool opaqueBytes = prep.prep.mode == QZALPHA_NONE || prep.prep.mode == QZALPHA_UNDEFINED;
          const bool matte = prep.prep.matte[0] + prep.prep.matte[1] + prep.prep.matte[2] > 0;
          const auto where = [&] {
            return "seed " + std::to_string(seed) + ", " + std::to_string(shape.width) + "x" +
                   std::to_string(shape.height) + ", " + prep.name + ", pattern " + std::to_string(int(pattern));
          };
          EXPECT_EQ(asIs, QzDibPrepAlpha_LeavesAsIs_Plain(&header, picture.data(), stride, &prep.prep)) << where();
          // A picture its reader made opaque answers the same without being read.
          if (pattern == AlphaPattern::kOpaque)
            EXPECT_EQ(QzDibPrepAlpha_LeavesOpaqueAsIs(&header, &prep.prep), asIs) << where();
          if (opaqueBytes && !matte)
            EXPECT_EQ(asIs, prepared == picture) << where();
          else
            EXPECT_FALSE(asIs) << where();
        }
}

TEST(QzDibPrepAlpha, LeavesAsIsOnlyEightBitPicturesWithRows) {
  const QZALPHAPREP none{QZALPHA_NONE, 0, {0, 0, 0}};
  BYTE opaque[16] = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
  BITMAPINFOHEADER empty = HeaderOf({0, 1, 0}), noRows = HeaderOf({2, 0, 0}), rgb24 = HeaderOf({2, 1, 0});
  rgb24.biBitCount = 24;
  const BITMAPINFOHEADER four = HeaderOf({4, 1, 0});
  EXPECT_TRUE(QzDibPrepAlpha_LeavesAsIs(&four, opaque, 0, &none));
  EXPECT_FALSE(QzDibPrepAlpha_LeavesAsIs(nullptr, opaque, 0, &none));
  EXPECT_FALSE(QzDibPrepAlpha_LeavesAsIs(&four, opaque, 0, nullptr));
  EXPECT_TRUE(QzDibPrepAlpha_LeavesOpaqueAsIs(&four, &none));
  EXPECT_FALSE(QzDibPrepAlpha_LeavesOpaqueAsIs(nullptr, &none));
  EXPECT_FALSE(QzDibPrepAlpha_LeavesOpaqueAsIs(&four, nullptr));
  for (const BITMAPINFOHEADER* header : {&empty, &noRows, &rgb24}) {
    EXPECT_FALSE(QzDibPrepAlpha_LeavesAsIs(header, opaque, 0, &none));
    EXPECT_FALSE(QzDibPrepAlpha_LeavesOpaqueAsIs(header, &none));
  }
}

TEST(QzDibPrepAlpha, OpaqueAlphaSetsOnlyTheFourthByte) {
  const BITMAPINFOHEADER header = HeaderOf({2, 1, 0});
  BYTE pixels[8] = {10, 20, 30, 0, 40, 50, 60, 128};
  const QZALPHAPREP none{QZALPHA_NONE, 0, {0, 0, 0}};
  ASSERT_EQ(QzDibPrepAlpha(&header, pixels, 0, &none, 1, 0), S_OK);
  const BYTE expected[8] = {10, 20, 30, 255, 40, 50, 60, 255};
  EXPECT_EQ(std::vector<BYTE>(pixels, pixels + 8), std::vector<BYTE>(expected, expected + 8));
}

TEST(QzDibPrepAlpha, BadHeadersAnswerAsThePlainVersion) {
  const QZALPHAPREP none{QZALPHA_NONE, 0, {0, 0, 0}};
  BYTE pixels[16] = {};
  BITMAPINFOHEADER empty = HeaderOf({0, 1, 0}), noRows = HeaderOf({2, 0, 0}), rgb24 = HeaderOf({2, 1, 0});
  rgb24.biBitCount = 24;
  EXPECT_EQ(QzDibPrepAlpha(nullptr, pixels, 0, &none, 1, 0), E_INVALIDARG);
  EXPECT_EQ(QzDibPrepAlpha(&rgb24, pixels, 0, nullptr, 1, 0), E_INVALIDARG);
  for (const BITMAPINFOHEADER* header : {&empty, &noRows, &rgb24})
    EXPECT_EQ(QzDibPrepAlpha(header, pixels, 0, &none, 1, 0), QzDibPrepAlpha_Plain(header, pixels, 0, &none, 1, 0));
}

}  // namespace prepalpha_test
