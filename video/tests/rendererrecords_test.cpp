// The renderer over sub-frame lists filled by the list code itself: the
// instants of a frame (one, or two fields of either order) are composited by
// a reference compositor that paints each instant in its own colour, and the
// finished frame must show the first instant in the first field.
#include "video/compositing/rendererrecords.h"

#include <gtest/gtest.h>

#include <cstring>

#include "kernel/dib/qzpixeltype.h"
#include "model/video/videocontext.h"
#include "video/buffers/imagebuffer.h"
#include "video/buffers/imagebufferpool.h"
#include "video/compositing/renderer.h"
#include "video/sha1hash.h"

namespace {

constexpr int kRendererRecordsWidth = 24;
constexpr int kRendererRecordsHeight = 12;
// At 25 frames a second a frame lasts 400000 units of 100 ns, so frame 10 starts at 4000000 and
// its second field at 4200000. BlueOf turns these into 20 and 21, so the two fields differ by a
// single level of blue.
constexpr int64_t kFrame = 10;

class TimeBuilder final : public ISubFrameBuilder {
 public:
  // Overwrites the record without looking at what it held, so a key still in it has to be given up
  // through Release first. Both weights are set to 1, and only the time later decides the colour.
  HRESULT BuildInstant(SubFrameRecord* record, QZPROJECT*, const QZVIDEOCONTEXTSETTINGS*,
                       const SubFrameInstant& instant, FrameAccumulator*, int32_t, int32_t,
                       const FrameSourceSelector*) override {
    *record = SubFrameRecord{};
    record->time = instant.time;
    record->frameNumber = instant.frameNumber;
    record->weights[0] = record->weights[1] = 1.0;
    return S_OK;
  }
  HRESULT BuildEventPair(SubFrameRecord*, QZPROJECT*, const QZVIDEOCONTEXTSETTINGS*,
                         const SubFrameEventPair&) override {
    return E_NOTIMPL;
  }
  HRESULT BuildSingleMedia(SubFrameRecord*, QZPROJECT*, const QZVIDEOCONTEXTSETTINGS*, int64_t,
                           const FrameSourceSelector*) override {
    return E_NOTIMPL;
  }
  HRESULT GetKey(SubFrameRecord* record, IHash** key) override {
    // The key is made at the first request and kept in the record. The caller gets the record's
    // own pointer with no reference added, so it stays valid only until Release. Only the time is
    // hashed, so the two fields of a frame get different keys.
    if (!record->key) {
      record->key = IHash_CreateSHA1();
      if (!record->key) return E_OUTOFMEMORY;
      record->key->AddBytes(&record->time, sizeof(record->time));
      record->key->GetDigest(nullptr);
    }
    *key = record->key;
    return S_OK;
  }
  // Drops the key's reference and clears the record, so a second Release finds a null key and does
  // nothing.
  void Release(SubFrameRecord* record) override {
    if (record->key) record->key->Release();
    *record = SubFrameRecord{};
  }
  int DescribeLayer(const SubFrameRecord*, PassThroughLayer*) override { return 0; }
  BOOL HasPrerenderedSegment(QZPROJECT*, int64_t) override { return FALSE; }
  IQzReadVideoStream* GetClipboardStream() override { return nullptr; }
};

// The instant's colour: blue grows with the time, in steps of a field.
uint8_t BlueOf(int64_t time) { return static_cast<uint8_t>((time / 200000) & 0xff); }

// Ignores the view and rectangle arguments and fills a whole frame of the renderer's own size and
// pixel type. The buffer comes from the renderer's pool and passes to the caller through `out`.
HRESULT PaintInstant(CRenderer* renderer, void* r, int32_t, int32_t, VideoFrameContextRef*, int32_t,
                     const tQZVIDEOEXTENSION*, CImageBuffer** out) {
  const auto* record = static_cast<const SubFrameRecord*>(r);
  const RendererSettings& s = renderer->GetSettings();
  const float colour[4] = {BlueOf(record->time) / 255.0f, 0.5f, 0.25f, 1.0f};
  *out = renderer->GetImagePool()->AcquireFilled(s.width, s.height, s.pixelType, 0.0, colour, 1);
  return *out ? S_OK : E_OUTOFMEMORY;
}

struct FieldCase {
  const char* name;
  int32_t fieldOrder;
  int32_t quality;
  int records;
};

class RendererOverLists : public ::testing::TestWithParam<FieldCase> {
 protected:
  void SetUp() override {
    // The previous builder is kept so that TearDown can put it back, as `builder` dies with the
    // fixture.
    previous = SubFrameBuilder_Install(&builder);
    pool = CImageBufferPool::Create();
    ops = RendererOps_ForSubFrameRecords(PaintInstant, nullptr, nullptr);
    renderer = new CRenderer(pool, nullptr, &ops);
  }
  void TearDown() override {
    // The renderer goes before the pool it draws from. The use count is read in between, so a
    // buffer nobody gave back shows up as a non-zero count.
    delete renderer;
    ImageBufferPoolStats stats;
    pool->GetStatistics(&stats);
    EXPECT_EQ(stats.uses, 0);
    delete pool;
    SubFrameBuilder_Install(previous);
  }
  TimeBuilder builder;
  ISubFrameBuilder* previous = nullptr;
  CImageBufferPool* pool = nullptr;
  RendererSubFrameOps ops{};
  CRenderer* renderer = nullptr;
};

TEST_P(RendererOverLists, TheFirstInstantShowsInTheFirstField) {
  const FieldCase& c = GetParam();
  QZVIDEOCONTEXTSETTINGS context{};
  context.pixelFormat = QZPIXEL_BGRA32;
  context.width = context.previewWidth = kRendererRecordsWidth;
  context.height = context.previewHeight = kRendererRecordsHeight;
  context.scaleX = context.scaleY = 1;
  context.effectiveQuality = c.quality;
  context.format.size = sizeof(context.format);
  context.format.frameRate = 25.0;
  context.format.pixelAspect = 1.0;
  context.format.fieldWord = c.fieldOrder;
  RendererSettings settings;
  RendererSettings_FromVideoContext(&context, 0, 0.0, &settings);
  renderer->SetSettings(settings);
  tQZLIST* list = renderer->GetSubFrameList(0);
  ASSERT_NE(list, nullptr);
  // Fills the renderer's own list for view 0, so RenderFrame below composites the records the list
  // code made and not ones written by hand.
  ASSERT_EQ(SubFrameList_FillWithBlur(builder, nullptr, &context, kFrame, list, renderer->GetAccumulator(0),
                                      renderer->GetAccumulator(1), 0, 1, nullptr, false, 0.0, 1),
            S_OK);
  // Two records are expected only with a field order and quality 3. Progressive output, or fields
  // at quality 2, gives one.
  ASSERT_EQ(renderer->CountActiveSubFrames(0), c.records) << c.name;
  VideoFrameRequest request{};
  request.viewCount = 1;
  request.frameNumber = kFrame;
  CImageBuffer* out = nullptr;
  ASSERT_EQ(renderer->RenderFrame(&out, request, 0), S_OK) << c.name;
  const int64_t first = kFrame * 400000;
  const int64_t second = first + 200000;
  for (int y = 0; y < kRendererRecordsHeight; ++y) {
    const BYTE* row = out->GetData(1) + static_cast<ptrdiff_t>(y) * out->GetStride(1);
    int64_t expected = first;
    if (c.records == 2) {
      // Even rows belong to the upper field. With lower_first, row 0 is upper but the upper field
      // is not first, so it must show the second instant (21), and row 1 the first (20).
      const bool upperRow = y % 2 == 0;
      const bool upperFirst = c.fieldOrder == kFieldOrderUpperFirst;
      expected = upperRow == upperFirst ? first : second;
    }
    EXPECT_EQ(row[0], BlueOf(expected)) << c.name << " row " << y;
  }
  // The frame belongs to the test and must return to the pool before TearDown counts the uses.
  pool->Release(out);
  renderer->ClearSubFrameList(0, 0);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RendererOverLists,
                         ::testing::Values(FieldCase{"progressive", kFieldOrderProgressive, 3, 1},
                                           FieldCase{"upper_first", kFieldOrderUpperFirst, 3, 2},
                                           FieldCase{"lower_first", kFieldOrderLowerFirst, 3, 2},
                                           FieldCase{"fields_below_quality_3", kFieldOrderUpperFirst, 2, 1}),
                         [](const ::testing::TestParamInfo<FieldCase>& info) { return info.param.name; });

}  // namespace
