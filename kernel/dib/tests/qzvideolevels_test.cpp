// The studio and computer RGB conversions: the fixed-point rows against the
// floating-point reference over a sweep of the colour cube, the known points
// (black, white, the greys and the BT.601 primaries) and the round trips.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <vector>

#include "kernel/dib/qzdibops.h"
#include "kernel/dib/qzpixeltype.h"
#include "kernel/dib/qzvideolevels.h"

namespace {

constexpr int kSweepStep = 3;  // every third code of each channel: about 620,000 colours

using Convert = void (*)(uint8_t*, ptrdiff_t, int, int, int);
using Reference = void (*)(const uint8_t*, uint8_t*);

struct Direction {
  const char* name;
  Convert convert;
  Reference reference;
};
const Direction kDirections[] = {
    {"studio to full", QzLevels_StudioToFull, QzLevels_StudioToFullReference},
    {"full to studio", QzLevels_FullToStudio, QzLevels_FullToStudioReference},
};

TEST(VideoLevels, RowsAgreeWithTheReferenceWithinOneCode) {
  std::vector<uint8_t> cube;
  for (int b = 0; b < 256; b += kSweepStep)
    for (int g = 0; g < 256; g += kSweepStep)
      for (int r = 0; r < 256; r += kSweepStep) cube.insert(cube.end(), {uint8_t(b), uint8_t(g), uint8_t(r)});
  const int pixels = int(cube.size() / 3);
  for (const Direction& d : kDirections) {
    SCOPED_TRACE(d.name);
    for (int bytes : {3, 4}) {
      std::vector<uint8_t> row(size_t(pixels) * bytes);
      for (int i = 0; i < pixels; ++i) {
        for (int c = 0; c < 3; ++c) row[size_t(i) * bytes + c] = cube[size_t(i) * 3 + c];
        if (bytes == 4) row[size_t(i) * 4 + 3] = uint8_t(i * 7);
      }
      d.convert(row.data(), 0, pixels, 1, bytes);
      int worst = 0;
      for (int i = 0; i < pixels; ++i) {
        uint8_t expected[3];
        d.reference(&cube[size_t(i) * 3], expected);
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(row[size_t(i) * bytes + c] - expected[c]));
        if (bytes == 4) {
          ASSERT_EQ(row[size_t(i) * 4 + 3], uint8_t(i * 7)) << "alpha passes";
        }
      }
      EXPECT_LE(worst, 1) << bytes << " bytes a pixel";
    }
  }
}

TEST(VideoLevels, GreysAndPrimariesLandWhereTheStandardPutsThem) {
  struct Point {
    uint8_t studio[3], full[3];  // B, G, R
  };
  // Studio RGB of BT.601 colours as the DV decoder makes them from their
  // studio YCbCr (unit gain, so the primaries overshoot 16..235 a little).
  const Point kPoints[] = {
      {{16, 16, 16}, {0, 0, 0}},
      {{235, 235, 235}, {255, 255, 255}},
      {{126, 126, 126}, {128, 128, 128}},
      {{14, 14, 238}, {0, 0, 255}},   // red: Y 81, Cb 90, Cr 240
      {{14, 238, 13}, {0, 255, 0}},   // green: Y 145, Cb 54, Cr 34
      {{240, 15, 16}, {255, 0, 0}},   // blue: Y 41, Cb 240, Cr 110
  };
  for (const Point& p : kPoints) {
    uint8_t full[3] = {p.studio[0], p.studio[1], p.studio[2]};
    QzLevels_StudioToFull(full, 0, 1, 1, 3);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(full[c], p.full[c], 2) << int(p.studio[c]) << " channel " << c;
  }
  for (int grey = 0; grey < 256; ++grey) {
    uint8_t px[3] = {uint8_t(grey), uint8_t(grey), uint8_t(grey)};
    QzLevels_FullToStudio(px, 0, 1, 1, 3);
    const int expected = int(16 + grey * 219.0 / 255.0 + 0.5);
    for (uint8_t v : px) EXPECT_NEAR(v, expected, 1) << "grey " << grey;
    QzLevels_StudioToFull(px, 0, 1, 1, 3);
    for (uint8_t v : px) EXPECT_NEAR(v, grey, 1) << "grey " << grey << " back";
  }
}

// A colour the user chose lands where the pictures' rule puts the same
// colour: within half a code of the reference for the known points and a
// seeded sweep of the cube.
TEST(VideoLevels, ChosenColoursFollowThePicturesRule) {
  std::vector<std::array<uint8_t, 3>> colours = {{0, 0, 0}, {255, 255, 255}, {128, 128, 128}, {0, 0, 255},
                                                 {0, 255, 0}, {255, 0, 0}};
  for (int b = 0; b < 256; b += 51)
    for (int g = 0; g < 256; g += 51)
      for (int r = 0; r < 256; r += 51) colours.push_back({uint8_t(b), uint8_t(g), uint8_t(r)});
  for (const auto& c : colours) {
    const float full[3] = {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f};
    float studio[3];
    QzLevels_FullToStudioColour(full, studio);
    uint8_t reference[3];
    QzLevels_FullToStudioReference(c.data(), reference);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(studio[i] * 255.0, reference[i], 0.5 + 1e-4) << int(c[0]) << "," << int(c[1]) << "," << int(c[2])
                                                              << " channel " << i;
  }
  const float white[3] = {1, 1, 1}, black[3] = {0, 0, 0};
  float out[3];
  QzLevels_FullToStudioColour(white, out);
  for (float v : out) EXPECT_NEAR(v * 255.0, kQzStudioWhite, 1e-4);
  QzLevels_FullToStudioColour(black, out);
  for (float v : out) EXPECT_NEAR(v * 255.0, kQzStudioBlack, 1e-4);
}

// Computer RGB made studio and back stays within a code; so do studio
// pictures inside 16..235 made full and back. Rows walk bottom-up through a
// negative pitch as the writers' pictures do.
TEST(VideoLevels, RoundTripsKeepThePicture) {
  constexpr int kWidth = 37, kHeight = 5;
  for (unsigned seed : {1u, 84u, 87u}) {
    SCOPED_TRACE(seed);
    std::srand(seed);
    std::vector<uint8_t> picture(size_t(kWidth) * kHeight * 4), original;
    for (uint8_t& v : picture) v = uint8_t(std::rand());
    original = picture;
    uint8_t* last = picture.data() + size_t(kWidth) * 4 * (kHeight - 1);
    QzLevels_FullToStudio(last, -kWidth * 4, kWidth, kHeight, 4);
    for (size_t i = 0; i < picture.size(); ++i)
      if (i % 4 != 3) {
        ASSERT_GE(picture[i], 11) << "studio pictures keep off the floor";
      }
    QzLevels_StudioToFull(last, -kWidth * 4, kWidth, kHeight, 4);
    for (size_t i = 0; i < picture.size(); ++i) ASSERT_NEAR(picture[i], original[i], 1) << i;
  }
}

// Every alpha over a colour ramp: what nothing covers is studio black, an
// opaque picture passes as it is, bit for bit the reference; rows of either
// pitch sign.
// The SSSE3 rows against the plain ones: every width up to 70 (each tail),
// opaque, transparent and random alphas, a padded pitch.
TEST(VideoLevels, VectorRowsOverStudioBlackEqualThePlainOnes) {
  for (unsigned seed : {1u, 2u, 3u, 10u, 77u, 4096u}) {
    std::mt19937 rng(seed);
    for (int width = 1; width <= 70; ++width) {
      const int rows = 3, inPitch = width * 4 + 8, outPitch = width * 3 + 5;
      std::vector<uint8_t> bgra(size_t(inPitch) * rows);
      for (size_t i = 0; i < bgra.size(); ++i) {
        const int kind = int(rng() % 3);
        bgra[i] = uint8_t(i % 4 == 3 ? (kind == 0 ? 255 : kind == 1 ? 0 : rng()) : rng());
      }
      std::vector<uint8_t> plain(size_t(outPitch) * rows, 0xAB), vector(size_t(outPitch) * rows, 0xAB);
      QzLevels_OverStudioBlackPlain(bgra.data(), inPitch, plain.data(), outPitch, width, rows);
      QzLevels_OverStudioBlackSsse3(bgra.data(), inPitch, vector.data(), outPitch, width, rows);
      ASSERT_EQ(plain, vector) << "seed " << seed << " width " << width;
    }
  }
}

// Studio to full over BGRA rows (four pixels at a time where the processor
// has SSE4.1) against the same colours as BGR rows (one pixel at a time):
// every width up to 70 (each tail), random colours and alphas, alpha kept,
// a padded pitch walked either way.
TEST(VideoLevels, StudioToFullOfBgraRowsEqualsItsBgrRows) {
  for (unsigned seed : {1u, 5u, 85u, 4096u}) {
    std::mt19937 rng(seed);
    for (int width = 1; width <= 70; ++width)
      for (int direction : {1, -1}) {
        const int rows = 3, pitch4 = width * 4 + 8, pitch3 = width * 3 + 5;
        std::vector<uint8_t> bgra(size_t(pitch4) * rows), bgr(size_t(pitch3) * rows);
        for (int y = 0; y < rows; ++y)
          for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c) {
              const uint8_t v = uint8_t(rng());
              bgra[size_t(y) * pitch4 + 4 * x + c] = v;
              if (c < 3) bgr[size_t(y) * pitch3 + 3 * x + c] = v;
            }
        const std::vector<uint8_t> before = bgra;
        uint8_t* first4 = direction > 0 ? bgra.data() : bgra.data() + size_t(pitch4) * (rows - 1);
        uint8_t* first3 = direction > 0 ? bgr.data() : bgr.data() + size_t(pitch3) * (rows - 1);
        QzLevels_StudioToFull(first4, direction * pitch4, width, rows, 4);
        QzLevels_StudioToFull(first3, direction * pitch3, width, rows, 3);
        for (int y = 0; y < rows; ++y)
          for (int x = 0; x < width; ++x) {
            const size_t at4 = size_t(y) * pitch4 + 4 * x, at3 = size_t(y) * pitch3 + 3 * x;
            for (int c = 0; c < 3; ++c)
              ASSERT_EQ(bgra[at4 + c], bgr[at3 + c]) << "seed " << seed << " width " << width << " x " << x;
            ASSERT_EQ(bgra[at4 + 3], before[at4 + 3]) << "alpha, seed " << seed << " width " << width;
          }
      }
  }
}

// The same for what the screen shows, in place.
TEST(VideoLevels, VectorScreenRowsEqualThePlainOnes) {
  for (unsigned seed : {1u, 2u, 3u, 10u, 77u, 4096u}) {
    std::mt19937 rng(seed);
    for (int width = 1; width <= 40; ++width) {
      const int rows = 3, pitch = width * 4 + 12;
      std::vector<uint8_t> plain(size_t(pitch) * rows);
      for (size_t i = 0; i < plain.size(); ++i) {
        const int kind = int(rng() % 3);
        plain[i] = uint8_t(i % 4 == 3 ? (kind == 0 ? 255 : kind == 1 ? 0 : rng()) : rng());
      }
      std::vector<uint8_t> vector = plain;
      QzLevels_StudioToScreenPlain(plain.data(), pitch, width, rows);
      QzLevels_StudioToScreenSse41(vector.data(), pitch, width, rows);
      ASSERT_EQ(plain, vector) << "seed " << seed << " width " << width;
    }
  }
}

TEST(VideoLevels, PicturesLieOverStudioBlack) {
  constexpr int kWidth = 256;
  std::vector<uint8_t> bgra(kWidth * 4), bgr(kWidth * 3);
  for (int colour : {0, 1, 100, 239, 250}) {
    for (int a = 0; a < kWidth; ++a) {
      const uint8_t premultiplied = uint8_t(colour * a / 255);
      bgra[a * 4 + 0] = premultiplied, bgra[a * 4 + 1] = premultiplied / 2, bgra[a * 4 + 2] = 0;
      bgra[a * 4 + 3] = uint8_t(a);
    }
    QzLevels_OverStudioBlack(bgra.data(), 0, bgr.data(), 0, kWidth, 1);
    for (int a = 0; a < kWidth; ++a) {
      uint8_t expected[3];
      QzLevels_OverStudioBlackReference(&bgra[a * 4], expected);
      for (int c = 0; c < 3; ++c) ASSERT_EQ(bgr[a * 3 + c], expected[c]) << "colour " << colour << " alpha " << a;
    }
    EXPECT_EQ(bgr[0], kQzStudioBlack) << "nothing there";
    EXPECT_EQ(bgr[2], kQzStudioBlack);
    EXPECT_EQ(bgr[255 * 3], uint8_t(colour)) << "opaque";
  }
  const uint8_t two[2][4] = {{0, 0, 0, 0}, {50, 60, 70, 255}};
  uint8_t out[2][3];
  QzLevels_OverStudioBlack(two[1], -4, out[0], 3, 1, 2);  // bottom row first
  EXPECT_EQ(out[0][2], 70);
  EXPECT_EQ(out[1][0], kQzStudioBlack);
}

// The screen's picture of premultiplied studio pixels: every alpha over a
// colour ramp within one code of the reference (over studio black, then
// computer RGB), opaque; what nothing covers and studio black are black,
// studio white is white; rows walked bottom-up.
TEST(VideoLevels, TheScreenShowsComputerRgbOverBlack) {
  constexpr int kWidth = 256;
  std::vector<uint8_t> bgra(kWidth * 4);
  for (int colour : {0, 16, 100, 235, 250}) {
    std::vector<uint8_t> in(kWidth * 4);
    for (int a = 0; a < kWidth; ++a) {
      const uint8_t premultiplied = uint8_t(colour * a / 255);
      in[a * 4 + 0] = premultiplied, in[a * 4 + 1] = premultiplied / 2, in[a * 4 + 2] = uint8_t(a * 235 / 255);
      in[a * 4 + 3] = uint8_t(a);
    }
    bgra = in;
    QzLevels_StudioToScreen(bgra.data(), 0, kWidth, 1);
    int worst = 0;
    for (int a = 0; a < kWidth; ++a) {
      uint8_t expected[3];
      QzLevels_StudioToScreenReference(&in[a * 4], expected);
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(bgra[a * 4 + c] - expected[c]));
      ASSERT_EQ(bgra[a * 4 + 3], 255) << "colour " << colour << " alpha " << a;
    }
    EXPECT_LE(worst, 1) << "colour " << colour;
    for (int c = 0; c < 3; ++c) EXPECT_EQ(bgra[c], 0) << "nothing there, channel " << c;
  }
  uint8_t two[2][4] = {{16, 16, 16, 255}, {235, 235, 235, 255}};
  QzLevels_StudioToScreen(two[1], -4, 1, 2);  // bottom row first
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(two[0][c], 0) << "studio black";
    EXPECT_EQ(two[1][c], 255) << "studio white";
  }
}

}  // namespace

namespace {

// One 24-bit B, G, R pixel copied into a float picture of `gamma` and back.
std::array<float, 4> IntoFloat(const uint8_t bgr[3], double gamma) {
  BITMAPINFOHEADER in{}, out{};
  EXPECT_EQ(QzDibInfo(QZPIXEL_BGR24, 1, 1, nullptr, 0, &in, nullptr, nullptr), S_OK);
  EXPECT_EQ(QzDibInfo(QZPIXEL_RGBAFLOAT, 1, 1, nullptr, 0, &out, nullptr, nullptr), S_OK);
  uint8_t pixel[4] = {bgr[0], bgr[1], bgr[2], 0};
  std::array<float, 4> f{};
  EXPECT_EQ(QzDibCopy(&out, f.data(), nullptr, 16, &in, pixel, nullptr, 4, 0, gamma, 0.0), S_OK);
  return f;
}
std::array<uint8_t, 3> BackFromFloat(const std::array<float, 4>& f, double gamma) {
  BITMAPINFOHEADER in{}, out{};
  EXPECT_EQ(QzDibInfo(QZPIXEL_RGBAFLOAT, 1, 1, nullptr, 0, &in, nullptr, nullptr), S_OK);
  EXPECT_EQ(QzDibInfo(QZPIXEL_BGR24, 1, 1, nullptr, 0, &out, nullptr, nullptr), S_OK);
  uint8_t pixel[4] = {};
  EXPECT_EQ(QzDibCopy(&out, pixel, nullptr, 4, &in, f.data(), nullptr, 16, 0, 0.0, gamma), S_OK);
  return {pixel[0], pixel[1], pixel[2]};
}

}  // namespace

// A floating-point project of a gamma (full range) holds computer RGB: studio
// pictures entering it are expanded (studio black 0, white 1; linear light at
// gamma 1), and leave it as the studio pictures they were. A floating-point
// project of video levels (gamma 0) holds the codes as they are.
TEST(VideoLevels, FloatPicturesOfFullRangeHoldComputerRgb) {
  struct Case {
    const char* name;
    uint8_t bgr[3];
    double gamma;
    float expected[3];  // B, G, R in the float picture
  };
  const float mid = (126.0f - 16.0f) / 219.0f;
  const Case cases[] = {
      {"studio black, full range", {16, 16, 16}, 2.222, {0, 0, 0}},
      {"studio white, full range", {235, 235, 235}, 2.222, {1, 1, 1}},
      {"studio mid grey, full range", {126, 126, 126}, 2.222, {mid, mid, mid}},
      {"studio white, linear", {235, 235, 235}, 1.0, {1, 1, 1}},
      {"studio black, video levels", {16, 16, 16}, 0.0, {16 / 255.0f, 16 / 255.0f, 16 / 255.0f}},
      {"studio white, video levels", {235, 235, 235}, 0.0, {235 / 255.0f, 235 / 255.0f, 235 / 255.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::array<float, 4> f = IntoFloat(c.bgr, c.gamma);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(f[k], c.expected[k], 0.003) << "channel " << k;
    EXPECT_FLOAT_EQ(f[3], 1.0f);
  }
  // Every studio grey and a sweep of colours come back within one code.
  int worst = 0;
  for (int v = 0; v < 256; v += 5)
    for (double gamma : {2.222, 1.0, 0.0}) {
      const uint8_t colours[][3] = {{uint8_t(v), uint8_t(v), uint8_t(v)},
                                    {uint8_t(v), uint8_t(255 - v), uint8_t((v * 7) & 255)}};
      for (const auto& bgr : colours) {
        const std::array<uint8_t, 3> back = BackFromFloat(IntoFloat(bgr, gamma), gamma);
        for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int(back[k]) - int(bgr[k])));
      }
    }
  EXPECT_LE(worst, 1);
}
