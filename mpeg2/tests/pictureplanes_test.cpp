// The encoder's 4:2:0 planes of BGR pictures: seeded 4:2:0 pictures widened
// to RGB as the engine's readers widen them (the reference cubic, over the
// frame's lines or per field) give back their own chroma, and a picture
// whose colour differs between its fields keeps each field's colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "kernel/fileio/systemdecoders/yuvtobgra.h"
#include "mpeg2/pictureplanes.h"

namespace {

constexpr int kWidth = 96, kHeight = 64;
constexpr int kChromaWidth = kWidth / 2, kChromaRows = kHeight / 2;

struct Yuv420 {
  std::vector<uint8_t> y, cb, cr;
};

// Luma and chroma of fine detail (each sample its own), within the range
// whose RGB the engine keeps unclipped.
Yuv420 SeededPicture(unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> luma(60, 190), chroma(96, 160);
  Yuv420 p;
  p.y.resize(size_t(kWidth) * kHeight);
  p.cb.resize(size_t(kChromaWidth) * kChromaRows);
  p.cr.resize(p.cb.size());
  for (uint8_t& v : p.y) v = uint8_t(luma(random));
  for (uint8_t& v : p.cb) v = uint8_t(chroma(random));
  for (uint8_t& v : p.cr) v = uint8_t(chroma(random));
  return p;
}

// The picture as the readers bring it to the engine's studio RGB (top row
// first, 32 bits): its chroma over the frame's lines, or each field a 4:2:0
// picture of its own (chroma row c serving field c mod 2).
std::vector<uint8_t> Widened(const Yuv420& p, bool perField) {
  std::vector<uint8_t> bgra(size_t(kWidth) * kHeight * 4);
  const QzYuvConversion studio{QzYuvMatrix::Bt601, QzYuvRange::Studio, QzRgbLevels::Studio};
  const int fields = perField ? 2 : 1;
  for (int f = 0; f < fields; ++f) {
    QzYuv420Planes planes;
    planes.y = p.y.data() + f * kWidth;
    planes.yPitch = fields * kWidth;
    planes.cb = p.cb.data() + f * kChromaWidth;
    planes.cr = p.cr.data() + f * kChromaWidth;
    planes.chromaPitch = fields * kChromaWidth;
    QzYuv420ToBgraReference(planes, kWidth, kHeight / fields, studio, bgra.data() + ptrdiff_t(f) * kWidth * 4,
                            ptrdiff_t(fields) * kWidth * 4);
  }
  return bgra;
}

struct Difference {
  double rms = 0;
  int largest = 0;
};
Difference Compare(const uint8_t* plane, ptrdiff_t pitch, const std::vector<uint8_t>& expected) {
  Difference d;
  double sum = 0;
  for (int r = 0; r < kChromaRows; ++r)
    for (int x = 0; x < kChromaWidth; ++x) {
      const int e = int(plane[r * pitch + x]) - expected[size_t(r) * kChromaWidth + x];
      sum += double(e) * e;
      d.largest = std::max(d.largest, std::abs(e));
    }
  d.rms = std::sqrt(sum / (double(kChromaWidth) * kChromaRows));
  return d;
}

struct WidenedCase {
  bool perField;     // how the reader widened the chroma
  bool interlaced;   // how the stream is coded
};

class Mpeg2PicturePlanesChroma : public ::testing::TestWithParam<WidenedCase> {};

// The 2 x 2 mean alone would leave 0.74 of the finest detail (an RMS
// difference of about 6 codes here): sharpened, what is left is the
// rounding of the RGB codes and the edges' repeats.
TEST_P(Mpeg2PicturePlanesChroma, A420PictureWidenedToRgbGivesBackItsChroma) {
  const WidenedCase c = GetParam();
  for (unsigned seed : {116u, 2027u, 31337u}) {
    const Yuv420 picture = SeededPicture(seed);
    const std::vector<uint8_t> bgra = Widened(picture, c.perField);
    Mpeg2PicturePlanes planes;
    ASSERT_TRUE(planes.Resize(kWidth, kHeight));
    planes.Convert(bgra.data(), kWidth * 4, 32, c.interlaced);
    const Mpeg2Planes out = planes.Planes();
    for (const auto& [plane, expected] : {std::pair{out.cb, &picture.cb}, std::pair{out.cr, &picture.cr}}) {
      const Difference d = Compare(plane, out.chromaPitch, *expected);
      EXPECT_LT(d.rms, 1.0) << "seed " << seed << " per field " << c.perField << " interlaced " << c.interlaced;
      EXPECT_LE(d.largest, 4) << "seed " << seed << " per field " << c.perField << " interlaced " << c.interlaced;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Widenings, Mpeg2PicturePlanesChroma,
                         ::testing::Values(WidenedCase{false, false},  // progressive source, progressive stream
                                           WidenedCase{false, true},   // a whole picture coded as fields
                                           WidenedCase{true, true}));  // 625/50 DV's chroma, per field

// Fields of different colours (a moment apart) are sampled per field: each
// chroma row has its field's colour, no mix of the two.
TEST(Mpeg2PicturePlanes, FieldsOfDifferentColoursKeepTheirOwn) {
  // Studio RGB: a red and a blue of the same mean, with their 601 codes.
  const uint8_t red[3] = {40, 40, 200}, blue[3] = {200, 40, 40};  // B, G, R
  std::vector<uint8_t> bgr(size_t(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) std::copy_n(y % 2 ? blue : red, 3, &bgr[(size_t(y) * kWidth + x) * 3]);
  Mpeg2PicturePlanes planes;
  ASSERT_TRUE(planes.Resize(kWidth, kHeight));
  planes.Convert(bgr.data(), kWidth * 3, 24, true);
  const Mpeg2Planes out = planes.Planes();
  const auto codes = [](const uint8_t p[3], int* cb, int* cr) {
    const double y = 0.299 * p[2] + 0.587 * p[1] + 0.114 * p[0];
    *cb = int(std::lround((p[0] - y) / 1.772 + 128));
    *cr = int(std::lround((p[2] - y) / 1.402 + 128));
  };
  int redCb, redCr, blueCb, blueCr;
  codes(red, &redCb, &redCr);
  codes(blue, &blueCb, &blueCr);
  for (int r = 0; r < kChromaRows; ++r)
    for (int x = 0; x < kChromaWidth; ++x) {
      // Chroma row r serves field r mod 2: field 0 (the even lines) is red.
      EXPECT_NEAR(out.cb[r * out.chromaPitch + x], r % 2 ? blueCb : redCb, 1) << "row " << r << " column " << x;
      EXPECT_NEAR(out.cr[r * out.chromaPitch + x], r % 2 ? blueCr : redCr, 1) << "row " << r << " column " << x;
    }
}

}  // namespace
