// Frames of real media drawn into DIBs as thumbnails: the reduction asked
// of the stream, the centred fit with its bars, quarter and half turns, the
// pixel aspects, and the picture itself against ffmpeg's decode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/dib/qzdibalpha.h"
#include "kernel/dib/qzpixeltype.h"
#include "video/sources/streamthumbnail.h"
#include "video/tests/countingstream.h"
#include "video/tests/framefixtures.h"

namespace {

using frametest::CountingStream;
using frametest::Fixture;

// A DIB of the program's own kind: header and pixels.
struct Dib {
  Dib(int width, int height, int type = QZPIXEL_BGRA32) {
    DWORD bytes = 0;
    QzDibInfo(type, width, height, nullptr, 0, &header, nullptr, &bytes);
    pixels.assign(bytes, 0xCD);
  }
  const uint8_t* Pixel(int x, int y) const {  // y from the top
    const int h = std::abs(header.biHeight), bpp = header.biBitCount / 8;
    const size_t stride = QzFrameStride(header.biBitCount, header.biWidth);
    const int row = header.biHeight < 0 ? y : h - 1 - y;
    return pixels.data() + size_t(row) * stride + size_t(x) * bpp;
  }
  BITMAPINFOHEADER header{};
  std::vector<uint8_t> pixels;
};

class Thumbnails : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_FRAME_FIXTURES();
    IQzReadVideoStream* inner = frametest::OpenVideo(manager_.get(), Fixture(L"h264_25.mp4"));
    ASSERT_NE(inner, nullptr);
    stream_ = new CountingStream(inner);
    inner->Release();
    ref_ = frametest::ReadAll(Fixture(L"h264_25.mp4.bgra"));
    ASSERT_EQ(ref_.size(), size_t(320) * 240 * 4 * 100);
  }
  void TearDown() override {
    if (stream_) stream_->Release();
  }
  HRESULT Draw(Dib* dib, int64_t n, int32_t quality, int32_t rotation, RECT* fitted, double destinationAspect = 0.0,
               const tQZVIDEOEXTENSION* ext = nullptr) {
    static const BYTE kBackground[4] = {10, 20, 30, 255};
    return VideoStream_DrawToDib(stream_, n, &dib->header, dib->pixels.data(), 0, quality, rotation, nullptr,
                                 kBackground, fitted, 0, ext, destinationAspect);
  }
  const uint8_t* Ref(int64_t n, int x, int y) const { return ref_.data() + (size_t(n) * 320 * 240 + y * 320 + x) * 4; }

  frametest::ManagerScope manager_;
  CountingStream* stream_ = nullptr;
  std::vector<uint8_t> ref_;
};

TEST(ThumbnailLevels, TheSmallestPowerOfTwoThatStillCoversTheDib) {
  const struct {
    int fw, fh, w, h, quality, layout, level;
  } kCases[] = {
      {1920, 1080, 160, 90, 3, 0, 3},   // factor 12
      {1920, 1080, 160, 90, 1, 0, 3},
      {1920, 1080, 1920, 1080, 3, 0, 0},
      {1920, 1080, 480, 135, 3, 0, 2},  // the smaller ratio (4) above quality 2
      {1920, 1080, 480, 135, 2, 0, 2},  // the mean (6) at quality 2 and below
      {1920, 1080, 240, 270, 2, 0, 2},  // mean of 8 and 4
      {1920, 1080, 240, 270, 3, 0, 2},
      {1920, 2160, 160, 180, 3, 6, 0},  // alternate lines read full size
      {5000, 2000, 500, 200, 3, 6, 3},
      {320, 240, 640, 480, 3, 0, 0},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(DrawToDib_MipLevel(c.fw, c.fh, c.w, c.h, c.quality, c.layout), c.level)
        << c.fw << "x" << c.fh << " into " << c.w << "x" << c.h << " q" << c.quality;
}

TEST_F(Thumbnails, TheFrameIsAskedForAtItsLevelAndFittedCentred) {
  Dib small(26, 20);
  RECT fitted{};
  ASSERT_EQ(Draw(&small, 10, 3, 0, &fitted), S_OK);
  EXPECT_DOUBLE_EQ(stream_->LastScale(), 1.0 / 8) << "factor 12: mip level 3";
  // A 4:3 picture in a 16:9 DIB: equal bars left and right, in the background colour.
  Dib wide(320, 180);
  ASSERT_EQ(Draw(&wide, 10, 3, 0, &fitted), S_OK);
  EXPECT_EQ(fitted.left, 40);
  EXPECT_EQ(fitted.right, 280);
  EXPECT_EQ(fitted.top, 0);
  EXPECT_EQ(fitted.bottom, 180);
  for (int y = 0; y < 180; y += 7)
    for (int x : {0, 39, 280, 319}) {
      const uint8_t* p = wide.Pixel(x, y);
      ASSERT_EQ(p[0], 10);
      ASSERT_EQ(p[1], 20);
      ASSERT_EQ(p[2], 30);
    }
  // Pixel aspects of 0 and 1000 count as 1.
  for (double aspect : {0.0, 1000.0}) {
    tQZVIDEOEXTENSION ext{};
    ext.pixelAspect = aspect;
    RECT other{};
    ASSERT_EQ(Draw(&wide, 10, 3, 0, &other, 0.0, &ext), S_OK);
    EXPECT_TRUE(EqualRect(&other, &fitted)) << aspect;
  }
  // A destination of narrow pixels (320 x 180 of them shown at 4:3) takes the picture whole.
  ASSERT_EQ(Draw(&wide, 10, 3, 0, &fitted, 0.75), S_OK);
  EXPECT_EQ(fitted.left, 0);
  EXPECT_EQ(fitted.right, 320);
}

TEST_F(Thumbnails, ThePictureIsTheFrameAsked) {
  // Half size: the frame read at half its size, the stream averaging each
  // 2 x 2 down as ffmpeg's area scaling does, and not a neighbour's.
  const std::vector<uint8_t> area = frametest::ReadAll(Fixture(L"h264_25.mp4.area2.bgra"));
  constexpr size_t kHalfBytes = size_t(160) * 120 * 4;
  ASSERT_GE(area.size(), 44 * kHalfBytes);
  Dib half(160, 120);
  ASSERT_EQ(Draw(&half, 42, 3, 0, nullptr), S_OK);
  double se[3] = {0, 0, 0};
  for (int64_t n : {41, 42, 43}) {
    double sum = 0;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x)
        for (int c = 0; c < 3; ++c) {
          const double d = double(half.Pixel(x, y)[c]) - area[size_t(n) * kHalfBytes + (size_t(y) * 160 + x) * 4 + c];
          sum += d * d;
        }
    se[n - 41] = sum;
  }
  const double psnr = 10 * std::log10(255.0 * 255.0 * 3 * 160 * 120 / std::max(se[1], 1.0));
  EXPECT_GE(psnr, 45.0);
  EXPECT_LT(se[1], se[0]);
  EXPECT_LT(se[1], se[2]);
}

// A top-down DIB shows the same picture as a bottom-up one, the frame's top
// row at its top, letterboxed the same.
TEST_F(Thumbnails, ATopDownDibShowsThePictureUpright) {
  struct Case {
    int width, height;
    int32_t rotation;
  };
  const Case cases[] = {{160, 120, 0}, {200, 100, 0}, {160, 120, 2}, {120, 160, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " turned " << c.rotation);
    Dib up(c.width, c.height), down(c.width, -c.height);
    RECT upFit{}, downFit{};
    ASSERT_EQ(Draw(&up, 42, 3, c.rotation, &upFit), S_OK);
    ASSERT_EQ(Draw(&down, 42, 3, c.rotation, &downFit), S_OK);
    EXPECT_TRUE(EqualRect(&upFit, &downFit));
    int differ = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) differ += std::memcmp(up.Pixel(x, y), down.Pixel(x, y), 4) != 0;
    EXPECT_EQ(differ, 0);
  }
}

TEST_F(Thumbnails, TurnsDrawAsIfIntoTheTurnedDibAndTurnIt) {
  Dib upright(90, 160), clockwise(160, 90), counter(160, 90), half(90, 160), plain(90, 160);
  ASSERT_EQ(Draw(&upright, 5, 3, 0, nullptr), S_OK);
  ASSERT_EQ(Draw(&clockwise, 5, 3, 1, nullptr), S_OK);
  ASSERT_EQ(Draw(&counter, 5, 3, 3, nullptr), S_OK);
  ASSERT_EQ(Draw(&half, 5, 3, 2, nullptr), S_OK);
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 90; ++x) {
      // Clockwise: the upright picture's left column becomes the top row.
      ASSERT_EQ(std::memcmp(clockwise.Pixel(159 - y, x), upright.Pixel(x, y), 4), 0) << x << "," << y;
      ASSERT_EQ(std::memcmp(counter.Pixel(y, 89 - x), upright.Pixel(x, y), 4), 0) << x << "," << y;
      ASSERT_EQ(std::memcmp(half.Pixel(89 - x, 159 - y), upright.Pixel(x, y), 4), 0) << x << "," << y;
    }
}

TEST_F(Thumbnails, ACheckerboardNeedsAlphaInTheDestination) {
  tQZVIDEOEXTENSION ext{};
  ext.pixelAspect = 1.0;
  ext.reserved1 = QZALPHA_PREMULTIPLIED;
  Dib plain(80, 60, QZPIXEL_BGR24), checked(80, 60, QZPIXEL_BGR24);
  static const BYTE kClear[4] = {0, 0, 0, 0};
  ASSERT_EQ(VideoStream_DrawToDib(stream_, 3, &plain.header, plain.pixels.data(), 0, 3, 0, nullptr, kClear, nullptr, 0,
                                  &ext, 0.0),
            S_OK);
  ASSERT_EQ(VideoStream_DrawToDib(stream_, 3, &checked.header, checked.pixels.data(), 0, 3, 0, nullptr, kClear,
                                  nullptr, 1, &ext, 0.0),
            S_OK);
  EXPECT_EQ(plain.pixels, checked.pixels);
  // In a 32-bit DIB the transparent bars show the checkerboard's greys.
  Dib wide(120, 60), wideChecked(120, 60);
  ASSERT_EQ(VideoStream_DrawToDib(stream_, 3, &wideChecked.header, wideChecked.pixels.data(), 0, 3, 0, nullptr, kClear,
                                  nullptr, 1, &ext, 0.0),
            S_OK);
  EXPECT_EQ(wideChecked.Pixel(0, 0)[0], 160);
  EXPECT_EQ(wideChecked.Pixel(8, 0)[0], 196);
  EXPECT_EQ(wideChecked.Pixel(8, 0)[3], 255);
  // The two colours are the preferences' (0x00BBGGRR; the DIB's bytes blue, green, red).
  const AppVideoPrefs saved = g_appPrefs.video;
  g_appPrefs.video.checkerColours[0] = 0x00102030;
  g_appPrefs.video.checkerColours[1] = 0x00405060;
  Dib coloured(120, 60);
  ASSERT_EQ(VideoStream_DrawToDib(stream_, 3, &coloured.header, coloured.pixels.data(), 0, 3, 0, nullptr, kClear,
                                  nullptr, 1, &ext, 0.0),
            S_OK);
  g_appPrefs.video = saved;
  const BYTE first[3] = {0x10, 0x20, 0x30}, second[3] = {0x40, 0x50, 0x60};
  EXPECT_EQ(std::memcmp(coloured.Pixel(0, 0), first, 3), 0);
  EXPECT_EQ(std::memcmp(coloured.Pixel(8, 0), second, 3), 0);
  EXPECT_EQ(std::memcmp(coloured.Pixel(8, 8), first, 3), 0);
}

}  // namespace
