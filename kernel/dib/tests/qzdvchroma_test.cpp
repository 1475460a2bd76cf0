// The DV colour interpolation: pictures made from seeded YCbCr samples as the
// DV decoder makes them (samples repeated, BT.601 at unit gain) come out
// within one code of the same samples interpolated in YCbCr by the plain
// formula; every group keeps its mean colour (so a DV encode finds the same
// samples); luma and flat colour pass unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "kernel/dib/qzdvchroma.h"

namespace {

struct LayoutCase {
  QzDvChromaLayout layout;
  int across;  // pixels a sample covers on a line
  const char* name;
};
const LayoutCase kLayouts[] = {{QzDvChromaLayout::k411, 4, "4:1:1"}, {QzDvChromaLayout::k420Fields, 2, "4:2:0 fields"}};

constexpr int kWidth = 48, kHeight = 16;

uint8_t Byte(double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

// The sample row (in a plane of sample rows) that serves line y.
int SampleRow(const LayoutCase& c, int y) { return c.across == 2 ? (y / 4) * 2 + (y % 2) : y; }

struct Picture {
  std::vector<double> luma, cb, cr;  // luma per pixel; colour differences per sample
  int sampleWidth, sampleRows;
};

Picture Seeded(const LayoutCase& c, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> luma(70, 180), chroma(-30, 30);  // nothing clipped
  Picture p;
  p.sampleWidth = kWidth / c.across;
  p.sampleRows = c.across == 2 ? kHeight / 2 : kHeight;
  for (int i = 0; i < kWidth * kHeight; ++i) p.luma.push_back(luma(random));
  for (int i = 0; i < p.sampleWidth * p.sampleRows; ++i) p.cb.push_back(chroma(random)), p.cr.push_back(chroma(random));
  return p;
}

void Store(double y, double cb, double cr, uint8_t* bgr) {
  bgr[0] = Byte(y + 1.772 * cb);
  bgr[1] = Byte(y - 0.714136 * cr - 0.344136 * cb);
  bgr[2] = Byte(y + 1.402 * cr);
}

// As the DV decoder writes it: each sample repeated over its pixels.
std::vector<uint8_t> Repeated(const LayoutCase& c, const Picture& p) {
  std::vector<uint8_t> out(size_t(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const size_t s = size_t(SampleRow(c, y)) * p.sampleWidth + x / c.across;
      Store(p.luma[size_t(y) * kWidth + x], p.cb[s], p.cr[s], &out[(size_t(y) * kWidth + x) * 3]);
    }
  return out;
}

// The plain reference: the samples interpolated in YCbCr, down the field and
// then across, with the weights of QzDvChroma_Weights, edges repeated.
std::vector<uint8_t> Interpolated(const LayoutCase& c, const Picture& p) {
  const auto sample = [&](const std::vector<double>& plane, int row, int column) {
    return plane[size_t(row) * p.sampleWidth + std::clamp(column, 0, p.sampleWidth - 1)];
  };
  const auto down = [&](const std::vector<double>& plane, int y, int column) {
    const int row = SampleRow(c, y);
    if (c.across != 2) return sample(plane, row, column);
    double w[3];
    QzDvChroma_Weights(((y / 2) % 2 + 0.5) / 2 - 0.5, 2, w);
    const int before = row - 2 >= 0 ? row - 2 : row, after = row + 2 < p.sampleRows ? row + 2 : row;
    return w[0] * sample(plane, before, column) + w[1] * sample(plane, row, column) + w[2] * sample(plane, after, column);
  };
  std::vector<uint8_t> out(size_t(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int g = x / c.across;
      double w[3];
      QzDvChroma_Weights((x % c.across + 0.5) / c.across - 0.5, c.across, w);
      double chroma[2];
      int k = 0;
      for (const std::vector<double>* plane : {&p.cb, &p.cr})
        chroma[k++] = w[0] * down(*plane, y, g - 1) + w[1] * down(*plane, y, g) + w[2] * down(*plane, y, g + 1);
      Store(p.luma[size_t(y) * kWidth + x], chroma[0], chroma[1], &out[(size_t(y) * kWidth + x) * 3]);
    }
  return out;
}

TEST(DvChroma, AgreesWithTheInterpolationInYCbCr) {
  for (const LayoutCase& c : kLayouts)
    for (unsigned seed : {3u, 84u, 87u}) {
      const Picture p = Seeded(c, seed);
      std::vector<uint8_t> ours = Repeated(c, p);
      QzDvChroma_Interpolate(ours.data(), kWidth * 3, kWidth, kHeight, 3, c.layout);
      const std::vector<uint8_t> expected = Interpolated(c, p);
      for (size_t i = 0; i < ours.size(); ++i)
        ASSERT_NEAR(ours[i], expected[i], 1) << c.name << " seed " << seed << " byte " << i;
    }
}

// The mean colour of every group stays where the decoder put it (within the
// rounding of its pixels), bottom-up rows and four bytes a pixel alike.
TEST(DvChroma, GroupsKeepTheirMeanColour) {
  for (const LayoutCase& c : kLayouts) {
    const Picture p = Seeded(c, 11u);
    const std::vector<uint8_t> bgr = Repeated(c, p);
    std::vector<uint8_t> bgra(size_t(kWidth) * kHeight * 4);
    for (size_t i = 0; i < size_t(kWidth) * kHeight; ++i) {
      for (int k = 0; k < 3; ++k) bgra[i * 4 + k] = bgr[i * 3 + k];
      bgra[i * 4 + 3] = uint8_t(i);
    }
    std::vector<uint8_t> out = bgra;
    uint8_t* top = out.data();
    QzDvChroma_Interpolate(top, kWidth * 4, kWidth, kHeight, 4, c.layout);
    const int rows = c.across == 2 ? 2 : 1;
    for (int y = 0; y < kHeight; ++y) {
      if (c.across == 2 && y % 4 >= 2) continue;  // the group's first line names it
      for (int g = 0; g < kWidth / c.across; ++g)
        for (int k = 0; k < 3; ++k) {
          double before = 0, after = 0;
          for (int r = 0; r < rows; ++r)
            for (int j = 0; j < c.across; ++j) {
              const size_t at = (size_t(y + 2 * r) * kWidth + size_t(g * c.across + j)) * 4 + k;
              before += bgra[at], after += out[at];
            }
          ASSERT_NEAR(after / (rows * c.across), before / (rows * c.across), 0.5)
              << c.name << " line " << y << " group " << g << " channel " << k;
        }
    }
    for (size_t i = 0; i < size_t(kWidth) * kHeight; ++i) ASSERT_EQ(out[i * 4 + 3], uint8_t(i)) << "alpha passes";
  }
}

TEST(DvChroma, GreysAndFlatColourPassUnchanged) {
  for (const LayoutCase& c : kLayouts) {
    std::vector<uint8_t> grey(size_t(kWidth) * kHeight * 3), flat(grey.size());
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t(16 + (i / 3) % 220);
    for (size_t i = 0; i < flat.size(); i += 3) flat[i] = 60, flat[i + 1] = 140, flat[i + 2] = 200;
    std::vector<uint8_t> a = grey, b = flat;
    QzDvChroma_Interpolate(a.data() + (kHeight - 1) * kWidth * 3, -kWidth * 3, kWidth, kHeight, 3, c.layout);
    QzDvChroma_Interpolate(b.data(), kWidth * 3, kWidth, kHeight, 3, c.layout);
    for (size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], grey[i], 0) << c.name << " grey byte " << i;
    for (size_t i = 0; i < b.size(); ++i) ASSERT_NEAR(b[i], flat[i], 1) << c.name << " flat byte " << i;
  }
}

}  // namespace
