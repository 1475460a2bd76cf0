#include "kernel/fileio/systemdecoders/yuvtobgra.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

struct MatrixCase {
  QzYuvMatrix matrix;
  QzYuvRange range;
  const char* name;
};

const MatrixCase kMatrices[] = {
    {QzYuvMatrix::Bt601, QzYuvRange::Studio, "601 studio"},
    {QzYuvMatrix::Bt709, QzYuvRange::Studio, "709 studio"},
    {QzYuvMatrix::Bt601, QzYuvRange::Full, "601 full"},
    {QzYuvMatrix::Bt709, QzYuvRange::Full, "709 full"},
};

// Every 4th code of each component through a 2x2 picture per chroma pair: the
// fixed-point converter stays within one code of the floating-point reference,
// and both chroma layouts give the same pixels.
TEST(YuvToBgra, AgreesWithTheReferenceOverTheCodeCube) {
  for (const MatrixCase& m : kMatrices) {
    int worst = 0;
    for (int cb = 0; cb < 256; cb += 4) {
      for (int cr = 0; cr < 256; cr += 4) {
        for (int y = 0; y < 256; y += 4) {
          const uint8_t luma[4] = {uint8_t(y), uint8_t(y), uint8_t(y), uint8_t(y)};
          const uint8_t u = uint8_t(cb), v = uint8_t(cr);
          const uint8_t nv12Chroma[2] = {u, v};
          uint8_t planar[16], semi[16], expected[4];
          QzYuv420Planes p;
          p.y = luma;
          p.yPitch = 2;
          p.cb = &u;
          p.cr = &v;
          p.chromaPitch = 1;
          QzYuv420ToBgra(p, 2, 2, m.matrix, m.range, planar, 8);
          p.cb = nv12Chroma;
          p.cr = nv12Chroma + 1;
          p.chromaPitch = 2;
          p.chromaStep = 2;
          QzYuv420ToBgra(p, 2, 2, m.matrix, m.range, semi, 8);
          QzYuvPixelToBgraReference(y, cb, cr, m.matrix, m.range, expected);
          for (int i = 0; i < 16; ++i) {
            ASSERT_EQ(planar[i], semi[i]) << m.name << " y " << y << " cb " << cb << " cr " << cr;
            worst = std::max(worst, std::abs(int(planar[i]) - int(expected[i % 4])));
          }
        }
      }
    }
    EXPECT_LE(worst, 1) << m.name;
  }
}

// Known points: studio black and white, full-range mid grey, and the primaries
// of 601 studio range as the standard gives them.
TEST(YuvToBgra, KnownColours) {
  struct Point {
    int y, cb, cr;
    QzYuvMatrix matrix;
    QzYuvRange range;
    uint8_t b, g, r;
  } const points[] = {
      {16, 128, 128, QzYuvMatrix::Bt601, QzYuvRange::Studio, 0, 0, 0},
      {235, 128, 128, QzYuvMatrix::Bt709, QzYuvRange::Studio, 255, 255, 255},
      {128, 128, 128, QzYuvMatrix::Bt601, QzYuvRange::Full, 128, 128, 128},
      {81, 90, 240, QzYuvMatrix::Bt601, QzYuvRange::Studio, 0, 0, 255},   // red
      {145, 54, 34, QzYuvMatrix::Bt601, QzYuvRange::Studio, 0, 255, 0},   // green
      {41, 240, 110, QzYuvMatrix::Bt601, QzYuvRange::Studio, 255, 0, 0},  // blue
  };
  for (const Point& pt : points) {
    const uint8_t y[4] = {uint8_t(pt.y), uint8_t(pt.y), uint8_t(pt.y), uint8_t(pt.y)};
    const uint8_t u = uint8_t(pt.cb), v = uint8_t(pt.cr);
    QzYuv420Planes p;
    p.y = y;
    p.yPitch = 2;
    p.cb = &u;
    p.cr = &v;
    p.chromaPitch = 1;
    uint8_t out[16];
    QzYuv420ToBgra(p, 2, 2, pt.matrix, pt.range, out, 8);
    EXPECT_NEAR(out[0], pt.b, 2) << pt.y << "," << pt.cb << "," << pt.cr;
    EXPECT_NEAR(out[1], pt.g, 2) << pt.y << "," << pt.cb << "," << pt.cr;
    EXPECT_NEAR(out[2], pt.r, 2) << pt.y << "," << pt.cb << "," << pt.cr;
    EXPECT_EQ(out[3], 0xFF);
  }
}

// Odd sizes: the last column and row use the chroma of their block, nothing is
// written past the picture's rows, and packed 4:2:2 agrees with planar 4:2:0
// where the chroma is the same.
TEST(YuvToBgra, OddSizesStayInsideAndLayoutsAgree) {
  const int w = 5, h = 3, cw = 3, ch = 2;
  std::vector<uint8_t> luma(w * h), cb(cw * ch), cr(cw * ch);
  for (int i = 0; i < w * h; ++i) luma[i] = uint8_t(20 + i * 13);
  for (int i = 0; i < cw * ch; ++i) {
    cb[i] = uint8_t(60 + i * 31);
    cr[i] = uint8_t(200 - i * 27);
  }
  const int pitch = w * 4 + 8;  // a gap after each row that must stay untouched
  std::vector<uint8_t> out(pitch * h + 16, 0xAB);
  QzYuv420Planes p;
  p.y = luma.data();
  p.yPitch = w;
  p.cb = cb.data();
  p.cr = cr.data();
  p.chromaPitch = cw;
  QzYuv420ToBgra(p, w, h, QzYuvMatrix::Bt601, QzYuvRange::Studio, out.data(), pitch);
  for (int row = 0; row < h; ++row) {
    for (int x = w * 4; x < pitch; ++x) EXPECT_EQ(out[row * pitch + x], 0xAB) << "row " << row;
    for (int x = 0; x < w; ++x) {
      uint8_t expected[4];
      const int c = (row / 2) * cw + x / 2;
      QzYuvPixelToBgraReference(luma[row * w + x], cb[c], cr[c], QzYuvMatrix::Bt601, QzYuvRange::Studio, expected);
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(out[row * pitch + x * 4 + k], expected[k], 1) << x << "," << row;
    }
  }
  for (size_t i = pitch * h; i < out.size(); ++i) EXPECT_EQ(out[i], 0xAB);
  // The first row again from YUY2 with the same chroma.
  std::vector<uint8_t> yuy2(6 * 2);
  for (int x = 0; x < 6; x += 2) {
    yuy2[x * 2 + 0] = x < w ? luma[x] : 0;
    yuy2[x * 2 + 1] = cb[x / 2];
    yuy2[x * 2 + 2] = x + 1 < w ? luma[x + 1] : 0;
    yuy2[x * 2 + 3] = cr[x / 2];
  }
  std::vector<uint8_t> packed(w * 4);
  QzYuy2ToBgra(yuy2.data(), 12, w, 1, QzYuvMatrix::Bt601, QzYuvRange::Studio, packed.data(), w * 4);
  for (int i = 0; i < w * 4; ++i) EXPECT_EQ(packed[i], out[i]) << i;
}

// Rows of every width up to 41 and both chroma layouts, of seeded random
// codes: each pixel is the one the converter gives for a picture of that
// pixel alone (converted a pixel pair at a time), so rows converted eight
// pixels at a time give the same bytes.
TEST(YuvToBgra, WideRowsGiveThePixelsOfSmallPictures) {
  std::mt19937 random(7719);  // seed
  std::uniform_int_distribution<int> code(0, 255);
  for (const MatrixCase& m : kMatrices) {
    for (int width = 1; width <= 41; ++width) {
      const int height = 4, chromaWidth = (width + 1) / 2;
      std::vector<uint8_t> luma(size_t(width) * height), cb(size_t(chromaWidth) * 2), cr(cb.size());
      for (uint8_t& v : luma) v = uint8_t(code(random));
      for (size_t i = 0; i < cb.size(); ++i) cb[i] = uint8_t(code(random)), cr[i] = uint8_t(code(random));
      std::vector<uint8_t> nv12(size_t(chromaWidth) * 2 * 2);  // exactly the rows' bytes: reads stay inside
      for (int row = 0; row < 2; ++row)
        for (int i = 0; i < chromaWidth; ++i) {
          nv12[size_t(row) * chromaWidth * 2 + size_t(i) * 2] = cb[size_t(row) * chromaWidth + size_t(i)];
          nv12[size_t(row) * chromaWidth * 2 + size_t(i) * 2 + 1] = cr[size_t(row) * chromaWidth + size_t(i)];
        }
      for (int layout = 0; layout < 2; ++layout) {
        QzYuv420Planes p;
        p.y = luma.data();
        p.yPitch = width;
        if (layout == 0) {
          p.cb = cb.data(), p.cr = cr.data(), p.chromaPitch = chromaWidth;
        } else {
          p.cb = nv12.data(), p.cr = nv12.data() + 1, p.chromaPitch = chromaWidth * 2, p.chromaStep = 2;
        }
        std::vector<uint8_t> wide(size_t(width) * height * 4);
        QzYuv420ToBgra(p, width, height, m.matrix, m.range, wide.data(), width * 4);
        for (int row = 0; row < height; ++row)
          for (int x = 0; x < width; ++x) {
            const int c = row / 2 * chromaWidth + x / 2;
            const uint8_t y1 = luma[size_t(row) * width + size_t(x)], u = cb[size_t(c)], v = cr[size_t(c)];
            QzYuv420Planes one;
            one.y = &y1, one.yPitch = 1, one.cb = &u, one.cr = &v, one.chromaPitch = 1;
            uint8_t alone[4];
            QzYuv420ToBgra(one, 1, 1, m.matrix, m.range, alone, 4);
            const uint8_t* got = &wide[(size_t(row) * width + size_t(x)) * 4];
            ASSERT_TRUE(std::equal(alone, alone + 4, got))
                << m.name << " layout " << layout << " width " << width << " at " << x << "," << row;
          }
      }
    }
  }
}

}  // namespace
