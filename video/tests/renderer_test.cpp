/*
 * Runs a CRenderer on a real buffer pool with a fake compositor that paints solid colours, so a
 * few pixels and a count of composites tell what was rendered and what came from the pool. A test
 * puts records into list 0, the main pass, or list 1, the second pass, asks for a frame, and gives
 * the buffer back. Settings have to be in place before the frame or its key is asked for, because
 * both depend on them. The fixture's teardown checks that no buffer use is left over. The last
 * test needs no renderer: it checks how settings are derived from a video context.
 */
#include "video/compositing/renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kernel/dib/qzpixeltype.h"
#include "model/video/videocontext.h"
#include "video/buffers/imagebuffer.h"
#include "video/buffers/imagebufferpool.h"
#include "video/tests/fakesubframes.h"
#include "video/tests/keys.h"

namespace {

using video_test::FakeCompositor;
using video_test::FakeOps;
using video_test::FakeSubFrame;
using video_test::Solid;

// Small enough to check whole rows and columns. The height has to stay even for the half-turn
// cases: row y comes from row 15 - y, which has the other parity.
constexpr int kWidth = 32;
constexpr int kHeight = 16;

// The defaults describe an upright, progressive, full-size frame at 25 fps. An output type of 0
// asks for no conversion.
RendererSettings Settings(int quality = 2, int fieldOrder = kFieldOrderProgressive, int scale = 1,
                          int rotation = 0, int outputType = 0) {
  RendererSettings s;
  // Clears the fields that are not set below, so that frames and keys never depend on leftover
  // stack bytes.
  std::memset(&s, 0, sizeof(s));
  s.pixelType = QZPIXEL_BGRA32;
  s.width = kWidth;
  s.height = kHeight;
  s.scaleX = s.scaleY = scale;
  s.quality = quality;
  s.outputPixelType = outputType;
  s.extension.size = sizeof(s.extension);
  s.extension.fieldWord = fieldOrder;
  s.extension.frameRate = 25.0;
  s.extension.pixelAspect = 1.0;
  s.rotation = rotation;
  return s;
}

// One view, with no second pass, no split and no native format; tests switch on what they need.
VideoFrameRequest Request() {
  VideoFrameRequest r{};
  r.viewCount = 1;
  return r;
}

// Channels are widened to int, so that differences and averages in the checks cannot wrap as bytes
// would.
struct Pixel {
  int b, g, r, a;
};

// Steps by the buffer's own stride and pixel size, so it reads both 32-bit and 24-bit frames: x =
// 5 starts at byte 20 or at byte 15. A picture without an alpha byte reads as opaque.
Pixel At(CImageBuffer* buffer, int x, int y) {
  const BYTE* row = buffer->GetData(1) + static_cast<ptrdiff_t>(y) * buffer->GetStride(1);
  const int n = buffer->GetBytesPerPixel();
  return Pixel{row[x * n], row[x * n + 1], row[x * n + 2], n == 4 ? row[x * n + 3] : 255};
}

class RendererTest : public ::testing::Test {
 protected:
  // The fake's counters are static and would carry over from the test before. The -1 matches no
  // colour used here, so no record counts as thread-unsafe until a test names one.
  void SetUp() override {
    FakeCompositor::composites = 0;
    FakeCompositor::prefetches = 0;
    FakeCompositor::threadUnsafe = -1;
    pool = CImageBufferPool::Create();
    renderer = new CRenderer(pool, nullptr, FakeOps());
    renderer->SetSettings(Settings());
  }
  // The renderer goes first: a use it still held would otherwise be counted as a leak, and it must
  // not outlive the pool it was given.
  void TearDown() override {
    delete renderer;
    ImageBufferPoolStats stats;
    pool->GetStatistics(&stats);
    EXPECT_EQ(stats.uses, 0) << "a buffer use was not given back";
    delete pool;
  }
  // Replaces the list's contents. A failed assertion here leaves only this helper, and the test
  // itself runs on.
  void Fill(int list, std::vector<FakeSubFrame> records) {
    tQZLIST* l = renderer->GetSubFrameList(list);
    ASSERT_NE(l, nullptr);
    renderer->ClearSubFrameList(list, 0);
    ASSERT_EQ(QzList_InsertList(l, 0, records.data(), static_cast<int>(records.size())), S_OK);
  }
  HRESULT Render(CImageBuffer** out, const VideoFrameRequest& request = Request()) {
    return renderer->RenderFrame(out, request, 0);
  }
  // Accepts null, because a frame that failed or was empty leaves no buffer to give back.
  void Drop(CImageBuffer* buffer) {
    if (buffer) pool->Release(buffer);
  }
  CImageBufferPool* pool = nullptr;
  CRenderer* renderer = nullptr;
};

TEST_F(RendererTest, AnEmptyListIsTheEmptyFrame) {
  Fill(0, {});
  // Starts as a non-null dummy, so the null check below proves that the renderer wrote the
  // pointer.
  CImageBuffer* out = reinterpret_cast<CImageBuffer*>(1);
  // The empty frame answers 1, which is a success code to SUCCEEDED; callers have to compare with
  // S_OK before using the buffer.
  EXPECT_EQ(Render(&out), 1);
  EXPECT_EQ(out, nullptr);
  FakeSubFrame skipped = Solid(1, 2, 3);
  // A list holding nothing but skipped records counts as empty, and the compositor is not called.
  skipped.skip = 1;
  Fill(0, {skipped});
  EXPECT_EQ(Render(&out), 1);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(FakeCompositor::composites, 0);
}

TEST_F(RendererTest, OneRecordIsCompositedOnceWithItsPicture) {
  Fill(0, {Solid(10, 20, 30)});
  CImageBuffer* out = nullptr;
  ASSERT_EQ(Render(&out), S_OK);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(FakeCompositor::composites, 1);
  const Pixel p = At(out, 5, 5);
  EXPECT_EQ(p.b, 10);
  EXPECT_EQ(p.g, 20);
  EXPECT_EQ(p.r, 30);
  EXPECT_GE(out->GetRenderTime(), 0);
  Drop(out);
}

// How the passes become one frame: accumulated sub-frames or merged fields.
struct PassCase {
  const char* name;
  int quality, fieldOrder, scale, rotation;
  bool merged;       // fields: alternate rows of the two records
  // Read only when merged is true.
  int secondParity;  // rows of that parity show the second record
};

class RendererPasses : public RendererTest, public ::testing::WithParamInterface<PassCase> {};

// Both ways composite twice, so only the pixels tell them apart. Averaging gives blue (200 + 0) /
// 2 = 100, green 75 and red 50, while merged rows keep a pure 200 or 0. The tolerance of 1 allows
// for rounding.
TEST_P(RendererPasses, TwoRecordsAreMergedAsFieldsOnlyAtFullSizeAndQualityThree) {
  const PassCase& c = GetParam();
  renderer->SetSettings(Settings(c.quality, c.fieldOrder, c.scale));
  FakeSubFrame first = Solid(200, 100, 0);
  FakeSubFrame second = Solid(0, 50, 100);
  // The turn is a property of the records here; the renderer's own rotation setting stays 0.
  first.rotation = second.rotation = c.rotation;
  Fill(0, {first, second});
  CImageBuffer* out = nullptr;
  ASSERT_EQ(Render(&out), S_OK) << c.name;
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(FakeCompositor::composites, 2) << c.name;
  for (int y = 0; y < kHeight; ++y) {
    const Pixel p = At(out, 3, y);
    if (!c.merged) {
      EXPECT_NEAR(p.b, 100, 1) << c.name << " row " << y;
      EXPECT_NEAR(p.g, 75, 1) << c.name << " row " << y;
      EXPECT_NEAR(p.r, 50, 1) << c.name << " row " << y;
    } else {
      const bool fromSecond = (y % 2) == c.secondParity;
      EXPECT_EQ(p.b, fromSecond ? 0 : 200) << c.name << " row " << y;
    }
  }
  Drop(out);
}

// A field order alone does not merge: quality 2 or a scale of 2 falls back to averaging. Upper
// first shows the second record on odd rows. A half turn of 16 rows moves row 1 to row 14, so the
// parity flips, which an odd height would not do.
INSTANTIATE_TEST_SUITE_P(
    Cases, RendererPasses,
    ::testing::Values(PassCase{"progressive averages", 3, kFieldOrderProgressive, 1, 0, false, 0},
                      PassCase{"quality 2 averages", 2, kFieldOrderUpperFirst, 1, 0, false, 0},
                      PassCase{"half size averages", 3, kFieldOrderUpperFirst, 2, 0, false, 0},
                      PassCase{"upper first", 3, kFieldOrderUpperFirst, 1, 0, true, 1},
                      PassCase{"lower first", 3, kFieldOrderLowerFirst, 1, 0, true, 0},
                      PassCase{"half turn, even height", 3, kFieldOrderUpperFirst, 1, 2, true, 0},
                      PassCase{"lower first, half turn", 3, kFieldOrderLowerFirst, 1, 2, true, 1}),
    [](const ::testing::TestParamInfo<PassCase>& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, and they must be
      // unique. "lower first, half turn" becomes "lower_first__half_turn", so two names must not
      // differ in punctuation alone.
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST_F(RendererTest, SubFramesAreWeightedAndASkippedOneTakesNoPart) {
  FakeSubFrame a = Solid(0, 0, 0);
  FakeSubFrame skipped = Solid(255, 255, 255);
  skipped.skip = 1;
  FakeSubFrame b = Solid(200, 200, 200);
  FakeSubFrame c = Solid(100, 100, 100);
  // The sum is divided by the weights of the records that took part: (0 + 2 * 200 + 100) / 4 =
  // 125. A white record counted with weight 1 would give 151.
  a.weights[0] = 1.0;
  b.weights[0] = 2.0;
  c.weights[0] = 1.0;
  ASSERT_EQ(pool->ReserveFrameSize(kWidth, kHeight, QZPIXEL_BGRA32, 1u << 24), S_OK);  // keeps cached frames
  Fill(0, {a, skipped, b, c});
  CImageBuffer* out = nullptr;
  ASSERT_EQ(Render(&out), S_OK);
  EXPECT_EQ(FakeCompositor::composites, 3);
  EXPECT_NEAR(At(out, 0, 0).b, (0 + 2 * 200 + 100) / 4, 1);
  Drop(out);
  // Each sub-frame was filed under its own key: the next frame finds them.
  Fill(0, {a, b, c});
  // Without the skipped record b and c move up one place, yet nothing is composited again, so
  // finding them does not depend on their position in the list.
  ASSERT_EQ(Render(&out), S_OK);
  EXPECT_EQ(FakeCompositor::composites, 3) << "sub-frames are served from the pool";
  Drop(out);
  // Undoes the reservation made above with the same size and pixel type.
  pool->UnreserveFrameSize(kWidth, kHeight, QZPIXEL_BGRA32);
}

TEST_F(RendererTest, ASlowFrameIsServedFromTheCacheUnderItsPassKey) {
  FakeSubFrame slow = Solid(5, 6, 7);
  slow.sleepMs = 45;  // longer than one 25 fps period
  // A budget is needed here: with a budget of 0 even a slow frame is not tagged.
  renderer->SetCacheBudget(1u << 30, 0, kDefaultCacheThreshold);
  Fill(0, {slow});
  CImageBuffer* out = nullptr;
  ASSERT_EQ(Render(&out), S_OK);
  EXPECT_TRUE(out->IsTagged());
  Drop(out);
  // Refilling with an equal record must lead to the same key, since the key follows the contents
  // and not the list's history.
  Fill(0, {slow});
  ASSERT_EQ(Render(&out), S_OK);
  EXPECT_EQ(FakeCompositor::composites, 1) << "the same request twice renders once";
  EXPECT_EQ(At(out, 2, 2).r, 7);
  Drop(out);
  FakeSubFrame quick = Solid(5, 6, 7);
  Fill(0, {quick});
  renderer->SetCacheBudget(1u << 30, 0, kDefaultCacheThreshold);
  // The quick record paints the same picture as the slow one. If the slow frame kept its tag, a
  // hit on it would come back tagged and say nothing about the quick frame.
  pool->ClearAllTags();
  ASSERT_EQ(Render(&out), S_OK);
  EXPECT_FALSE(out->IsTagged()) << "a quick frame is not kept";
  Drop(out);
}

TEST_F(RendererTest, ASecondPassWithTheSameKeyRendersOnceWithoutSplit) {
  Fill(0, {Solid(1, 2, 3)});
  Fill(1, {Solid(1, 2, 3)});
  VideoFrameRequest request = Request();
  request.secondPass = 1;
  // The split is left, top, width and height as fractions of the frame; this one covers the left
  // half.
  request.split[2] = 0.5f;
  request.split[3] = 1.0f;
  // Neither 0 nor -1, so both expected values must have been written by the call.
  int mainIndex = -5, secondIndex = -5;
  IHash* mainKey = nullptr;
  IHash* secondKey = nullptr;
  ASSERT_EQ(renderer->BuildFrameKeys(request, &mainIndex, &secondIndex, &mainKey, &secondKey), S_OK);
  EXPECT_EQ(mainIndex, 0);
  // An index of -1 means the second pass is not rendered by itself, because its key equals the
  // main one. Both keys are still handed out, and the caller releases each.
  EXPECT_EQ(secondIndex, -1);
  mainKey->Release();
  secondKey->Release();
  CImageBuffer* out = nullptr;
  ASSERT_EQ(Render(&out, request), S_OK);
  EXPECT_EQ(FakeCompositor::composites, 1);
  Drop(out);
}

TEST_F(RendererTest, AWholeFrameSplitRendersOnlyTheSecondPass) {
  Fill(0, {Solid(1, 2, 3)});
  Fill(1, {Solid(90, 80, 70)});
  VideoFrameRequest request = Request();
  request.secondPass = 1;
  // The rectangle covers the whole frame, so the main pass would be hidden and is not composited.
  // Blue 90 shows that the one composite was the second pass.
  request.split[2] = request.split[3] = 1.0f;
  CImageBuffer* out = nullptr;
  ASSERT_EQ(Render(&out, request), S_OK);
  EXPECT_EQ(FakeCompositor::composites, 1);
  EXPECT_EQ(At(out, 0, 0).b, 90);
  Drop(out);
}

TEST_F(RendererTest, ASplitShowsTheSecondPassInsideItsRectangle) {
  Fill(0, {Solid(10, 10, 10)});
  Fill(1, {Solid(250, 250, 250)});
  VideoFrameRequest request = Request();
  request.secondPass = 1;
  // Left 0.5 and width 0.5 of 32 columns: the second pass fills columns 16 to 31, and column 15 is
  // the last of the main pass.
  request.split[0] = 0.5f;
  request.split[2] = 0.5f;
  request.split[3] = 1.0f;
  CImageBuffer* out = nullptr;
  ASSERT_EQ(Render(&out, request), S_OK);
  EXPECT_EQ(FakeCompositor::composites, 2);
  for (int x = 0; x < kWidth; ++x) EXPECT_EQ(At(out, x, 7).b, x < kWidth / 2 ? 10 : 250) << "column " << x;
  Drop(out);
}

TEST_F(RendererTest, TheFinishedFrameIsConvertedToTheOutputPixelType) {
  // Compositing stays in BGRA32; only the finished frame becomes 24-bit.
  renderer->SetSettings(Settings(2, 0, 1, 0, QZPIXEL_BGR24));
  Fill(0, {Solid(7, 8, 9)});
  CImageBuffer* out = nullptr;
  ASSERT_EQ(Render(&out), S_OK);
  EXPECT_EQ(out->GetPixelType(), QZPIXEL_BGR24);
  EXPECT_EQ(At(out, 1, 1).r, 9);
  Drop(out);
}

// Results of the whole frame: errors, the pending out-of-memory and the native format.
struct ResultCase {
  const char* name;
  HRESULT compositorResult;
  // An error the record reports beside its result, while the composite itself may succeed. Only
  // E_OUTOFMEMORY fails the frame.
  HRESULT pending;
  int records;
  bool native;
  HRESULT expected;
};

class RendererResults : public RendererTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(RendererResults, TheFrameCarriesTheRightResult) {
  const ResultCase& c = GetParam();
  std::vector<FakeSubFrame> records;
  for (int i = 0; i < c.records; ++i) {
    // Each record gets its own colour (0, 10, 20), so that one cannot stand in for another through
    // an equal key.
    FakeSubFrame s = Solid(static_cast<uint8_t>(10 * i), 0, 0);
    s.result = c.compositorResult;
    s.pending = c.pending;
    records.push_back(s);
  }
  Fill(0, records);
  BYTE native[kNativeFormatRequestBytes] = {};
  VideoFrameRequest request = Request();
  if (c.native) request.nativeFormat = native;
  CImageBuffer* out = nullptr;
  EXPECT_EQ(Render(&out, request), c.expected) << c.name;
  // Anything but S_OK, including the 1 for no frame, must come without a buffer.
  if (c.expected != S_OK) {
    EXPECT_EQ(out, nullptr) << c.name;
  }
  Drop(out);
}

// One record and three records take different ways through the renderer, so the error cases run
// with both. A native frame is answered with 1 when there are two records, or when the one record
// cannot pass its data through.
INSTANTIATE_TEST_SUITE_P(
    Cases, RendererResults,
    ::testing::Values(ResultCase{"pending out of memory", S_OK, E_OUTOFMEMORY, 1, false, E_OUTOFMEMORY},
                      ResultCase{"pending out of memory in sub-frames", S_OK, E_OUTOFMEMORY, 3, false, E_OUTOFMEMORY},
                      ResultCase{"other pending code ignored", S_OK, E_FAIL, 1, false, S_OK},
                      ResultCase{"compositor failure", E_ACCESSDENIED, S_OK, 1, false, E_ACCESSDENIED},
                      ResultCase{"compositor failure in sub-frames", E_ACCESSDENIED, S_OK, 3, false, E_ACCESSDENIED},
                      ResultCase{"compositor has no frame", 1, S_OK, 1, false, 1},
                      ResultCase{"native with two records", S_OK, S_OK, 2, true, 1},
                      ResultCase{"native without pass-through", S_OK, S_OK, 1, true, 1}));

TEST_F(RendererTest, APendingErrorDoesNotOutliveItsFrame) {
  FakeSubFrame failing = Solid(1, 1, 1);
  failing.pending = E_OUTOFMEMORY;
  Fill(0, {failing});
  CImageBuffer* out = nullptr;
  EXPECT_EQ(Render(&out), E_OUTOFMEMORY);
  // The second frame has to succeed on the same renderer, so the pending error must be cleared
  // between frames.
  Fill(0, {Solid(2, 2, 2)});
  EXPECT_EQ(Render(&out), S_OK);
  Drop(out);
}

// The RAM-cache rule: tagged only when slower than threshold x frame period.
struct CacheCase {
  int64_t elapsedMicroseconds;
  // A percentage of the frame period: at 25 fps, 100 means 40 ms and 50 means 20 ms.
  int32_t threshold;
  uint32_t budget;
  bool tagged;
};

class RendererCache : public RendererTest, public ::testing::WithParamInterface<CacheCase> {};

// Passes the elapsed time in directly, so the rule is tested without relying on a clock.
TEST_P(RendererCache, ASlowFrameStaysInTheCache) {
  const CacheCase& c = GetParam();
  renderer->SetCacheBudget(c.budget, 0, c.threshold);
  CImageBuffer* buffer = pool->Acquire(kWidth, kHeight, QZPIXEL_BGRA32, 0.0, 0);
  ASSERT_NE(buffer, nullptr);
  video_test::ScopedKey key(44);
  renderer->CacheIfSlow(&buffer, c.elapsedMicroseconds, 25.0, key, 0);
  // The call takes the address of the pointer and could change it, so the buffer is checked again
  // before use.
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->IsTagged() != 0, c.tagged) << c.elapsedMicroseconds << " us, threshold " << c.threshold;
  pool->Release(buffer);
  // Asked after the last use is given back, when only the tag keeps the frame findable.
  EXPECT_EQ(pool->IsCached(key, nullptr), c.tagged ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, RendererCache,
                         ::testing::Values(CacheCase{40000, 100, 1u << 30, false},   // exactly one period (40 ms)
                                           CacheCase{41000, 100, 1u << 30, true},    // one millisecond more
                                           CacheCase{41999, 100, 1u << 30, true},
                                           CacheCase{20000, 50, 1u << 30, false},
                                           CacheCase{21000, 50, 1u << 30, true},
                                           CacheCase{900000, 100, 0, false}));       // no budget

TEST_F(RendererTest, AFrameKeyFollowsEveryRecordAndTheOutputConversion) {
  // Sets the output type and the list before asking, as the key covers both. The caller owns the
  // returned key.
  const auto keyOf = [&](std::vector<FakeSubFrame> records, int outputType) {
    renderer->SetSettings(Settings(2, 0, 1, 0, outputType));
    Fill(0, records);
    IHash* key = renderer->GetFrameKey(Request());
    return key;
  };
  IHash* a = keyOf({Solid(1, 2, 3)}, 0);
  IHash* same = keyOf({Solid(1, 2, 3)}, 0);
  IHash* colour = keyOf({Solid(1, 2, 4)}, 0);
  // Two equal records are not the same frame as one, so the key has to reflect their number too.
  IHash* two = keyOf({Solid(1, 2, 3), Solid(1, 2, 3)}, 0);
  IHash* converted = keyOf({Solid(1, 2, 3)}, QZPIXEL_BGR24);
  EXPECT_EQ(a->Compare(same), 0);
  EXPECT_NE(a->Compare(colour), 0);
  EXPECT_NE(a->Compare(two), 0);
  EXPECT_NE(a->Compare(converted), 0);
  VideoFrameRequest right = Request();
  right.viewCount = 2;
  right.viewIndex = 1;
  // The last keyOf call left the 24-bit output type set. Without this reset the view's key would
  // differ for that reason alone, and the check would prove nothing about views.
  renderer->SetSettings(Settings());
  Fill(0, {Solid(1, 2, 3)});
  IHash* view = renderer->GetFrameKey(right);
  EXPECT_NE(a->Compare(view), 0);
  for (IHash* k : {a, same, colour, two, converted, view}) k->Release();
}

TEST_F(RendererTest, EffectsThreadSafetyAsksEveryActiveRecordOfBothLists) {
  FakeSubFrame unsafe = Solid(0, 0, 77);
  // The fake recognises the unsafe record by its red value of 77.
  FakeCompositor::threadUnsafe = 77;
  Fill(0, {Solid(0, 0, 1)});
  // The unsafe record is the last of the second list, so a search that stopped at the first record
  // or the first list would miss it.
  Fill(1, {Solid(0, 0, 2), unsafe});
  EXPECT_EQ(renderer->AreEffectsThreadSafe(), 0);
  Fill(1, {Solid(0, 0, 2)});
  EXPECT_EQ(renderer->AreEffectsThreadSafe(), 1);
  unsafe.skip = 1;
  Fill(0, {unsafe});
  EXPECT_EQ(renderer->AreEffectsThreadSafe(), 1) << "a skipped record takes no part";
}

// There are two lists and three accumulators. The first index past the end answers null, or a
// count of 0.
TEST_F(RendererTest, ListsAndAccumulatorsExistOnlyForTheirIndexes) {
  EXPECT_NE(renderer->GetSubFrameList(0), nullptr);
  EXPECT_NE(renderer->GetSubFrameList(1), nullptr);
  EXPECT_EQ(renderer->GetSubFrameList(2), nullptr);
  EXPECT_EQ(renderer->CountActiveSubFrames(2), 0);
  EXPECT_NE(renderer->GetAccumulator(2), nullptr);
  EXPECT_EQ(renderer->GetAccumulator(3), nullptr);
}

TEST(RendererSettingsTest, AQuarterTurnExchangesTheSizeAndInvertsTheAspect) {
  QZVIDEOCONTEXTSETTINGS context{};
  context.pixelFormat = QZPIXEL_BGRA32;
  context.previewWidth = 720;
  context.previewHeight = 576;
  context.scaleX = context.scaleY = 1;
  context.effectiveQuality = 3;
  context.format.frameRate = 25.0;
  context.format.pixelAspect = 1.0926;
  context.format.reserved3 = 2.2;  // gamma counts only for float pictures
  context.rotation = 1;
  // Selects which entry of the stereo array is copied; only entry 3 is given a value, so a wrong
  // index would show as 0.
  context.stereoMode = 3;
  context.stereo[3].crosstalkCancellation = 0.25f;
  RendererSettings s;
  RendererSettings_FromVideoContext(&context, 0, 0.0, &s);
  EXPECT_EQ(s.width, 576);
  EXPECT_EQ(s.height, 720);
  // The turned pixel is as wide as it was high: 1 / 1.0926 is about 0.915.
  EXPECT_DOUBLE_EQ(s.extension.pixelAspect, 1.0 / 1.0926);
  EXPECT_EQ(s.extension.reserved3, 0.0);
  EXPECT_EQ(s.stereo.crosstalkCancellation, 0.25f);
  // Left uninitialised on purpose of the comparison: memcmp also sees padding and unused fields,
  // so the conversion has to clear the whole structure first.
  RendererSettings again;
  RendererSettings_FromVideoContext(&context, 0, 0.0, &again);
  EXPECT_EQ(std::memcmp(&s, &again, sizeof(s)), 0) << "equal contexts give equal bytes";
}

}  // namespace
