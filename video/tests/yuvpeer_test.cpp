// YUV frames of every layout a reader may deliver, turned into studio RGB by
// the kernel's conversion, against ffmpeg's unit-gain conversion of the same
// samples with its interpolated chroma;
// reduced conversions against ffmpeg's picture reduced by box means.
#include <gtest/gtest.h>

#include <cmath>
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

INSTANTIATE_TEST_SUITE_P(Layouts, YuvPeer, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string s;
  for (const wchar_t* p = info.param.name; *p; ++p) s += char(*p);
  return s;
});

}  // namespace
