#include "kernel/dib/qzdib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "kernel/dib/qzdibops.h"
#include "kernel/vocabulary/results.h"
#include "kernel/ui/qzdibgdi.h"

namespace {

// 2 x 2 RGBA: red, green / blue, white at half alpha.
const BYTE kTinyPng[] = {
    0x89,0x50,0x4E,0x47,0x0D,0x0A,0x1A,0x0A,0x00,0x00,0x00,0x0D,0x49,0x48,0x44,0x52,0x00,0x00,0x00,0x02,
    0x00,0x00,0x00,0x02,0x08,0x06,0x00,0x00,0x00,0x72,0xB6,0x0D,0x24,0x00,0x00,0x00,0x13,0x49,0x44,0x41,
    0x54,0x78,0x9C,0x63,0xF8,0xCF,0xC0,0xF0,0x1F,0x0C,0x81,0x34,0x08,0x34,0x00,0x00,0x49,0x49,0x09,0x78,
    0x28,0xA0,0xDB,0x77,0x00,0x00,0x00,0x00,0x49,0x45,0x4E,0x44,0xAE,0x42,0x60,0x82};

TEST(Dib, DecodesPngTopDownAsBgra) {
  QZDIB* dib = nullptr;
  ASSERT_EQ(S_OK, QzDib_LoadFromMemory(kTinyPng, sizeof(kTinyPng), &dib));
  ASSERT_EQ(2, QzDib_Width(dib));
  ASSERT_EQ(2, QzDib_Height(dib));
  EXPECT_EQ(32, dib->header.biBitCount);
  const BYTE* red = QzDib_Pixel(dib, 0, 0);
  EXPECT_EQ(0, red[0]);
  EXPECT_EQ(255, red[2]);
  EXPECT_EQ(255, QzDib_Pixel(dib, 1, 0)[1]);
  EXPECT_EQ(255, QzDib_Pixel(dib, 0, 1)[0]);
  EXPECT_EQ(128, QzDib_Pixel(dib, 1, 1)[3]);
  QzDib_Destroy(dib);
}

TEST(Dib, GdiDrawsIntoTheDibAndCopyKeepsPixels) {
  QZDIB* dib = nullptr;
  ASSERT_EQ(S_OK, QzDib_Create(8, 4, 32, &dib));
  HDC dc = QzDib_BeginGdi(dib);
  ASSERT_NE(nullptr, dc);
  RECT r{2, 1, 4, 3};
  HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  QzDib_EndGdi(dib);
  EXPECT_EQ(30, QzDib_Pixel(dib, 2, 1)[0]);
  EXPECT_EQ(10, QzDib_Pixel(dib, 3, 2)[2]);
  EXPECT_EQ(0, QzDib_Pixel(dib, 4, 2)[2]);
  QZDIB* copy = nullptr;
  ASSERT_EQ(S_OK, QzDib_Copy(dib, &copy));
  EXPECT_EQ(20, QzDib_Pixel(copy, 3, 2)[1]);
  QzDib_Destroy(copy);
  QzDib_Destroy(dib);
}

TEST(Dib, BadInputIsRefused) {
  QZDIB* dib = reinterpret_cast<QZDIB*>(1);
  EXPECT_EQ(E_INVALIDARG, QzDib_Create(0, 4, 32, &dib));
  EXPECT_EQ(nullptr, dib);
  EXPECT_EQ(E_INVALIDARG, QzDib_Create(4, 4, 16, &dib));
  EXPECT_EQ(QZ_E_SYSOBJECT, QzDib_LoadFromResource(nullptr, 1, 7, &dib));
  const BYTE junk[4] = {1, 2, 3, 4};
  EXPECT_TRUE(FAILED(QzDib_LoadFromMemory(junk, sizeof(junk), &dib)));
  EXPECT_EQ(nullptr, dib);
}

// Premultiplied pixels over others at an opacity, against the plain sum
// worked out pixel by pixel: rows of every width up to 37 (the four-pixel
// steps and the pixels left over), seeded random pixels with premultiplied
// channels (never above their alpha) among runs of opaque pixels and of
// nothing (the steps a full opacity copies or skips), random and extreme
// opacities.
TEST(Dib, CompositeMatchesThePlainSumForEveryWidth) {
  std::mt19937 random(20240613);  // seed
  std::uniform_int_distribution<int> byte(0, 255);
  const float opacities[] = {0.0f, 1.0f, 0.5f, 0.3f, 0.999f, 0.004f};
  for (int width = 1; width <= 37; ++width) {
    for (float opacity : opacities) {
      const int height = 3;
      BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
      std::vector<BYTE> source(size_t(width) * height * 4), target(source.size());
      for (size_t p = 0; p < source.size(); p += 4) {
        // Runs of five pixels (across the four-pixel steps): opaque, nothing, then random ones.
        const int run = int(p / 4 / 5 + size_t(width)) % 4;
        source[p + 3] = run == 0 ? BYTE(255) : run == 1 ? BYTE(0) : BYTE(byte(random));
        target[p + 3] = BYTE(byte(random));
        for (int c = 0; c < 3; ++c) {
          source[p + c] = BYTE(byte(random) % (source[p + 3] + 1));
          target[p + c] = BYTE(byte(random) % (target[p + 3] + 1));
        }
      }
      std::vector<BYTE> expected = target;
      const unsigned k = unsigned(opacity * 256.0f + 0.5f);
      for (size_t p = 0; p < source.size(); p += 4) {
        const unsigned a = source[p + 3] * k / 256;
        for (int c = 0; c < 4; ++c) {
          const unsigned over = (target[p + c] * (255 - a) + 127) / 255;  // rounded
          expected[p + c] = BYTE(std::min(source[p + c] * k / 256 + over, 255u));
        }
      }
      const QZCOMPOSITEPARAMS params{sizeof(QZCOMPOSITEPARAMS), 4, opacity, 0};
      ASSERT_EQ(S_OK, QzDibComposite(&header, target.data(), nullptr, width * 4, &header, source.data(), nullptr,
                                     width * 4, &params, 0));
      ASSERT_TRUE(target == expected) << "width " << width << " opacity " << opacity;
    }
  }
}

// Float pictures (four floats a pixel) composite by the same rule without
// rounding or a cap: against the plain formula on seeded premultiplied
// pixels, some above white, at the opacities of the 8-bit table; a float
// picture over an 8-bit one is refused.
TEST(Dib, FloatCompositeIsThePlainSumUncapped) {
  std::mt19937 random(871);  // seed
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  constexpr DWORD kFloatCompression = 0x42445A51;  // "QZDB"
  const float opacities[] = {0.0f, 1.0f, 0.5f, 0.3f, 0.999f, 0.004f};
  const int width = 13, height = 3;
  const BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), width, -height, 1, 128, kFloatCompression, 0, 0, 0, 0, 0};
  for (float opacity : opacities) {
    std::vector<float> source(size_t(width) * height * 4), target(source.size());
    for (size_t p = 0; p < source.size(); p += 4) {
      source[p + 3] = unit(random);
      target[p + 3] = unit(random);
      for (int c = 0; c < 3; ++c) {
        source[p + c] = unit(random) * source[p + 3] * 1.5f;  // some channels above white
        target[p + c] = unit(random) * target[p + 3];
      }
    }
    std::vector<float> expected = target;
    for (size_t p = 0; p < source.size(); p += 4)
      for (int c = 0; c < 4; ++c)
        expected[p + c] = source[p + c] * opacity + target[p + c] * (1.0f - source[p + 3] * opacity);
    const QZCOMPOSITEPARAMS params{sizeof(QZCOMPOSITEPARAMS), 4, opacity, 0};
    ASSERT_EQ(S_OK, QzDibComposite(&header, target.data(), nullptr, width * 16, &header, source.data(), nullptr,
                                   width * 16, &params, 0));
    for (size_t i = 0; i < target.size(); ++i)
      ASSERT_NEAR(target[i], expected[i], 1e-6f) << "opacity " << opacity << " value " << i;
  }
  const BITMAPINFOHEADER bytes{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<float> picture(size_t(width) * height * 4);
  std::vector<BYTE> byteTarget(size_t(width) * height * 4);
  const QZCOMPOSITEPARAMS params{sizeof(QZCOMPOSITEPARAMS), 4, 1.0f, 0};
  EXPECT_EQ(E_NOTIMPL, QzDibComposite(&bytes, byteTarget.data(), nullptr, width * 4, &header, picture.data(), nullptr,
                                      width * 16, &params, 0));
}

}  // namespace
