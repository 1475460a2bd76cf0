// YUV frames of every layout a reader may deliver, turned into studio RGB by
// the kernel's conversion, against ffmpeg's unit-gain conversion of the same
// samples with its interpolated chroma;
// reduced conversions against ffmpeg's picture reduced by box means; and
// ffmpeg's picture made into each layout by the kernel, which reads back as
// that picture, with plain colours at the codes they stand for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kernel/dib/qzpixeltype.h"
#include "kernel/dib/qzyuv.h"
#include "video/tests/framefixtures.h"

namespace {

using frametest::Fixture;

// Full size, 4:2:2: the two conversions differ by the rounding of their
// coefficients (measured 79-85 dB; chroma repeated in place of interpolated
// gives 30 dB, and an expansion to computer RGB less).
constexpr double kMinPsnr = 45.0;
// Full size, 4:2:0: ffmpeg's scaler weights the two chroma rows around a luma
// row unevenly (0.84 and 0.16 where a linear reading gives 0.75 and 0.25),
// ours linearly: measured 35.4 and 38.0 dB (chroma rows repeated: 32.4).
constexpr double kMinPsnr420 = 34.5;
// Reduced: the mean of the samples converted once, against the mean of the
// converted pixels (the same but where colours were clipped).
constexpr double kMinReducedPsnr = 38.0;
constexpr double kMinReducedPsnr420 = 37.0;

struct YuvCase {
  const wchar_t* name;
  DWORD fourcc;
  int width, height;
  double least, leastReduced;
};
const YuvCase kCases[] = {
    {L"uyvy", QZFOURCC_UYVY, 320, 240, kMinPsnr, kMinReducedPsnr},
    {L"yuyv", QZFOURCC_YUY2, 320, 240, kMinPsnr, kMinReducedPsnr},
    {L"i420", QZFOURCC_I420, 320, 240, kMinPsnr420, kMinReducedPsnr420},
    {L"hd_i420", QZFOURCC_I420, 1280, 720, kMinPsnr420, kMinReducedPsnr420},
    {L"v210", QZFOURCC_V210, 320, 240, kMinPsnr, kMinReducedPsnr},
};

double Psnr(const std::vector<uint8_t>& bottomUp, int w, int h, const std::vector<uint8_t>& topFirst) {
  double se = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        const double d = double(bottomUp[(size_t(h - 1 - y) * w + x) * 4 + c]) - topFirst[(size_t(y) * w + x) * 4 + c];
        se += d * d;
      }
  return se == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * 3 * w * h / se);
}

std::vector<uint8_t> BoxReduced(const std::vector<uint8_t>& in, int w, int h, int shift) {
  const int b = 1 << shift, ow = w >> shift, oh = h >> shift;
  std::vector<uint8_t> out(size_t(ow) * oh * 4);
  for (int y = 0; y < oh; ++y)
    for (int x = 0; x < ow; ++x)
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (int j = 0; j < b; ++j)
          for (int i = 0; i < b; ++i) sum += in[(size_t(y * b + j) * w + x * b + i) * 4 + c];
        out[(size_t(y) * ow + x) * 4 + c] = uint8_t((sum + b * b / 2) / (b * b));
      }
  return out;
}

class YuvPeer : public ::testing::TestWithParam<YuvCase> {};

TEST_P(YuvPeer, ConversionsMatchFfmpegAtFullAndReducedSizes) {
  REQUIRE_FRAME_FIXTURES();
  const YuvCase& c = GetParam();
  const std::vector<uint8_t> raw = frametest::ReadAll(Fixture(std::wstring(c.name) + L".raw"));
  const std::vector<uint8_t> ref = frametest::ReadAll(Fixture(std::wstring(c.name) + L".bgra"));
  ASSERT_EQ(raw.size(), QzYUV_FrameBytes(c.fourcc, c.width, c.height));
  ASSERT_EQ(ref.size(), size_t(c.width) * c.height * 4);
  BITMAPINFOHEADER src{sizeof(src), c.width, c.height, 1, 16, c.fourcc};
  for (int shift = 0; shift <= 3; ++shift) {
    const int w = c.width >> shift, h = c.height >> shift;
    BITMAPINFOHEADER dst{};
    DWORD bytes = 0;
    ASSERT_EQ(QzDibInfo(QZPIXEL_BGRA32, w, h, nullptr, 0, &dst, nullptr, &bytes), S_OK);
    std::vector<uint8_t> out(bytes);
    ASSERT_EQ(QzYUV_YUVToRGB(&dst, out.data(), 0, &src, raw.data(), shift, 2, 0), S_OK);
    const double psnr = Psnr(out, w, h, shift ? BoxReduced(ref, c.width, c.height, shift) : ref);
    EXPECT_GE(psnr, shift ? c.leastReduced : c.least) << "shift " << shift;
    std::printf("%ls shift %d: %.2f dB against ffmpeg\n", c.name, shift, psnr);
  }
  BITMAPINFOHEADER wrong{};
  ASSERT_EQ(QzDibInfo(QZPIXEL_BGRA32, c.width / 2 + 1, c.height / 2, nullptr, 0, &wrong, nullptr, nullptr), S_OK);
  std::vector<uint8_t> out(size_t(c.width) * c.height * 4);
  EXPECT_EQ(QzYUV_YUVToRGB(&wrong, out.data(), 0, &src, raw.data(), 1, 2, 0), E_INVALIDARG);
}

// The picture made into the layout reads back as itself within what a
// chroma made as the mean of the pixels it covers and read back interpolated
// loses of the test picture's sharp colour edges (a blur of 1/8, 3/4, 1/8
// across them): measured 36.4 dB at 4:2:2, 33.6 and 37.0 dB at 4:2:0; luma
// alone is exact to a code, and a wrong matrix or exchanged colour
// differences fall far below.
constexpr double kMinMadePsnr = 34.0;
constexpr double kMinMadePsnr420 = 31.0;

TEST_P(YuvPeer, FfmpegsPictureMadeIntoTheLayoutReadsBackAsItself) {
  REQUIRE_FRAME_FIXTURES();
  const YuvCase& c = GetParam();
  std::vector<uint8_t> ref = frametest::ReadAll(Fixture(std::wstring(c.name) + L".bgra"));
  ASSERT_EQ(ref.size(), size_t(c.width) * c.height * 4);
  // The fixture is top row first: a top-down header reads it so.
  const BITMAPINFOHEADER rgb{sizeof(rgb), c.width, -c.height, 1, 32, BI_RGB};
  BITMAPINFOHEADER yuv{sizeof(yuv), c.width, c.height, 1, 16, c.fourcc};
  const uint32_t bytes = QzYUV_FrameBytes(c.fourcc, c.width, c.height);
  std::vector<uint8_t> made(bytes, 0xEE);
  ASSERT_EQ(QzYUV_RGBToYUV(&yuv, made.data(), bytes, &rgb, ref.data(), 0), S_OK);
  BITMAPINFOHEADER back{};
  DWORD backBytes = 0;
  ASSERT_EQ(QzDibInfo(QZPIXEL_BGRA32, c.width, c.height, nullptr, 0, &back, nullptr, &backBytes), S_OK);
  std::vector<uint8_t> read(backBytes);
  ASSERT_EQ(QzYUV_YUVToRGB(&back, read.data(), 0, &yuv, made.data(), 0, 2, 0), S_OK);
  const double psnr = Psnr(read, c.width, c.height, ref);
  std::printf("%ls made from ffmpeg's picture: %.2f dB\n", c.name, psnr);
  EXPECT_GE(psnr, c.fourcc == QZFOURCC_I420 ? kMinMadePsnr420 : kMinMadePsnr);
  EXPECT_EQ(QzYUV_RGBToYUV(&yuv, made.data(), bytes - 1, &rgb, ref.data(), 0), E_INVALIDARG);
}

INSTANTIATE_TEST_SUITE_P(Layouts, YuvPeer, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string s;
  for (const wchar_t* p = info.param.name; *p; ++p) s += char(*p);
  return s;
});

// Studio black, grey and white are luma 16, 126 and 235 with neutral chroma
// in every layout (v210 at ten bits: four times the codes); a studio red is
// BT.601's luma and colour differences at unit gain.
TEST(YuvMade, PlainColoursGiveTheirCodes) {
  struct Colour {
    uint8_t b, g, r;
    int y, cb, cr;
  } const colours[] = {{16, 16, 16, 16, 128, 128}, {126, 126, 126, 126, 128, 128}, {235, 235, 235, 235, 128, 128},
                       // Y = 0.299 * 235 + 0.587 * 16 + 0.114 * 16 = 81.5; Cb = (16 - Y) / 1.772 + 128; Cr = (235 - Y) / 1.402 + 128.
                       {16, 16, 235, 82, 91, 237}};
  constexpr int kW = 12, kH = 4;
  for (const Colour& colour : colours)
    for (DWORD code : {QZFOURCC_UYVY, QZFOURCC_YUY2, QZFOURCC_I420, QZFOURCC_V210}) {
      SCOPED_TRACE(testing::Message() << int(colour.r) << "," << int(colour.g) << "," << int(colour.b) << " code "
                                      << std::hex << code);
      std::vector<uint8_t> rgb(size_t(kW) * kH * 3);
      for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = colour.b, rgb[i + 1] = colour.g, rgb[i + 2] = colour.r;
      const BITMAPINFOHEADER src{sizeof(src), kW, kH, 1, 24, BI_RGB};
      const BITMAPINFOHEADER dst{sizeof(dst), kW, kH, 1, 16, code};
      std::vector<uint8_t> out(QzYUV_FrameBytes(code, kW, kH));
      ASSERT_EQ(QzYUV_RGBToYUV(&dst, out.data(), uint32_t(out.size()), &src, rgb.data(), 0), S_OK);
      int y = 0, cb = 0, cr = 0;
      if (code == QZFOURCC_UYVY) y = out[1], cb = out[0], cr = out[2];
      if (code == QZFOURCC_YUY2) y = out[0], cb = out[1], cr = out[3];
      if (code == QZFOURCC_I420) y = out[0], cb = out[kW * kH], cr = out[kW * kH + (kW / 2) * (kH / 2)];
      if (code == QZFOURCC_V210) {
        uint32_t w0 = 0;
        std::memcpy(&w0, out.data(), 4);
        cb = int(w0 & 1023), y = int((w0 >> 10) & 1023), cr = int((w0 >> 20) & 1023);
        EXPECT_NEAR(y, colour.y * 4, 3);
        EXPECT_NEAR(cb, colour.cb * 4, 3);
        EXPECT_NEAR(cr, std::min(colour.cr * 4, 1019), 3);
        continue;
      }
      EXPECT_NEAR(y, colour.y, 1);
      EXPECT_NEAR(cb, colour.cb, 1);
      EXPECT_NEAR(cr, colour.cr, 1);
    }
}

}  // namespace
