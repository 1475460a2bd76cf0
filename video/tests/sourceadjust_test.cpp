// Source frame adjustments and fitting on frames read from real media:
// eye extraction, crop, line shift, borders and turns checked pixel by pixel,
// and a table of fittings into output frames of other sizes and pixel
// aspects with their known rectangles, each against a plain sampling
// reference written here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/dib/qzdibcopyfixed.h"
#include "kernel/ui/qzuifont.h"
#include "media/mediarecord.h"
#include "media/streamsettings.h"
#include "video/layers/eventlayer.h"
#include "video/buffers/imagebufferpool.h"
#include "video/sources/mediaframeread.h"
#include "video/layers/sourceadjust.h"
#include "video/layers/streamalpha.h"
#include "video/layers/takelabel.h"
#include "kernel/tests/scopedgditext.h"
#include "video/tests/framefixtures.h"

namespace {

using frametest::Fixture;

constexpr int32_t kBgra = 28;
constexpr int kOne = QZDIB_FIXED_ONE;

struct Pixel {
  uint8_t c[4];
  bool operator==(const Pixel& o) const { return std::memcmp(c, o.c, 4) == 0; }
};

// Pixel (x, y) of a 32-bit buffer, y counted from the top row shown.
Pixel At(CImageBuffer* b, int x, int y) {
  const uint8_t* p = b->GetData(1) + ptrdiff_t(y) * b->GetStride(1) + ptrdiff_t(x) * 4;
  return Pixel{{p[0], p[1], p[2], p[3]}};
}
// Pixel (x, y) in memory row order.
Pixel AtMemory(CImageBuffer* b, int x, int row) {
  const uint8_t* p = b->GetData(0) + ptrdiff_t(row) * b->GetStride(0) + ptrdiff_t(x) * 4;
  return Pixel{{p[0], p[1], p[2], p[3]}};
}
int Rows(CImageBuffer* b) { return std::abs(b->GetHeight()); }

RECT Fixed(int l, int t, int r, int b) { return RECT{l * kOne, t * kOne, r * kOne, b * kOne}; }

class SourceAdjust : public ::testing::Test {
 protected:
  ScopedGdiText text_;  // the labels' text, as start-up installs it
  void SetUp() override {
    REQUIRE_FRAME_FIXTURES();
    pool_ = CImageBufferPool::Create();
    ASSERT_NE(pool_, nullptr);
    context_.pool = pool_;
    context_.pixelType = kBgra;
  }
  void TearDown() override { delete pool_; }
  // Frame n of a media file, in 8-bit BGRA.
  CImageBuffer* Read(const wchar_t* file, int64_t n) {
    IQzReadVideoStream* stream = frametest::OpenVideo(manager_.get(), Fixture(file));
    EXPECT_NE(stream, nullptr) << "fixture";
    if (!stream) return nullptr;
    CImageBuffer* frame = nullptr;
    EXPECT_EQ(MediaStream_ReadFrame(stream, pool_, kBgra, 0.0, 0, nullptr, 3, &frame, nullptr, n, 0, nullptr), S_OK);
    stream->Release();
    return frame;
  }
  CImageBuffer* Copy(CImageBuffer* b) {
    pool_->AddUses(b, 1);
    return pool_->MakeWritable(b, b->GetPixelType(), b->GetGamma(), 3, 1);
  }
  void ExpectNothingHeld() {
    ImageBufferPoolStats stats{};
    pool_->GetStatistics(&stats);
    EXPECT_EQ(stats.inUse, 0);
  }

  frametest::ManagerScope manager_;
  CImageBufferPool* pool_ = nullptr;
  FrameRenderContext context_{};
};

TEST_F(SourceAdjust, EyesAreTakenFromTheirPartOfTheFrame) {
  CImageBuffer* frame = Read(L"h264_25.mp4", 12);
  ASSERT_NE(frame, nullptr);
  const int w = frame->GetWidth(), h = Rows(frame);
  const struct {
    int32_t layout, swap, eye;
    int left, top;  // where the view starts, shown order
    bool sideBySide;
  } kCases[] = {
      {kStereoSideBySideHalf, 1, 1, 0, 0, true},  // eye 1 swapped: the left half
      {kStereoSideBySideFull, 0, 1, 160, 0, true},
      {kStereoOverUnderHalf, 0, 0, 0, 0, false},  // view 0 is the top
      {kStereoOverUnderFull, 1, 0, 0, 120, false},
  };
  for (const auto& c : kCases) {
    CImageBuffer* eye = Source_ExtractEye(Copy(frame), pool_, 0, c.layout, c.swap, c.eye, 2);
    ASSERT_EQ(eye->GetWidth(), w);
    ASSERT_EQ(Rows(eye), h);
    // Scaled back to the full frame by two along the split: each pixel
    // comes from the one it covers.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int sx = c.sideBySide ? c.left + x / 2 : x, sy = c.sideBySide ? y : c.top + y / 2;
        ASSERT_EQ(At(eye, x, y), At(frame, sx, sy)) << "layout " << c.layout << " at " << x << "," << y;
      }
    pool_->Release(eye);
  }
  // Alternate lines: view 0 is every second memory row from row 1.
  CImageBuffer* lines = Source_ExtractEye(Copy(frame), pool_, 0, kStereoAlternateLines, 0, 0, 2);
  for (int row = 0; row < h; ++row)
    for (int x = 0; x < w; x += 7) ASSERT_EQ(AtMemory(lines, x, row), AtMemory(frame, x, (row / 2) * 2 + 1)) << row;
  pool_->Release(lines);
  // Other layouts leave the frame as it is.
  CImageBuffer* same = Source_ExtractEye(frame, pool_, 0, kStereoNone, 0, 0, 2);
  EXPECT_EQ(same, frame);
  pool_->Release(same);
  ExpectNothingHeld();
}

TEST_F(SourceAdjust, CropLineShiftAndBorders) {
  CImageBuffer* frame = Read(L"dv625.avi", 3);
  ASSERT_NE(frame, nullptr);
  auto* layer = new EventLayerRecord{};
  // Crop: the rectangle, rows counted from the top.
  layer->cropOn = 1;
  layer->crop = RECT{100, 51, 300, 251};
  CImageBuffer* cropped = Source_CropShiftBorders(Copy(frame), pool_, layer);
  ASSERT_EQ(cropped->GetWidth(), 200);
  ASSERT_EQ(Rows(cropped), 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_EQ(At(cropped, x, y), At(frame, 100 + x, 51 + y)) << x << "," << y;
  pool_->Release(cropped);
  // Line shift, in memory rows: positive moves down and repeats row 1 in
  // row 0; negative moves up and repeats row h - 2 in row h - 1.
  layer->cropOn = 0;
  const int h = Rows(frame), w = frame->GetWidth();
  for (int shift : {1, -1}) {
    layer->lineShift = shift;
    CImageBuffer* shifted = Source_CropShiftBorders(Copy(frame), pool_, layer);
    ASSERT_EQ(Rows(shifted), h);
    for (int row = 0; row < h; ++row) {
      const int from = shift > 0 ? (row == 0 ? 1 : row - 1) : (row == h - 1 ? h - 2 : row + 1);
      for (int x = 0; x < w; x += 5) ASSERT_EQ(AtMemory(shifted, x, row), AtMemory(frame, x, from)) << shift << " " << row;
    }
    pool_->Release(shifted);
  }
  // Borders: 10 rows above and none below make the frame 10 rows taller
  // with an opaque black band on top.
  layer->lineShift = 0;
  layer->rowsAbove = 10;
  CImageBuffer* bordered = Source_CropShiftBorders(Copy(frame), pool_, layer);
  ASSERT_EQ(Rows(bordered), h + 10);
  for (int y = 0; y < h + 10; ++y)
    for (int x = 0; x < w; x += 3) {
      const Pixel want = y < 10 ? Pixel{{0, 0, 0, 255}} : At(frame, x, y - 10);
      ASSERT_EQ(At(bordered, x, y), want) << x << "," << y;
    }
  pool_->Release(bordered);
  pool_->Release(frame);
  delete layer;
  ExpectNothingHeld();
}

// A still's picture whose reader named no alpha (its alpha flag clear),
// prepared by the alpha type the user gave its stream: blue 20, green 40,
// red 200 at alpha 128.
struct StreamAlphaCase {
  const char* name;
  int32_t alphaType;
  float matte[4];  // red, green, blue, alpha
  Pixel expected;  // blue, green, red, alpha
  int32_t alphaFlag;
};
const StreamAlphaCase kStreamAlphaCases[] = {
    {"none: made opaque", 0, {0, 0, 0, 1}, {{20, 40, 200, 255}}, 0},
    {"undefined: no alpha, made opaque", -1, {0, 0, 0, 1}, {{20, 40, 200, 255}}, 0},
    {"straight: the colour times its alpha", 1, {0, 0, 0, 1}, {{10, 20, 100, 128}}, 1},
    {"premultiplied: kept", 2, {0, 0, 0, 1}, {{20, 40, 200, 128}}, 1},
    {"premultiplied against red: the red's share out", 2, {1, 0, 0, 1}, {{20, 40, 73, 128}}, 1},
    {"premultiplied dirty: held to its alpha", 3, {0, 0, 0, 1}, {{20, 40, 128, 128}}, 1},
};

TEST_F(SourceAdjust, TheAlphaTypeTheUserGaveTheStreamHoldsOverTheReadersWord) {
  for (const StreamAlphaCase& c : kStreamAlphaCases) {
    SCOPED_TRACE(c.name);
    MediaStream stream{};
    stream.type = kMediaStreamVideo;
    MediaStream_SetUserAlpha(&stream, c.alphaType);
    MediaStream_SetMatteColour(&stream, c.matte);
    const QZALPHAPREP alpha = EventLayer_StreamAlpha(&stream);
    ASSERT_TRUE(QzDibPrepAlpha_IsNeeded(kBgra, &alpha) || c.alphaType == 2);
    CImageBuffer* frame = pool_->Acquire(4, 2, kBgra, 0.0, 1);
    ASSERT_NE(frame, nullptr);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) std::memcpy(frame->GetData(0) + y * frame->GetStride(0) + x * 4, "\x14\x28\xc8\x80", 4);
    frame->SetAlpha(0);
    CImageBuffer* prepared = Source_PrepareAlpha(frame, pool_, kBgra, 0.0, &alpha);
    ASSERT_NE(prepared, nullptr);
    EXPECT_TRUE(At(prepared, 3, 1) == c.expected)
        << int(At(prepared, 3, 1).c[0]) << " " << int(At(prepared, 3, 1).c[1]) << " " << int(At(prepared, 3, 1).c[2])
        << " " << int(At(prepared, 3, 1).c[3]);
    EXPECT_EQ(prepared->GetAlpha(), c.alphaFlag);
    pool_->Release(prepared);
  }
  // A stream never given a type whose reader delivers a picture with alpha
  // (its alpha flag set): the layer counts as opaque, so the picture is made so.
  MediaStream untyped{};
  untyped.type = kMediaStreamVideo;
  untyped.videoExtension.reserved1 = -1;
  const QZALPHAPREP opaque = EventLayer_StreamAlpha(&untyped);
  ASSERT_TRUE(QzDibPrepAlpha_IsNeeded(kBgra, &opaque));
  CImageBuffer* clear = pool_->Acquire(4, 2, kBgra, 0.0, 1);
  ASSERT_NE(clear, nullptr);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) std::memcpy(clear->GetData(0) + y * clear->GetStride(0) + x * 4, "\x14\x28\xc8\x00", 4);
  clear->SetAlpha(1);
  CImageBuffer* shown = Source_PrepareAlpha(clear, pool_, kBgra, 0.0, &opaque);
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(At(shown, 3, 1) == (Pixel{{20, 40, 200, 255}}));
  EXPECT_EQ(shown->GetAlpha(), 0);
  pool_->Release(shown);
  ExpectNothingHeld();
}

// Whether every pixel's fourth byte is 255.
bool EveryAlphaOpaque(CImageBuffer* b) {
  for (int y = 0; y < Rows(b); ++y)
    for (int x = 0; x < b->GetWidth(); ++x)
      if (AtMemory(b, x, y).c[3] != 255) return false;
  return true;
}

// A picture a decoder's reader converted from YUV comes marked opaque (its
// alpha then never read to find it so) and truly is; a still's is not
// marked. The mark goes as soon as the buffer is handed out to be written.
TEST_F(SourceAdjust, ADecodedPictureIsKnownOpaqueUntilItIsWritten) {
  const struct {
    const wchar_t* file;
    const char* name;
    bool knownOpaque;
  } kCases[] = {{L"h264_25.mp4", "H.264 through the system decoder", true}, {L"still.png", "a still", false}};
  const QZALPHAPREP opaque{QZALPHA_NONE, 0, {0, 0, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CImageBuffer* frame = Read(c.file, 5);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->IsKnownOpaque(), c.knownOpaque);
    if (frame->IsKnownOpaque()) EXPECT_TRUE(EveryAlphaOpaque(frame));
    frame->SetAlpha(0);
    CImageBuffer* prepared = Source_PrepareAlpha(frame, pool_, kBgra, 0.0, &opaque);
    ASSERT_NE(prepared, nullptr);
    if (c.knownOpaque) EXPECT_EQ(prepared, frame) << "used as it was read";
    EXPECT_TRUE(EveryAlphaOpaque(prepared));
    CImageBuffer* written = pool_->MakeWritable(prepared, kBgra, 0.0, 3, 1);
    ASSERT_NE(written, nullptr);
    EXPECT_FALSE(written->IsKnownOpaque());
    pool_->Release(written);
  }
  // A buffer marked and given back comes out of the pool unmarked.
  CImageBuffer* marked = pool_->Acquire(4, 2, kBgra, 0.0, 1);
  ASSERT_NE(marked, nullptr);
  marked->SetKnownOpaque(true);
  pool_->Release(marked);
  CImageBuffer* again = pool_->Acquire(4, 2, kBgra, 0.0, 1);
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->IsKnownOpaque());
  pool_->Release(again);
  ExpectNothingHeld();
}

TEST_F(SourceAdjust, TurnsMovePixelsWhereTheyBelong) {
  CImageBuffer* frame = Read(L"still.png", 0);
  ASSERT_NE(frame, nullptr);
  const int w = frame->GetWidth(), h = Rows(frame);
  CImageBuffer* clockwise = Source_Rotate90(Copy(frame), pool_, 1);
  CImageBuffer* counter = Source_Rotate90(Copy(frame), pool_, 3);
  CImageBuffer* half = Source_Rotate180(Copy(frame), pool_);
  ASSERT_EQ(clockwise->GetWidth(), h);
  ASSERT_EQ(Rows(clockwise), w);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Clockwise: the left column becomes the top row.
      ASSERT_EQ(At(clockwise, h - 1 - y, x), At(frame, x, y));
      ASSERT_EQ(At(counter, y, w - 1 - x), At(frame, x, y));
      ASSERT_EQ(At(half, w - 1 - x, h - 1 - y), At(frame, x, y));
    }
  for (CImageBuffer* b : {clockwise, counter, half, frame}) pool_->Release(b);
  ExpectNothingHeld();
}

// Nearest or bilinear sampling of the source rectangle into the destination
// rectangle (both 18.14, rows from the top), done plainly in doubles: what a
// fitted frame must hold, pixel by pixel; transparent black elsewhere.
Pixel Reference(CImageBuffer* src, const RECT& s, const RECT& d, int x, int y, bool bilinear) {
  const double cx = (x + 0.5) * kOne, cy = (y + 0.5) * kOne;
  if (cx < d.left || cx >= d.right || cy < d.top || cy >= d.bottom) return Pixel{{0, 0, 0, 0}};
  const double sx = (s.left + (cx - d.left) * (s.right - s.left) / (d.right - d.left)) / kOne;
  const double sy = (s.top + (cy - d.top) * (s.bottom - s.top) / (d.bottom - d.top)) / kOne;
  const int loX = std::max(0, int(std::floor(double(s.left) / kOne)));
  const int hiX = std::min(src->GetWidth() - 1, int(std::ceil(double(s.right) / kOne)) - 1);
  const int loY = std::max(0, int(std::floor(double(s.top) / kOne)));
  const int hiY = std::min(Rows(src) - 1, int(std::ceil(double(s.bottom) / kOne)) - 1);
  if (!bilinear) return At(src, std::clamp(int(std::floor(sx)), loX, hiX), std::clamp(int(std::floor(sy)), loY, hiY));
  const double ux = sx - 0.5, uy = sy - 0.5;
  const int px = int(std::floor(ux)), py = int(std::floor(uy));
  const double fx = ux - px, fy = uy - py;
  Pixel out{};
  const Pixel p00 = At(src, std::clamp(px, loX, hiX), std::clamp(py, loY, hiY));
  const Pixel p10 = At(src, std::clamp(px + 1, loX, hiX), std::clamp(py, loY, hiY));
  const Pixel p01 = At(src, std::clamp(px, loX, hiX), std::clamp(py + 1, loY, hiY));
  const Pixel p11 = At(src, std::clamp(px + 1, loX, hiX), std::clamp(py + 1, loY, hiY));
  for (int c = 0; c < 4; ++c)
    out.c[c] = uint8_t(std::lround((1 - fx) * (1 - fy) * p00.c[c] + fx * (1 - fy) * p10.c[c] +
                                   (1 - fx) * fy * p01.c[c] + fx * fy * p11.c[c]));
  return out;
}

struct FitCase {
  const char* name;
  const wchar_t* file;
  int64_t frame;
  double mediaAspect;
  int outWidth, outHeight;
  double outAspect;
  RECT expected;   // the fitted rectangle, whole pixels (0: use `source` given below as is)
  RECT source;     // the part of the media shown, pixels (empty: all of it)
  int32_t quality;
};

const FitCase kFits[] = {
    {"wide_still_letterboxed", L"still.png", 0, 1.0, 320, 240, 1.0, {0, 20, 320, 220}, {}, 1},
    {"square_4x3_pillarboxed_in_pal_wide", L"h264_25.mp4", 40, 1.0, 720, 576, 1.4568, {96, 0, 623, 576}, {}, 1},
    {"pal_dv_into_square_4x3", L"dv625.avi", 9, 1.0926, 320, 240, 1.0, {0, 3, 320, 237}, {}, 1},
    {"aspect_0_counts_as_1", L"still.png", 0, 0.0, 320, 240, 1000.0, {0, 20, 320, 220}, {}, 1},
    {"bilinear_zoom_of_a_part", L"h264_25.mp4", 70, 1.0, 320, 240, 1.0, {0, 0, 320, 240}, {40, 30, 200, 150}, 3},
    {"bilinear_shrink", L"dv625.avi", 20, 1.0926, 320, 240, 1.0, {0, 3, 320, 237}, {}, 3},
};

class SourceFitting : public SourceAdjust, public ::testing::WithParamInterface<FitCase> {};

TEST_P(SourceFitting, FittedFramesHoldTheirRectangleAndNothingElse) {
  const FitCase& c = GetParam();
  CImageBuffer* frame = Read(c.file, c.frame);
  ASSERT_NE(frame, nullptr);
  auto* layer = new EventLayerRecord{};
  const bool part = c.source.right > c.source.left;
  const RECT shown = part ? c.source : RECT{0, 0, frame->GetWidth(), Rows(frame)};
  layer->source = Fixed(shown.left, shown.top, shown.right, shown.bottom);
  const RECT fitted = part ? Fixed(c.expected.left, c.expected.top, c.expected.right, c.expected.bottom)
                           : Fit_CenteredRect(frame->GetWidth(), Rows(frame), c.mediaAspect, c.outWidth,
                                              c.outHeight, c.outAspect);
  EXPECT_EQ(fitted.left, c.expected.left * kOne) << c.name;
  EXPECT_EQ(fitted.top, c.expected.top * kOne) << c.name;
  EXPECT_EQ(fitted.right, c.expected.right * kOne) << c.name;
  EXPECT_EQ(fitted.bottom, c.expected.bottom * kOne) << c.name;
  layer->destination = fitted;
  FrameOutputFormat output{c.outWidth, c.outHeight, kBgra, 0.0, {}};
  int32_t uncovered = -1;
  CImageBuffer* out =
      Source_FitToFrame(&context_, layer, Copy(frame), output, Quality_FitCopyFlags(c.quality), &uncovered);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(context_.pendingError, S_OK);
  ASSERT_EQ(out->GetWidth(), c.outWidth);
  ASSERT_EQ(Rows(out), c.outHeight);
  const bool covers = fitted.left == 0 && fitted.top == 0 && fitted.right == c.outWidth * kOne &&
                      fitted.bottom == c.outHeight * kOne;
  EXPECT_EQ(uncovered, covers ? 0 : 1) << c.name;
  EXPECT_EQ(out->GetAlpha() != 0, !covers) << c.name;
  const bool bilinear = c.quality != 1;
  int worst = 0;
  for (int y = 0; y < c.outHeight; ++y)
    for (int x = 0; x < c.outWidth; ++x) {
      const Pixel want = Reference(frame, layer->source, fitted, x, y, bilinear);
      const Pixel got = At(out, x, y);
      for (int ch = 0; ch < 4; ++ch) worst = std::max(worst, std::abs(int(got.c[ch]) - int(want.c[ch])));
      if (!bilinear) ASSERT_EQ(got, want) << c.name << " at " << x << "," << y;
    }
  // Bilinear weights are 14-bit fractions: a code of rounding at most.
  EXPECT_LE(worst, 1) << c.name;
  pool_->Release(out);
  pool_->Release(frame);
  delete layer;
  ExpectNothingHeld();
}

INSTANTIATE_TEST_SUITE_P(Table, SourceFitting, ::testing::ValuesIn(kFits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SourceAdjust, AFrameHoldingPartOfTheMediaIsPlacedAsThatPart) {
  CImageBuffer* frame = Read(L"h264_25.mp4", 33);
  ASSERT_NE(frame, nullptr);
  auto* layer = new EventLayerRecord{};
  // The source frame holds the media region (40, 30)-(200, 150) only.
  layer->cropOn = 1;
  layer->crop = RECT{40, 30, 200, 150};
  CImageBuffer* part = Source_CropShiftBorders(Copy(frame), pool_, layer);
  layer->mediaRegion = layer->crop;
  layer->fullMediaSize = SIZE{320, 240};
  layer->source = Fixed(60, 50, 180, 130);  // in full media pixels
  layer->destination = Fixed(10, 10, 250, 170);
  FrameOutputFormat output{320, 240, kBgra, 0.0, {}};
  CImageBuffer* out = Source_FitToFrame(&context_, layer, part, output, Quality_FitCopyFlags(1), nullptr);
  ASSERT_NE(out, nullptr);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x)
      ASSERT_EQ(At(out, x, y), Reference(frame, layer->source, layer->destination, x, y, false)) << x << "," << y;
  // A destination of zero width leaves the whole output transparent.
  layer->destination = RECT{5 * kOne, 5 * kOne, 5 * kOne, 100 * kOne};
  int32_t uncovered = 0;
  CImageBuffer* empty = Source_FitToFrame(&context_, layer, Copy(frame), output, Quality_FitCopyFlags(1), &uncovered);
  EXPECT_EQ(uncovered, 1);
  for (int y = 0; y < 240; y += 3)
    for (int x = 0; x < 320; x += 3) ASSERT_EQ(At(empty, x, y), (Pixel{{0, 0, 0, 0}}));
  for (CImageBuffer* b : {out, empty, frame}) pool_->Release(b);
  delete layer;
  ExpectNothingHeld();
}

// A layer fitted as a polygon whose corners are the destination rectangle's
// (on whole pixels) gives what the rectangle fit gives, within a code of
// rounding, also for a source frame that holds part of the media; a turned
// polygon draws inside its outline only and reports the uncovered areas.
TEST_F(SourceAdjust, APolygonOnTheRectangleFitsAsTheRectangleDoes) {
  CImageBuffer* frame = Read(L"h264_25.mp4", 21);
  ASSERT_NE(frame, nullptr);
  const SIZE media{frame->GetWidth(), Rows(frame)};
  struct {
    const char* name;
    RECT region;  // the part of the media the source frame holds (empty: all)
    RECT to;      // destination, whole output pixels
  } kCases[] = {
      {"whole_media_zoomed", {}, {16, 12, 300, 230}},
      {"whole_media_shrunk", {}, {50, 40, 210, 160}},
      {"part_of_the_media", {40, 30, 200, 150}, {10, 10, 250, 170}},
  };
  FrameOutputFormat output{320, 240, kBgra, 0.0, {}};
  for (const auto& c : kCases) {
    auto* layer = new EventLayerRecord{};
    CImageBuffer* source = Copy(frame);
    const bool part = c.region.right > c.region.left;
    if (part) {
      layer->cropOn = 1;
      layer->crop = c.region;
      source = Source_CropShiftBorders(source, pool_, layer);
      layer->mediaRegion = c.region;
      layer->fullMediaSize = media;
    }
    const RECT shown = part ? c.region : RECT{0, 0, media.cx, media.cy};
    layer->source = Fixed(shown.left, shown.top, shown.right, shown.bottom);
    layer->destination = Fixed(c.to.left, c.to.top, c.to.right, c.to.bottom);
    pool_->AddUses(source, 1);
    int32_t rectUncovered = 0, polyUncovered = 0;
    CImageBuffer* byRect =
        Source_FitToFrame(&context_, layer, source, output, Quality_FitCopyFlags(3), &rectUncovered);
    // The polygon: corners of the destination, texture coordinates of the
    // shown part on the full media.
    layer->flags |= kLayerPolygon;
    const double corners[4][2] = {{double(c.to.left), double(c.to.top)},
                                  {double(c.to.right), double(c.to.top)},
                                  {double(c.to.right), double(c.to.bottom)},
                                  {double(c.to.left), double(c.to.bottom)}};
    const double uv[4][2] = {{double(shown.left) / media.cx, double(shown.top) / media.cy},
                             {double(shown.right) / media.cx, double(shown.top) / media.cy},
                             {double(shown.right) / media.cx, double(shown.bottom) / media.cy},
                             {double(shown.left) / media.cx, double(shown.bottom) / media.cy}};
    for (int i = 0; i < 4; ++i) {
      float* v = layer->polygon.vertices[i];
      v[0] = float(corners[i][0]), v[1] = float(corners[i][1]), v[2] = v[3] = v[6] = 1.0f;
      v[4] = float(uv[i][0]), v[5] = float(uv[i][1]);
    }
    layer->polygon.count = 4;
    CImageBuffer* byPolygon =
        Source_FitToFrame(&context_, layer, source, output, Quality_FitCopyFlags(3), &polyUncovered);
    ASSERT_NE(byRect, nullptr);
    ASSERT_NE(byPolygon, nullptr);
    EXPECT_EQ(context_.pendingError, S_OK) << c.name;
    EXPECT_EQ(polyUncovered, 1);
    EXPECT_NE(byPolygon->GetAlpha(), 0);
    int worst = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x)
        for (int ch = 0; ch < 4; ++ch)
          worst = std::max(worst, std::abs(int(At(byRect, x, y).c[ch]) - int(At(byPolygon, x, y).c[ch])));
    EXPECT_LE(worst, 1) << c.name;
    pool_->Release(byRect);
    pool_->Release(byPolygon);
    delete layer;
  }
  // Turned a quarter about the output's centre: the picture stands upright
  // in a 180 x 240 box, transparent outside it, opaque well inside it.
  auto* layer = new EventLayerRecord{};
  layer->flags = kLayerPolygon;
  const float turned[4][2] = {{250, 0}, {250, 240}, {70, 240}, {70, 0}};
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    float* v = layer->polygon.vertices[i];
    v[0] = turned[i][0], v[1] = turned[i][1], v[2] = v[3] = v[6] = 1.0f, v[4] = uv[i][0], v[5] = uv[i][1];
  }
  layer->polygon.count = 4;
  int32_t uncovered = 0;
  CImageBuffer* out = Source_FitToFrame(&context_, layer, Copy(frame), output, Quality_FitCopyFlags(3), &uncovered);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(context_.pendingError, S_OK);
  EXPECT_EQ(uncovered, 1);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      if (x < 70 || x >= 250) ASSERT_EQ(At(out, x, y), (Pixel{{0, 0, 0, 0}})) << x << "," << y;
      else ASSERT_EQ(At(out, x, y).c[3], 255) << x << "," << y;
    }
  // The source's top-left pixel lands at the top right.
  for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(At(out, 249, 0).c[ch], At(frame, 0, 0).c[ch], 24) << ch;
  pool_->Release(out);
  pool_->Release(frame);
  delete layer;
  ExpectNothingHeld();
}

// The label's parts measured here with the same font on a memory device
// context, and placed by the rule: the box as wide as the wider part (each
// measured plus 2), at most W - 14, as high as the taller, at most H; the
// text at x = max(7, (W' - w - 7) / 2), the number at x = max(0, W'), both at
// y = max(0, H - h - 7), W' being W less the number's width and 7.
TakeLabelPlacement ExpectedLabel(const wchar_t* text, int32_t number, int W, int H) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, QzGetUIFont(129));
  auto measure = [dc](const std::wstring& s) {
    SIZE size{};
    if (!s.empty()) GetTextExtentPoint32W(dc, s.c_str(), int(s.size()), &size), size.cx += 2;
    return size;
  };
  const SIZE t = measure(text ? text : L""), n = measure(number ? std::to_wstring(number) : L"");
  SelectObject(dc, old);
  DeleteDC(dc);
  const int boxW = std::min<int>(std::max(t.cx, n.cx), W - 14), h = std::min<int>(std::max(t.cy, n.cy), H);
  const int nw = std::min<int>(n.cx, boxW), tw = std::min<int>(t.cx, boxW);
  const int spare = number ? W - (nw + 7) : W - 7;
  const int y = std::max(0, H - h - 7);
  TakeLabelPlacement p{};
  if (text && *text) {
    const int x = std::max(7, (spare - tw - 7) / 2);
    p.text = RECT{x, y, x + tw, y + h};
  }
  if (number) p.number = RECT{std::max(0, spare), y, std::max(0, spare) + nw, y + h};
  return p;
}

bool In(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

TEST_F(SourceAdjust, TakeLabelsDrawTheirTextAndNumberAtTheBottomOnly) {
  CImageBuffer* frame = Read(L"dv625.avi", 5);
  ASSERT_NE(frame, nullptr);
  const int W = frame->GetWidth(), H = Rows(frame);
  const struct {
    const wchar_t* text;
    int32_t number;
  } kLabels[] = {{L"Take 12 wide", 7}, {L"Interview", 0}, {nullptr, 42}, {L"A very long take name that is wider", -3}};
  for (const auto& c : kLabels) {
    auto* layer = new EventLayerRecord{};
    layer->labelEnabled = 1;
    layer->labelText = c.text;
    layer->labelNumber = c.number;
    const TakeLabelPlacement want = ExpectedLabel(c.text, c.number, W, H);
    TakeLabelPlacement placed{};
    SIZE box{};
    ASSERT_TRUE(TakeLabel_Place(c.text, c.number, W, H, &placed, &box));
    EXPECT_TRUE(EqualRect(&placed.text, &want.text)) << placed.text.left << " " << want.text.left;
    EXPECT_TRUE(EqualRect(&placed.number, &want.number)) << placed.number.left << " " << want.number.left;
    EXPECT_EQ(std::max(want.text.bottom, want.number.bottom), H - 7);  // at the bottom
    CImageBuffer* labelled = Source_DrawTakeLabel(Copy(frame), pool_, kBgra, 0.0, layer);
    ASSERT_NE(labelled, nullptr);
    int white[2] = {}, black[2] = {};
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const Pixel p = At(labelled, x, y);
        const int part = In(want.text, x, y) ? 0 : In(want.number, x, y) ? 1 : -1;
        if (part < 0) {
          ASSERT_EQ(p, At(frame, x, y)) << "outside the label at " << x << "," << y;
          continue;
        }
        ASSERT_EQ(p.c[3], 255) << x << "," << y;
        white[part] += p == Pixel{{255, 255, 255, 255}};
        black[part] += p == Pixel{{0, 0, 0, 255}};
      }
    const int textArea = (want.text.right - want.text.left) * (want.text.bottom - want.text.top);
    const int numberArea = (want.number.right - want.number.left) * (want.number.bottom - want.number.top);
    // White letters on black for the text, black figures on white for the number.
    if (textArea) {
      EXPECT_GT(white[0], 0);
      EXPECT_GT(black[0], textArea / 2);
    }
    if (numberArea) {
      EXPECT_GT(black[1], 0);
      EXPECT_GT(white[1], numberArea / 2);
    }
    pool_->Release(labelled);
    delete layer;
  }
  // A label with neither text nor number, or a frame too narrow for one,
  // leaves the frame as it was.
  auto* layer = new EventLayerRecord{};
  layer->labelEnabled = 1;
  layer->labelText = L"";
  const std::vector<uint8_t> before = [&] {
    std::vector<uint8_t> v;
    for (int y = 0; y < H; ++y) v.insert(v.end(), frame->GetData(1) + ptrdiff_t(y) * frame->GetStride(1),
                                         frame->GetData(1) + ptrdiff_t(y) * frame->GetStride(1) + W * 4);
    return v;
  }();
  CImageBuffer* same = Source_DrawTakeLabel(frame, pool_, kBgra, 0.0, layer);
  EXPECT_EQ(same, frame);
  for (int y = 0; y < H; ++y)
    ASSERT_EQ(std::memcmp(same->GetData(1) + ptrdiff_t(y) * same->GetStride(1), before.data() + size_t(y) * W * 4,
                          size_t(W) * 4),
              0);
  TakeLabelPlacement placed{};
  SIZE box{};
  EXPECT_FALSE(TakeLabel_Place(L"x", 1, 12, 100, &placed, &box));
  pool_->Release(same);
  delete layer;
  ExpectNothingHeld();
}

// In float frames the label is drawn the same, opaque.
TEST_F(SourceAdjust, TakeLabelsDrawIntoFloatFrames) {
  CImageBuffer* frame = Read(L"still.png", 0);
  ASSERT_NE(frame, nullptr);
  auto* layer = new EventLayerRecord{};
  layer->labelEnabled = 1;
  layer->labelText = L"Take";
  layer->labelNumber = 9;
  const int W = frame->GetWidth(), H = Rows(frame);
  const TakeLabelPlacement want = ExpectedLabel(layer->labelText, 9, W, H);
  CImageBuffer* labelled = Source_DrawTakeLabel(frame, pool_, 32, 2.222, layer);
  ASSERT_NE(labelled, nullptr);
  ASSERT_EQ(labelled->GetPixelType(), 32);
  for (const RECT& r : {want.text, want.number})
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const float* p = reinterpret_cast<const float*>(labelled->GetData(1) + ptrdiff_t(y) * labelled->GetStride(1)) +
                         x * 4;
        ASSERT_FLOAT_EQ(p[3], 1.0f) << x << "," << y;
      }
  pool_->Release(labelled);
  delete layer;
  ExpectNothingHeld();
}

}  // namespace
