// Field handling and resampling between frames on interlaced DV content,
// checked against references computed here from the decoded frames: field
// interpolation, splitting, the conversions for whole-frame and field passes,
// the flicker filter, the plan's choice of frames and the source frame of
// each resampling mode read through the layer's media readers, and a blend
// towards a still of a numbered run that is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "video/layers/eventlayer.h"
#include "video/sources/framefields.h"
#include "video/buffers/imagebufferpool.h"
#include "video/sources/mediaframeread.h"
#include "video/layers/sourceframe.h"
#include "video/tests/framefixtures.h"
#include "video/tests/forwardingvideostream.h"
#include "kernel/vocabulary/results.h"

namespace {

using frametest::Fixture;

constexpr int kWidth = 720, kHeight = 576;
constexpr int32_t kBgra = 28;
constexpr double kDvRate = 25.0;
constexpr int64_t kDvFrames = 50;

// A picture as rows shown top first, four bytes a pixel.
using Rows = std::vector<std::vector<uint8_t>>;

Rows ShownRows(CImageBuffer* b) {
  Rows rows(std::abs(b->GetHeight()));
  const uint8_t* top = b->GetData(1);
  for (size_t y = 0; y < rows.size(); ++y) {
    const uint8_t* r = top + ptrdiff_t(y) * b->GetStride(1);
    rows[y].assign(r, r + size_t(b->GetWidth()) * 4);
  }
  return rows;
}

// Rows of the field that is kept (upper: shown rows 0, 2, ...) stay; each
// other row is the mean of its kept neighbours, halves up.
Rows KeepField(const Rows& in, bool upper) {
  Rows out = in;
  const int h = int(in.size()), kept = upper ? 0 : 1;
  for (int y = 0; y < h; ++y) {
    if ((y & 1) == kept) continue;
    const int a = y - 1 >= 0 ? y - 1 : y + 1, b = y + 1 < h ? y + 1 : y - 1;
    for (size_t i = 0; i < in[y].size(); ++i) out[y][i] = uint8_t((in[a][i] + in[b][i] + 1) / 2);
  }
  return out;
}

// Each row between itself and the mean of its neighbours: the flagged
// field's rows with E = 1 - amount, the others with E = amount; weights in
// 2.14 fixed point, truncated.
Rows Interpolated(const Rows& in, double amount, bool upperFlagged) {
  Rows out = in;
  const int h = int(in.size()), fixed = int(amount * 16384 + 0.5);
  for (int y = 0; y < h; ++y) {
    const int a = y > 0 ? y - 1 : y + 1, b = y + 1 < h ? y + 1 : y - 1;
    const bool flagged = (y % 2 == 0) == upperFlagged;
    const int e = flagged ? 16384 - fixed : fixed;
    for (size_t i = 0; i < in[y].size(); ++i)
      out[y][i] = uint8_t((int64_t(e) * in[y][i] * 2 + int64_t(16384 - e) * (in[a][i] + in[b][i])) >> 15);
  }
  return out;
}

Rows FieldBlended(const Rows& in) {
  Rows out = in;
  for (size_t y = 0; y + 1 < in.size(); y += 2)
    for (size_t i = 0; i < in[y].size(); ++i) out[y][i] = out[y + 1][i] = uint8_t((in[y][i] + in[y + 1][i] + 1) / 2);
  return out;
}

Rows Filtered(const Rows& in, bool upper) {
  Rows out = in;
  const int h = int(in.size());
  for (int y = upper ? 0 : 1; y < h; y += 2) {
    const int a = y > 0 ? y - 1 : y + 1, b = y + 1 < h ? y + 1 : y - 1;
    for (size_t i = 0; i < in[y].size(); ++i) out[y][i] = uint8_t((in[a][i] + 2 * in[y][i] + in[b][i] + 2) / 4);
  }
  return out;
}

// The largest difference of any channel.
int MaxDifference(const Rows& a, const Rows& b) {
  int most = 0;
  for (size_t y = 0; y < a.size(); ++y)
    for (size_t i = 0; i < a[y].size(); ++i) most = std::max(most, std::abs(int(a[y][i]) - int(b[y][i])));
  return most;
}

class DvFields : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_FRAME_FIXTURES();
    pool_ = CImageBufferPool::Create();
    ASSERT_NE(pool_, nullptr);
    stream_ = frametest::OpenVideo(manager_.get(), Fixture(L"dv625.avi"));
    ASSERT_NE(stream_, nullptr);
  }
  void TearDown() override {
    if (stream_) stream_->Release();
    delete pool_;
  }
  CImageBuffer* Frame(int64_t n) {
    CImageBuffer* frame = nullptr;
    EXPECT_EQ(MediaStream_ReadFrame(stream_, pool_, kBgra, 0.0, 0, nullptr, 3, &frame, nullptr, n, 0, nullptr), S_OK);
    return frame;
  }
  Rows RowsOf(int64_t n) {
    CImageBuffer* f = Frame(n);
    Rows rows = ShownRows(f);
    pool_->Release(f);
    return rows;
  }
  void ExpectNothingHeld() {
    ImageBufferPoolStats stats{};
    pool_->GetStatistics(&stats);
    EXPECT_EQ(stats.inUse, 0);
  }

  frametest::ManagerScope manager_;
  CImageBufferPool* pool_ = nullptr;
  IQzReadVideoStream* stream_ = nullptr;
};

TEST_F(DvFields, InterpolationMovesEachFieldTowardItsNeighbours) {
  const Rows decoded = RowsOf(13);
  const struct {
    double amount;
    int flag;
  } kCases[] = {{0.0, 1}, {0.25, 1}, {0.5, 0}, {0.8, 0}, {1.0, 1}, {1.0, 0}};
  for (const auto& c : kCases) {
    CImageBuffer* out = Frame_InterpolateFields(Frame(13), pool_, kBgra, 0.0, c.amount, c.flag);
    ASSERT_NE(out, nullptr);
    const Rows got = ShownRows(out);
    pool_->Release(out);
    EXPECT_EQ(MaxDifference(got, Interpolated(decoded, c.amount, c.flag == 1)), 0)
        << "amount " << c.amount << " flag " << c.flag;
    if (c.amount == 1.0) {
      // Amount 1: the flagged field comes wholly from its neighbours, the other stays.
      const int kept = c.flag ? 1 : 0;
      EXPECT_EQ(got[kept + 2], decoded[kept + 2]);
      EXPECT_NE(got[1 - kept + 2], decoded[1 - kept + 2]);
    }
  }
  ExpectNothingHeld();
}

TEST_F(DvFields, SplittingKeepsEachFieldOnceAndMakesTheOtherFromIt) {
  const Rows decoded = RowsOf(21);
  for (int flag : {1, 0}) {
    CImageBuffer *first = nullptr, *second = nullptr;
    ASSERT_EQ(Frame_SplitFields(&first, &second, Frame(21), flag, pool_, kBgra, 0.0), S_OK);
    EXPECT_EQ(MaxDifference(ShownRows(first), KeepField(decoded, flag == 1)), 0) << "flag " << flag;
    EXPECT_EQ(MaxDifference(ShownRows(second), KeepField(decoded, flag != 1)), 0) << "flag " << flag;
    pool_->Release(first);
    pool_->Release(second);
  }
  ExpectNothingHeld();
}

TEST_F(DvFields, ConversionsKeepTheFieldThePassShowsOrBlendBoth) {
  const Rows decoded = RowsOf(30);
  enum Want { kUpper, kLower, kBlend };
  const struct {
    int32_t fieldMode, pass;
    int force;
    int32_t media, output;
    Want want;
  } kCases[] = {
      {1, kPassWholeFrame, 0, kFieldOrderUpperFirst, kFieldOrderUpperFirst, kBlend},
      {0, kPassWholeFrame, 0, kFieldOrderUpperFirst, kFieldOrderProgressive, kUpper},
      {0, kPassWholeFrame, 0, kFieldOrderLowerFirst, kFieldOrderProgressive, kLower},
      {2, kPassFirstField, 0, kFieldOrderUpperFirst, kFieldOrderUpperFirst, kUpper},
      {2, kPassFirstField, 0, kFieldOrderLowerFirst, kFieldOrderUpperFirst, kLower},
      {2, kPassSecondField, 0, kFieldOrderUpperFirst, kFieldOrderUpperFirst, kLower},
      {2, kPassSecondField, 0, kFieldOrderLowerFirst, kFieldOrderUpperFirst, kUpper},
      {2, kPassSecondField, 1, kFieldOrderLowerFirst, kFieldOrderUpperFirst, kBlend},
      {2, 0, 0, kFieldOrderLowerFirst, kFieldOrderUpperFirst, kUpper},
  };
  for (const auto& c : kCases) {
    CImageBuffer* out =
        Frame_ConvertFields(Frame(30), pool_, c.fieldMode, c.pass, c.force, kBgra, 0.0, c.media, c.output);
    ASSERT_NE(out, nullptr);
    const Rows want = c.want == kBlend ? FieldBlended(decoded) : KeepField(decoded, c.want == kUpper);
    EXPECT_EQ(MaxDifference(ShownRows(out), want), 0)
        << "mode " << c.fieldMode << " pass " << c.pass << " force " << c.force << " media " << c.media;
    pool_->Release(out);
  }
  ExpectNothingHeld();
}

TEST_F(DvFields, TheFlickerFilterSmoothsTheFieldThePassShows) {
  const Rows decoded = RowsOf(5);
  for (int32_t pass : {kPassFirstField, kPassSecondField}) {
    CImageBuffer* out = Frame_InterlaceFilter(Frame(5), pool_, kBgra, 0.0, pass);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(MaxDifference(ShownRows(out), Filtered(decoded, pass == kPassFirstField)), 0) << "pass " << pass;
    pool_->Release(out);
  }
  ExpectNothingHeld();
}

// The source frame of an event layer over the DV stream, for each mode the plan picks.
class LayerSourceFrames : public DvFields {
 protected:
  void SetUp() override {
    DvFields::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    layer_ = new EventLayerRecord{};
    context_ = new FrameRenderContext{};
    context_->pool = pool_;
    context_->pixelType = kBgra;
    MediaReadState_Init(&layer_->readers[0], stream_, 0, pool_, nullptr);
    MediaReadState_Init(&layer_->readers[1], nullptr, 0, pool_, nullptr);
    layer_->readParams.pixelType = kBgra;
    layer_->readParams.quality = 3;
    layer_->mediaFrameRate = kDvRate;
    layer_->lastFrame = kDvFrames - 1;
    layer_->rateFactor = 1.0;
    layer_->flags = kLayerResample;
  }
  void TearDown() override {
    if (layer_) {
      MediaReadState_Release(&layer_->readers[0]);
      MediaReadState_Release(&layer_->readers[1]);
      delete layer_;
    }
    if (context_) {
      for (FrameAccumulator& a : context_->accumulators) FrameAccumulator_Free(&a);
      delete context_;
    }
    DvFields::TearDown();
  }
  // Plans the layer at k + f for the output rate and gets its source frame.
  Rows SourceAt(int64_t k, double f, int32_t order, double outputRate, int32_t* mode, double frameScale = 1.0) {
    MediaReadState_ClearRequests(&layer_->readers[0]);
    layer_->sourceFrame = k;
    layer_->sourceFraction = f;
    layer_->mediaFieldOrder = order;
    Layer_RequestSourceFrame(layer_);
    Layer_PlanSourceFrames(layer_, outputRate);
    *mode = layer_->resampleMode;
    int32_t left = -1;
    CImageBuffer* frame = Layer_GetSourceFrame(context_, layer_, 0, frameScale, &left);
    EXPECT_NE(frame, nullptr);
    EXPECT_EQ(context_->pendingError, S_OK);
    if (!frame) return {};
    Rows rows = ShownRows(frame);
    pool_->Release(frame);
    return rows;
  }
  std::vector<int64_t> Requested() const {
    std::vector<int64_t> frames;
    for (int32_t i = 0; i < layer_->readers[0].count; ++i) frames.push_back(layer_->readers[0].requests[i].params.frameIndex);
    return frames;
  }

  EventLayerRecord* layer_ = nullptr;
  FrameRenderContext* context_ = nullptr;
};

TEST_F(LayerSourceFrames, TheFractionPicksOneFrameFieldsTwoFramesOrAWindow) {
  const struct {
    uint32_t flags;
    double f, outputRate, rateFactor;
    int32_t order;
    int32_t mode;
    std::vector<int64_t> frames;
  } kCases[] = {
      {kLayerResample, 0.0, 25.0, 1.0, kFieldOrderUpperFirst, kResampleSingle, {10}},
      {0, 0.4, 25.0, 1.0, kFieldOrderUpperFirst, kResampleSingle, {10}},
      {kLayerResample, 0.4, 25.0, 1.0, kFieldOrderUpperFirst, kResampleFieldInterpolate, {10}},
      {kLayerResample, 0.5, 25.0, 1.0, kFieldOrderLowerFirst, kResampleFieldInterpolate, {10}},
      {kLayerResample, 0.6, 25.0, 1.0, kFieldOrderUpperFirst, kResampleTwoFrames, {10, 11}},
      {kLayerResample, 0.3, 25.0, 1.0, kFieldOrderProgressive, kResampleTwoFrames, {10, 11}},
      // Four media frames pass in one output frame: a window of 4 frames (box).
      {kLayerResample, 0.0, 25.0, 4.0, kFieldOrderProgressive, kResampleWindow, {8, 9, 10, 11, 12}},
  };
  for (const auto& c : kCases) {
    layer_->flags = c.flags;
    layer_->rateFactor = c.rateFactor;
    layer_->filterKind = kFilterBox;
    MediaReadState_ClearRequests(&layer_->readers[0]);
    layer_->sourceFrame = 10;
    layer_->sourceFraction = c.f;
    layer_->mediaFieldOrder = c.order;
    Layer_RequestSourceFrame(layer_);
    Layer_PlanSourceFrames(layer_, c.outputRate);
    EXPECT_EQ(layer_->resampleMode, c.mode) << "f " << c.f << " order " << c.order;
    EXPECT_EQ(Requested(), c.frames) << "f " << c.f << " order " << c.order;
  }
  // The second frame is held to the media's last.
  layer_->flags = kLayerResample;
  layer_->rateFactor = 1.0;
  MediaReadState_ClearRequests(&layer_->readers[0]);
  layer_->sourceFrame = kDvFrames - 1;
  layer_->sourceFraction = 0.7;
  layer_->mediaFieldOrder = kFieldOrderProgressive;
  Layer_RequestSourceFrame(layer_);
  Layer_PlanSourceFrames(layer_, 25.0);
  EXPECT_EQ(Requested(), (std::vector<int64_t>{kDvFrames - 1, kDvFrames - 1}));
}

TEST_F(LayerSourceFrames, EachModeMakesTheFrameItsReferenceMakes) {
  int32_t mode = -1;
  const Rows k = RowsOf(20), next = RowsOf(21);
  // Mode 0: the frame itself.
  EXPECT_EQ(MaxDifference(SourceAt(20, 0.0, kFieldOrderUpperFirst, 25.0, &mode), k), 0);
  EXPECT_EQ(mode, kResampleSingle);
  // Mode 1: fields interpolated by 2f, the upper field flagged for upper-first media.
  EXPECT_EQ(MaxDifference(SourceAt(20, 0.25, kFieldOrderUpperFirst, 25.0, &mode), Interpolated(k, 0.5, true)), 0);
  EXPECT_EQ(mode, kResampleFieldInterpolate);
  EXPECT_EQ(MaxDifference(SourceAt(20, 0.5, kFieldOrderLowerFirst, 25.0, &mode), Interpolated(k, 1.0, false)), 0);
  // Mode 2, progressive: 25 % of frame k and 75 % of frame k + 1.
  Rows blend = k;
  for (size_t y = 0; y < k.size(); ++y)
    for (size_t i = 0; i < k[y].size(); ++i) blend[y][i] = uint8_t(std::lround(0.25 * k[y][i] + 0.75 * next[y][i]));
  EXPECT_LE(MaxDifference(SourceAt(20, 0.75, kFieldOrderProgressive, 25.0, &mode), blend), 1);
  EXPECT_EQ(mode, kResampleTwoFrames);
  // Mode 2, interlaced: the later field of k and the earlier field of k + 1,
  // blended by (f - 0.5) x 2.
  const Rows late = KeepField(k, false), early = KeepField(next, true);
  for (size_t y = 0; y < k.size(); ++y)
    for (size_t i = 0; i < k[y].size(); ++i) blend[y][i] = uint8_t(std::lround(0.5 * late[y][i] + 0.5 * early[y][i]));
  EXPECT_LE(MaxDifference(SourceAt(20, 0.75, kFieldOrderUpperFirst, 25.0, &mode), blend), 1);
  // Mode 3: four frames a output frame, a box window over frames 18 to 22
  // (the outer two at half weight).
  layer_->rateFactor = 4.0;
  layer_->filterKind = kFilterBox;
  std::vector<Rows> window;
  for (int64_t n = 18; n <= 22; ++n) window.push_back(RowsOf(n));
  const double weights[] = {0.125, 0.25, 0.25, 0.25, 0.125};
  Rows mean = k;
  for (size_t y = 0; y < k.size(); ++y)
    for (size_t i = 0; i < k[y].size(); ++i) {
      double v = 0;
      for (size_t w = 0; w < window.size(); ++w) v += weights[w] * window[w][y][i];
      mean[y][i] = uint8_t(std::lround(v));
    }
  EXPECT_LE(MaxDifference(SourceAt(20, 0.0, kFieldOrderProgressive, 25.0, &mode), mean), 1);
  EXPECT_EQ(mode, kResampleWindow);
  ExpectNothingHeld();
}

TEST_F(LayerSourceFrames, AWindowOverInterlacedMediaAveragesItsFields) {
  // Two media frames an output frame, interlaced: fields at 50 a second,
  // each frame split into both its fields.
  layer_->rateFactor = 2.0;
  layer_->filterKind = kFilterBox;
  int32_t mode = -1;
  const Rows got = SourceAt(20, 0.0, kFieldOrderUpperFirst, 25.0, &mode);
  ASSERT_EQ(mode, kResampleWindow);
  const std::vector<int64_t> frames = Requested();
  ASSERT_FALSE(frames.empty());
  // Reference: the accumulator's own taps over the fields 2n (upper kept) and 2n + 1.
  FrameAccumulator acc{};
  FrameAccumulator_SetFilter(&acc, kFilterBox, layer_->filterLength, 2 * kDvRate);
  int64_t first = 0, end = 0;
  const int64_t time = int64_t(std::llround(20.0 / kDvRate * 1e7));
  FrameAccumulator_GetFrameRange(&acc, time, &first, &end);
  FrameAccumulator_BuildTaps(&acc, time, first, end);
  std::vector<double> sum(size_t(kWidth) * kHeight * 4, 0.0);
  double total = 0;
  for (int64_t n : frames) {
    const Rows rows = RowsOf(n);
    const Rows fields[2] = {KeepField(rows, true), KeepField(rows, false)};
    for (int half = 0; half < 2; ++half) {
      double w = 0;
      for (const FrameTap& t : acc.taps)
        if (t.frameIndex == 2 * n + half) w = t.weight;
      total += w;
      for (int y = 0; y < kHeight; ++y)
        for (int i = 0; i < kWidth * 4; ++i) sum[size_t(y) * kWidth * 4 + i] += w * fields[half][y][i];
    }
  }
  ASSERT_GT(total, 0.0);
  Rows want = got;
  for (int y = 0; y < kHeight; ++y)
    for (int i = 0; i < kWidth * 4; ++i) want[y][i] = uint8_t(std::lround(sum[size_t(y) * kWidth * 4 + i] / total));
  EXPECT_LE(MaxDifference(got, want), 1);
}

// The accumulator's windows and taps.
TEST(FrameAccumulatorTaps, WindowsWeighTheirFramesByTheirShape) {
  FrameAccumulator acc{};
  // A trailing box of four frames at 25 a second weighs them equally.
  FrameAccumulator_SetFilter(&acc, kFilterTrailingBox, 4 / 25.0, 25.0);
  const int64_t time = int64_t(std::llround(10 / 25.0 * 1e7));
  int64_t first = 0, end = 0;
  FrameAccumulator_GetFrameRange(&acc, time, &first, &end);
  EXPECT_EQ(first, 7);
  EXPECT_EQ(end, 11);
  FrameAccumulator_BuildTaps(&acc, time, first, end);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(acc.taps[i].weight, 0.25, 1e-9) << i;
  EXPECT_EQ(acc.taps[4].frameIndex, -1);
  // A trailing pyramid gives the latest frames the largest weights.
  FrameAccumulator_SetFilter(&acc, kFilterTrailingPyramid, 4 / 25.0, 25.0);
  FrameAccumulator_GetFrameRange(&acc, time, &first, &end);
  FrameAccumulator_BuildTaps(&acc, time, first, end);
  for (int i = 1; i < 4; ++i) EXPECT_GT(acc.taps[i].weight, acc.taps[i - 1].weight) << i;
  // A centred Gaussian is symmetric and peaks in the middle.
  FrameAccumulator_SetFilter(&acc, kFilterGaussian, 5 / 25.0, 25.0);
  FrameAccumulator_GetFrameRange(&acc, time, &first, &end);
  EXPECT_EQ(first, 8);
  EXPECT_EQ(end, 13);
  FrameAccumulator_BuildTaps(&acc, time, first, end);
  EXPECT_NEAR(acc.taps[0].weight, acc.taps[4].weight, 1e-9);
  EXPECT_GT(acc.taps[2].weight, acc.taps[1].weight);
  // A length below one frame is raised to one frame.
  FrameAccumulator_SetFilter(&acc, kFilterBox, 0.001, 25.0);
  EXPECT_DOUBLE_EQ(acc.filterLength, 1 / 25.0);
  // A window over more than 480 frames uses the first 480.
  FrameAccumulator_SetFilter(&acc, kFilterBox, 600 / 25.0, 25.0);
  FrameAccumulator_BuildTaps(&acc, time, 0, 600);
  EXPECT_EQ(acc.taps[kAccumulatorTaps - 1].frameIndex, kAccumulatorTaps - 1);
  double sum = 0;
  for (const FrameTap& t : acc.taps) sum += t.weight;
  EXPECT_NEAR(sum, 1.0, 1e-9);
}

// The layer over a run of four stills whose third is gone, read as the
// image sequence reader reads it (each image opened when it is asked for).
class GoneStillSourceFrames : public LayerSourceFrames {
 protected:
  static constexpr int kStills = 4, kGone = 3;
  void SetUp() override {
    LayerSourceFrames::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + L"gone still frames\\";
    CreateDirectoryW(folder_.c_str(), nullptr);
    for (int n = 1; n <= kStills; ++n) {
      const std::wstring name = L"f000" + std::to_wstring(n) + L".png";
      DeleteFileW((folder_ + name).c_str());
      if (n != kGone) ASSERT_TRUE(CopyFileW(Fixture(L"seq\\" + name).c_str(), (folder_ + name).c_str(), FALSE));
    }
    sequence_ = frametest::OpenSequence(folder_ + L"f0001.png", kStills);
    ASSERT_NE(sequence_, nullptr);
    MediaReadState_Release(&layer_->readers[0]);
    MediaReadState_Init(&layer_->readers[0], sequence_, 0, pool_, nullptr);
    layer_->lastFrame = kStills - 1;
  }
  void TearDown() override {
    LayerSourceFrames::TearDown();
    if (sequence_) sequence_->Release();
    for (int n = 1; n <= kStills; ++n) DeleteFileW((folder_ + L"f000" + std::to_wstring(n) + L".png").c_str());
    RemoveDirectoryW(folder_.c_str());
  }
  Rows StillRows(int64_t n) {
    CImageBuffer* f = nullptr;
    EXPECT_EQ(MediaStream_ReadFrame(sequence_, pool_, kBgra, 0.0, 0, nullptr, 3, &f, nullptr, n, 0, nullptr), S_OK);
    if (!f) return {};
    Rows rows = ShownRows(f);
    pool_->Release(f);
    return rows;
  }
  std::wstring folder_;
  IQzReadVideoStream* sequence_ = nullptr;
};

TEST_F(GoneStillSourceFrames, ABlendTowardsAGoneStillShowsTheStillBeforeItAlone) {
  // Half way from the second still to the gone third: the second alone, no error.
  int32_t mode = -1;
  const Rows second = StillRows(kGone - 2);
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(MaxDifference(SourceAt(kGone - 2, 0.5, kFieldOrderProgressive, 25.0, &mode), second), 0);
  EXPECT_EQ(mode, kResampleTwoFrames);
  // The gone still's own frame (blended towards the fourth) cannot be made.
  MediaReadState_ClearRequests(&layer_->readers[0]);
  layer_->sourceFrame = kGone - 1;
  layer_->sourceFraction = 0.5;
  Layer_RequestSourceFrame(layer_);
  Layer_PlanSourceFrames(layer_, 25.0);
  int32_t order = -1;
  CImageBuffer* lost = Layer_GetSourceFrame(context_, layer_, 0, 1.0, &order);
  EXPECT_EQ(lost, nullptr);
  if (lost) pool_->Release(lost);
  EXPECT_TRUE(FAILED(context_->pendingError));
  ExpectNothingHeld();
}

// The DV media read through a stream whose one frame fails to read with a
// given answer, as a reader fails: a still gone, memory short, a damaged frame.
class OneFrameFailsStream final : public frametest::ForwardingVideoStream {
 public:
  OneFrameFailsStream(IQzReadVideoStream* inner, int64_t failing, HRESULT answer)
      : ForwardingVideoStream(inner), failing_(failing), answer_(answer) {}
  HRESULT STDMETHODCALLTYPE ReadFrame(int64_t frame, const QzFrameRequest* r, _qzmemorytoken buffer,
                                      QzFrameRecord* rec, int32_t* written) override {
    if (frame == failing_) return answer_;
    return ForwardingVideoStream::ReadFrame(frame, r, buffer, rec, written);
  }

 private:
  const int64_t failing_;
  const HRESULT answer_;
};

TEST_F(LayerSourceFrames, ABlendWhoseSecondFrameFailsShowsTheFirstOnlyWhenItsMediaIsGone) {
  constexpr int64_t kFirst = 4;
  const struct {
    HRESULT secondFrame;
    bool firstAlone;
  } kCases[] = {
      {QZ_E_MEDIANOTFOUND, true},
      {E_OUTOFMEMORY, false},
      {QZ_E_MALFORMED, false},
      {E_FAIL, false},
  };
  int32_t mode = -1;
  const Rows first = SourceAt(kFirst, 0.0, kFieldOrderProgressive, kDvRate, &mode);
  ASSERT_FALSE(first.empty());
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "second frame answers 0x" << std::hex << c.secondFrame);
    auto* failing = new OneFrameFailsStream(stream_, kFirst + 1, c.secondFrame);
    MediaReadState_Release(&layer_->readers[0]);
    MediaReadState_Init(&layer_->readers[0], failing, 0, pool_, nullptr);
    failing->Release();
    context_->pendingError = S_OK;
    MediaReadState_ClearRequests(&layer_->readers[0]);
    layer_->sourceFrame = kFirst;
    layer_->sourceFraction = 0.5;
    layer_->mediaFieldOrder = kFieldOrderProgressive;
    Layer_RequestSourceFrame(layer_);
    Layer_PlanSourceFrames(layer_, kDvRate);
    ASSERT_EQ(layer_->resampleMode, kResampleTwoFrames);
    int32_t order = -1;
    CImageBuffer* frame = Layer_GetSourceFrame(context_, layer_, 0, 1.0, &order);
    if (c.firstAlone) {
      ASSERT_NE(frame, nullptr);
      EXPECT_EQ(context_->pendingError, S_OK);
      EXPECT_EQ(MaxDifference(ShownRows(frame), first), 0);
    } else {
      EXPECT_EQ(frame, nullptr);
      EXPECT_EQ(context_->pendingError, c.secondFrame) << "the failure of the second frame was lost";
    }
    if (frame) pool_->Release(frame);
    ExpectNothingHeld();
  }
}

TEST(FrameAccumulatorTaps, AddingAndFinishingRefuseWhatDoesNotFit) {
  FrameAccumulator acc{};
  FrameAccumulator_SetFilter(&acc, kFilterBox, 2 / 25.0, 25.0);
  const SIZE size{4, 2};
  const int64_t time = int64_t(std::llround(3 / 25.0 * 1e7));
  ASSERT_EQ(FrameAccumulator_Prepare(&acc, &size, time), S_OK);
  BITMAPINFOHEADER h{sizeof(h), 4, 2, 1, 32, BI_RGB};
  uint8_t pixels[4 * 2 * 4];
  EXPECT_EQ(FrameAccumulator_Finish(&acc, &h, pixels, 0, kBgra), E_UNEXPECTED) << "nothing added yet";
  std::memset(pixels, 200, sizeof(pixels));
  EXPECT_EQ(FrameAccumulator_Add(&acc, &h, pixels, 0, kBgra, 99), 1) << "a frame without tap";
  BITMAPINFOHEADER other = h;
  other.biWidth = 3;
  EXPECT_EQ(FrameAccumulator_Add(&acc, &other, pixels, 0, kBgra, 2), E_UNEXPECTED);
  int64_t firstTapped = acc.taps[0].frameIndex;
  EXPECT_EQ(FrameAccumulator_Add(&acc, &h, pixels, 0, kBgra, firstTapped), S_OK);
  // Only one of the window's frames came: the finish divides by its weight.
  uint8_t out[sizeof(pixels)] = {};
  EXPECT_EQ(FrameAccumulator_Finish(&acc, &h, out, 0, kBgra), S_OK);
  for (uint8_t v : out) EXPECT_EQ(v, 200);
  FrameAccumulator_Free(&acc);
  EXPECT_EQ(acc.image, nullptr);
}

}  // namespace
