// The preview's frame of a stereoscopic project: which views are asked for,
// how they are combined, and that a view that fails leaves nothing held.
#include <gtest/gtest.h>

#include <cstring>

#include "kernel/dib/qzpixeltype.h"
#include "video/buffers/imagebuffer.h"
#include "video/buffers/imagebufferpool.h"
#include "video/frames/renderservices.h"
#include "video/output/stereooutput.h"
#include "video/frames/stereopreview.h"
#include "video/tests/engineproject.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/video/videocontext.h"

namespace {

// Runs StereoPreview_GetFrame with a fake fetch in place of the real renderer, so that the views
// asked for, their combination and the handling of failures can be seen without media. Each case
// points g_script at a FetchScript, makes the call and clears the pointer; FakeFetch reads its
// answers from the script and records its requests there. Every view is a flat picture with its
// own blue, so the first and last columns of the result tell which view landed where. Buffers come
// from the services' pool, whose use count shows what is still held.
constexpr int kViewW = 4, kViewH = 2;
constexpr int32_t kViewMs = 7;
constexpr BYTE kViewBlue[2] = {40, 200};  // each view's blue, the rest zero

// What the fake fetch answers and what it was asked (reset by each case).
struct FetchScript {
  // Indexed by view, whereas views and counts below are indexed by the order of the calls. In the
  // right only case the single call reads result[1] but is recorded in views[0].
  HRESULT result[2] = {S_OK, S_OK};
  int calls = 0;
  int32_t views[2] = {-1, -1};
  int32_t counts[2] = {-1, -1};
};
// The fetch is passed as a plain function pointer, so its script reaches it through this global,
// which has to be set before StereoPreview_GetFrame is called.
FetchScript* g_script = nullptr;

HRESULT FakeFetch(int64_t, VideoFrameContextRef*, BITMAPINFOHEADER* header, double*, BYTE** pixels, int32_t* stride,
                  double*, CImageBuffer** buffer, float*, int32_t*, int32_t*, int32_t view, int32_t viewCount,
                  int32_t, int32_t* ms) {
  FetchScript& s = *g_script;
  const int call = s.calls++;
  s.views[call] = view;
  s.counts[call] = viewCount;
  if (ms) *ms = kViewMs;
  // A scripted failure returns before a buffer is acquired, so anything still held afterwards
  // comes from another view's fetch.
  if (s.result[view] != S_OK) return s.result[view];
  CImageBuffer* b = GetVideoServices()->GetImageBufferPool()->Acquire(kViewW, kViewH, QZPIXEL_BGRA32, 0.0, 1);
  if (!b) return E_OUTOFMEMORY;
  for (int y = 0; y < kViewH; ++y) {
    BYTE* row = b->GetData(1) + ptrdiff_t(y) * b->GetStride(1);
    for (int x = 0; x < kViewW; ++x) {
      const BYTE px[4] = {kViewBlue[view], 0, 0, 255};
      std::memcpy(row + 4 * x, px, 4);
    }
  }
  *buffer = b;
  if (header) *header = *b->GetHeader();
  // Pixels and stride describe the rows in memory order, to match the header copied from the
  // buffer; the fill above goes by rows as shown.
  if (pixels) *pixels = b->GetData(0);
  if (stride) *stride = b->GetStride(0);
  return S_OK;
}

// Cases compare this count before and after a call, so the check doesn't depend on the shared pool
// being empty.
int64_t PoolUses() {
  ImageBufferPoolStats stats{};
  GetVideoServices()->GetImageBufferPool()->GetStatistics(&stats);
  return stats.uses;
}

struct StereoPreviewCase {
  const char* name;
  int32_t mode;
  HRESULT viewResult[2];
  HRESULT expected;
  int calls;
  int32_t firstView, firstCount;
  // The failing cases leave this and the two blues at 0, as the loop moves on before reading them.
  int width;                 // of the frame handed out
  BYTE leftBlue, rightBlue;  // at the frame's first and last column
};

TEST(StereoPreview, AsksForTheViewsItsModeUsesAndCombinesThem) {
  enginetest::ServicesScope services(0);
  const StereoPreviewCase cases[] = {
      {"one view", kStereoOff, {S_OK, S_OK}, S_OK, 1, 0, 1, kViewW, kViewBlue[0], kViewBlue[0]},
      {"left only", kStereoLeftOnly, {S_OK, S_OK}, S_OK, 1, 0, 2, kViewW, kViewBlue[0], kViewBlue[0]},
      {"right only", kStereoRightOnly, {S_OK, S_OK}, S_OK, 1, 1, 2, kViewW, kViewBlue[1], kViewBlue[1]},
      {"side by side half", kStereoSideBySideHalf, {S_OK, S_OK}, S_OK, 2, 0, 2, kViewW, kViewBlue[0], kViewBlue[1]},
      {"side by side full", kStereoSideBySideFull, {S_OK, S_OK}, S_OK, 2, 0, 2, 2 * kViewW, kViewBlue[0],
       kViewBlue[1]},
      {"right view fails", kStereoSideBySideHalf, {S_OK, E_FAIL}, E_FAIL, 2, 0, 2, 0, 0, 0},
      {"left view has no picture", kStereoAnaglyphRedCyan, {S_FALSE, S_OK}, S_FALSE, 1, 0, 2, 0, 0, 0},
  };
  for (const StereoPreviewCase& c : cases) {
    SCOPED_TRACE(c.name);
    FetchScript script;
    script.result[0] = c.viewResult[0];
    script.result[1] = c.viewResult[1];
    g_script = &script;
    const int64_t usesBefore = PoolUses();
    BITMAPINFOHEADER header{};
    BYTE* pixels = nullptr;
    int32_t stride = 0, ms = 0;
    CImageBuffer* frame = nullptr;
    const HRESULT hr = StereoPreview_GetFrame(&FakeFetch, c.mode, 0, 0.0f, 0, nullptr, &header, nullptr, &pixels,
                                              &stride, nullptr, &frame, nullptr, nullptr, nullptr, 0, &ms);
    g_script = nullptr;
    EXPECT_EQ(hr, c.expected);
    EXPECT_EQ(script.calls, c.calls);
    EXPECT_EQ(script.views[0], c.firstView);
    EXPECT_EQ(script.counts[0], c.firstCount);
    // When the right view fails, the left one has already been fetched and must be given back.
    // When the left has no picture, its S_FALSE is returned as it is and the right is never asked
    // for.
    if (c.expected != S_OK) {
      EXPECT_EQ(frame, nullptr);
      EXPECT_EQ(pixels, nullptr);
      EXPECT_EQ(PoolUses(), usesBefore) << "nothing held after a failed view";
      continue;
    }
    ASSERT_NE(frame, nullptr);
    // Two views give 7 + 7 = 14, a single one 7.
    EXPECT_EQ(ms, kViewMs * c.calls) << "the views' render times summed";
    EXPECT_EQ(header.biWidth, c.width);
    ASSERT_NE(pixels, nullptr);
    const BYTE* row = frame->GetData(1);
    EXPECT_EQ(row[0], c.leftBlue);
    EXPECT_EQ(row[4 * (c.width - 1)], c.rightBlue);
    GetVideoServices()->GetImageBufferPool()->Release(frame);
    // The frame has just been released, so a count above usesBefore would mean that a view was
    // kept.
    EXPECT_EQ(PoolUses(), usesBefore) << "the views given back";
  }
}

// The preview's quality decides whether the views' crosstalk is cancelled:
// draft and preview show the views as rendered, good and best take each
// view's share out of the other (left 40 - 0.5 x 200 clamps to 0, right
// 200 - 0.5 x 40 = 180).
TEST(StereoPreview, CancelsCrosstalkOnlyAtTheProjectsGoodAndBestPreviewQuality) {
  enginetest::ServicesScope services(0);
  QZPROJECT* project = Project_Create(TRUE, 0);
  ASSERT_NE(project, nullptr);
  constexpr float kCrosstalk = 0.5f;
  struct QualityCase {
    int32_t quality;
    BYTE leftBlue, rightBlue;
  } cases[] = {{1, kViewBlue[0], kViewBlue[1]}, {2, kViewBlue[0], kViewBlue[1]}, {3, 0, 180}, {4, 0, 180}};
  for (const QualityCase& c : cases) {
    SCOPED_TRACE(c.quality);
    ASSERT_TRUE(SUCCEEDED(Project_SetPreviewQuality(project, 0, c.quality, TRUE)));
    // The context carries the project to both StereoPreview_Quality and StereoPreview_GetFrame,
    // which is how the setting reaches the combining step.
    VideoFrameContextRef context{project, 0};
    EXPECT_EQ(StereoPreview_Quality(&context), c.quality);
    // A fresh script for each case restarts calls at 0, which keeps the call index within the two
    // slots of the arrays.
    FetchScript script;
    g_script = &script;
    CImageBuffer* frame = nullptr;
    const HRESULT hr = StereoPreview_GetFrame(&FakeFetch, kStereoSideBySideHalf, 0, kCrosstalk, 0, &context, nullptr,
                                              nullptr, nullptr, nullptr, nullptr, &frame, nullptr, nullptr, nullptr, 0,
                                              nullptr);
    g_script = nullptr;
    ASSERT_EQ(hr, S_OK);
    ASSERT_NE(frame, nullptr);
    const BYTE* row = frame->GetData(1);
    // In the half layout column 0 belongs to the left view and column 3 to the right, so these two
    // blues show both sides of the cancellation.
    EXPECT_EQ(row[0], c.leftBlue);
    EXPECT_EQ(row[4 * (kViewW - 1)], c.rightBlue);
    GetVideoServices()->GetImageBufferPool()->Release(frame);
  }
  EXPECT_EQ(StereoPreview_Quality(nullptr), kStereoCrosstalkQuality) << "without a project, as a render combines";
  Project_Destroy(project, TRUE, TRUE);
}

}  // namespace
