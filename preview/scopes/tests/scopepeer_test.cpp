// The scopes of one detailed 1080p frame against ffmpeg's vectorscope and
// waveform filters on the same frame (full range, no graticule), compared on a
// common grid of the measured quantities; the histogram against counts made
// here pixel by pixel with the luma formula in doubles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "preview/scopes/scopeanalysis.h"
#include "preview/scopes/tests/scopetestutil.h"

namespace {

using scopetest::Correlation;
using scopetest::OwnedFrame;
using scopetest::OwnedImage;

constexpr int32_t kW = 1920, kH = 1080;
constexpr double kMinCorrelation = 0.98;

class ScopePeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bytes_ = scopetest::ReadFixture("frame.bgra");
    if (bytes_.size() != static_cast<size_t>(kW) * kH * 4) GTEST_SKIP() << "no peer fixtures (run through ctest)";
    frame_.pixels = bytes_.data();
    frame_.width = kW;
    frame_.height = kH;
    frame_.stride = kW * 4;
  }
  std::vector<uint8_t> bytes_;
  ScopeFrame frame_;
  const ScopeSettings computer_ = ScopeSettings_Studio(false, false);
};

// Vectorscope: ffmpeg plots (Cb, 255 - Cr) of full-range BT.601; ours U and V,
// the same quantities scaled by 0.872 and 1.23. Both are summed onto a grid
// of cells of 16 x 16 code values of Cb and Cr (ours samples one pixel in 64).
TEST_F(ScopePeerTest, VectorscopeMatchesFfmpegOnTheChromaGrid) {
  const std::vector<uint8_t> peer = scopetest::ReadFixture("vs.gray");
  ASSERT_EQ(peer.size(), 256u * 256u);
  constexpr int32_t kSide = 800;
  OwnedImage image(kSide + 2, kSide + 2);
  const ScopeRect p{0, 0, kSide, kSide};
  Scope_PlotVectorscope(image.view, p, computer_, kScopeModeVectorNormal, frame_);
  constexpr int32_t kCell = 16, kCells = 256 / kCell;
  std::vector<double> ours(kCells * kCells), theirs(kCells * kCells);
  for (int32_t r = 0; r < 256; ++r)
    for (int32_t c = 0; c < 256; ++c) theirs[(r / kCell) * kCells + c / kCell] += peer[r * 256 + c];
  const double k = 2.0 * 100.0 / 255.0 * (kSide / 2.0) / 120.0, cx = kSide / 2.0, cy = kSide / 2.0;
  for (int32_t y = 0; y <= kSide; ++y)
    for (int32_t x = 0; x <= kSide; ++x) {
      const double cb = 128.0 + (x - cx) / k / 0.872, cr = 128.0 + (cy - y) / k / 1.23;
      const int32_t col = static_cast<int32_t>(std::floor(cb)), row = static_cast<int32_t>(std::floor(255.0 - cr));
      if (col < 0 || col > 255 || row < 0 || row > 255) continue;
      ours[(row / kCell) * kCells + col / kCell] += image.Level(x, y);
    }
  const double r = Correlation(ours, theirs);
  std::printf("vectorscope correlation %.4f\n", r);
  EXPECT_GE(r, kMinCorrelation);
}

// Luminance waveform: a plot 480 wide and 408 high puts one code value on one
// row (0 IRE 76.5 rows above the bottom) and samples every fourth source
// column; ffmpeg's columns are averaged by four to the same width. Compared in
// blocks of 4 code values by 4 columns (ours samples one source column in four
// and one row in eight, ffmpeg every pixel).
TEST_F(ScopePeerTest, LuminanceWaveformMatchesFfmpeg) {
  const std::vector<uint8_t> peer = scopetest::ReadFixture("wf.gray");
  ASSERT_EQ(peer.size(), static_cast<size_t>(kW) * 256);
  OwnedImage image(490, 420);
  const ScopeRect p{5, 5, 485, 413};
  Scope_PlotWaveform(image.view, p, computer_, kScopeModeWaveLuma, frame_);
  const int32_t rowOfWhite = p.bottom - 77 - 255;  // our row of code 255; ffmpeg's is 0
  constexpr int32_t kBlock = 4;
  std::vector<double> ours((480 / kBlock) * (256 / kBlock)), theirs(ours.size());
  for (int32_t r = 0; r < 256; ++r)
    for (int32_t x = 0; x < 480; ++x) {
      const size_t cell = (r / kBlock) * (480 / kBlock) + x / kBlock;
      ours[cell] += image.Level(p.left + x, rowOfWhite + r);
      for (int32_t i = 0; i < 4; ++i) theirs[cell] += peer[r * kW + 4 * x + i] / 4.0;
    }
  const double r = Correlation(ours, theirs);
  std::printf("waveform correlation %.4f\n", r);
  EXPECT_GE(r, kMinCorrelation);
}

// RGB parade: a plot 288 high puts one code value on one row; three traces of
// 480 columns side by side as ffmpeg's parade (red, green, blue).
TEST_F(ScopePeerTest, ParadeMatchesFfmpegPerChannel) {
  const std::vector<uint8_t> peer = scopetest::ReadFixture("parade.gbrp");
  const int32_t pw = 3 * kW;
  ASSERT_EQ(peer.size(), static_cast<size_t>(pw) * 256 * 3);
  OwnedImage image(1460, 300);
  const ScopeRect p{2, 2, 2 + 1446, 2 + 288};
  Scope_PlotParade(image.view, p, frame_);
  const int32_t wc = (1446 - 6) / 3;
  ASSERT_EQ(wc, 480);
  const int32_t starts[3] = {p.left + 1, p.left + wc + 3, p.left + 2 * wc + 5};
  const int32_t planeOf[3] = {2, 0, 1};  // gbrp planes of red, green, blue
  const int32_t rowOf255 = p.bottom - 16 - 255;
  for (int32_t ch = 0; ch < 3; ++ch) {
    constexpr int32_t kBlock = 2;
    std::vector<double> ours((480 / kBlock) * (256 / kBlock)), theirs(ours.size());
    const uint8_t* plane = peer.data() + static_cast<size_t>(planeOf[ch]) * pw * 256;
    for (int32_t r = 0; r < 256; ++r)
      for (int32_t i = 0; i < 480; ++i) {
        const size_t cell = (r / kBlock) * (480 / kBlock) + i / kBlock;
        ours[cell] += image.Level(starts[ch] + i, rowOf255 + r);
        for (int32_t j = 0; j < 4; ++j) theirs[cell] += plane[r * pw + ch * kW + 4 * i + j] / 4.0;
      }
    const double r = Correlation(ours, theirs);
    std::printf("parade channel %d correlation %.4f\n", ch, r);
    EXPECT_GE(r, kMinCorrelation) << "channel " << ch;
  }
}

// Counts made here: luma rounded from doubles, channels by byte.
void ReferenceCounts(const ScopeFrame& f, uint32_t out[kScopeChannels][256]) {
  std::memset(out, 0, sizeof(uint32_t) * kScopeChannels * 256);
  for (int32_t y = 0; y < f.height; ++y)
    for (int32_t x = 0; x < f.width; ++x) {
      const uint8_t* q = f.pixels + static_cast<size_t>(y) * f.stride + x * 4;
      const double luma = 0.299 * q[2] + 0.587 * q[1] + 0.114 * q[0];
      ++out[kScopeLuma][static_cast<int32_t>(std::floor(luma + 0.5 + 1.5e-8))];
      ++out[kScopeRed][q[2]];
      ++out[kScopeGreen][q[1]];
      ++out[kScopeBlue][q[0]];
      ++out[kScopeAlpha][q[3]];
    }
}

void ExpectCountsEqual(const ScopeFrame& f, const char* what) {
  uint32_t expected[kScopeChannels][256];
  ReferenceCounts(f, expected);
  ScopeHistogram all{};
  Scope_CountHistogram(&all, kScopeModeHistAll, f);
  for (int32_t c = kScopeLuma; c <= kScopeBlue; ++c)
    for (int32_t i = 0; i < 256; ++i)
      ASSERT_EQ(all.counts[c][i], expected[c][i]) << what << " combined mode, array " << c << " bin " << i;
  const int32_t singles[] = {kScopeModeHistLuma, kScopeModeHistRed, kScopeModeHistGreen, kScopeModeHistBlue,
                             kScopeModeHistAlpha};
  for (int32_t mode : singles) {
    ScopeHistogram one{};
    Scope_CountHistogram(&one, mode, f);
    const ScopeChannel c = Scope_HistogramChannel(mode);
    for (int32_t i = 0; i < 256; ++i)
      ASSERT_EQ(one.counts[c][i], expected[c][i]) << what << " mode " << mode << " bin " << i;
  }
}

TEST_F(ScopePeerTest, HistogramCountsEqualReferenceCountsOnTheDetailedFrame) {
  ExpectCountsEqual(frame_, "detailed frame");
}

TEST(ScopeHistogramCounts, RandomFramesWithOddSizesAndAlpha) {
  for (uint32_t seed : {1u, 7u, 42u, 1234u, 99991u}) {
    std::mt19937 rng(seed);
    const int32_t w = 1 + static_cast<int32_t>(rng() % 333), h = 1 + static_cast<int32_t>(rng() % 211);
    OwnedFrame f(w, h);
    for (uint8_t& b : f.bytes) b = static_cast<uint8_t>(rng());
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    ExpectCountsEqual(f.view, "random frame");
  }
}

// Every luma half-way case (a sum ending in 500 thousandths) rounds up.
TEST(ScopeHistogramCounts, LumaBinsRoundHalvesUpForEveryColour) {
  for (int32_t r = 0; r < 256; r += 5)
    for (int32_t g = 0; g < 256; g += 3)
      for (int32_t b = 0; b < 256; ++b) {
        const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
        ASSERT_EQ(Scope_LumaBin(r, g, b), static_cast<int32_t>(std::floor(luma + 0.5 + 1.5e-8)))
            << r << "," << g << "," << b;
      }
}

// Bars from the test's own counts: floor(ln c * (l - 1) / ln N) + 1 pixels.
TEST_F(ScopePeerTest, HistogramBarsFollowTheLogarithmicHeightOfTheCounts) {
  uint32_t expected[kScopeChannels][256];
  ReferenceCounts(frame_, expected);
  for (int32_t mode : {kScopeModeHistLuma, kScopeModeHistAll}) {
    ScopeHistogram hist{};
    Scope_CountHistogram(&hist, mode, frame_);
    OwnedImage image(300, 230);
    const ScopeRect p{4, 10, 4 + 256, 10 + 201};
    Scope_DrawHistogram(image.view, p, mode, hist, int64_t{kW} * kH);
    const int32_t n = mode == kScopeModeHistAll ? 4 : 1, l = p.Height() / n;
    const double sigma = (l - 1) / std::log(double(kW) * kH);
    for (int32_t j = 0; j < n; ++j) {
      const int32_t channel = mode == kScopeModeHistAll ? j : kScopeLuma;
      const int32_t bottom = p.bottom - (n - j - 1) * l;
      for (int32_t x = 0; x < p.Width(); ++x) {
        const uint32_t c = expected[channel][x];
        const int32_t want = c ? static_cast<int32_t>(std::floor(std::log(double(c)) * sigma)) + 1 : 0;
        int32_t got = 0;
        while (got < l && image.Level(p.left + x, bottom - got) == 220) ++got;
        ASSERT_EQ(got, want) << "mode " << mode << " strip " << j << " bin " << x;
      }
    }
  }
}

}  // namespace
