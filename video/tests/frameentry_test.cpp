// The frame entry points over the video services, on projects of real DV
// media made here: render threads (0 to 16) give the pixels of one thread,
// bit for bit, over a seed table of projects; frames rendered ahead while the
// project is edited under its modify lock are never torn; the same request
// twice is served from the cache; a time past the end and a project without
// video answer the empty frame; memory that runs out at any buffer of a
// frame makes the frame E_OUTOFMEMORY, and the next request renders it whole.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "model/core/projectlock.h"
#include "plumeengine/cookedstate.h"
#include "model/core/videoeffectchain.h"
#include "model/services/videoengine.h"
#include "kernel/fileio/systemdecoders/keptpictures.h"
#include "video/frames/frameentry.h"
#include "video/buffers/framememory.h"
#include "video/buffers/imagebuffer.h"
#include "video/buffers/imagebufferpool.h"
#include "video/buffers/releasepool.h"
#include "video/frames/previewbuffers.h"
#include "video/frames/videoenginemodelservice.h"
#include "video/sources/readerservice.h"
#include "video/tests/engineproject.h"

namespace {

using enginetest::EngineProject;
using enginetest::kSecond;
using enginetest::ServicesScope;

constexpr double kDvAspect = 1.0926;
constexpr int64_t kMediaFrames = 50;
constexpr QZCOLOR4 kGreen{{0.0f, 1.0f, 0.0f, 1.0f}};

uint64_t Digest(CImageBuffer* buffer) {
  uint64_t h = 1469598103934665603ull;
  const int rows = std::abs(buffer->GetHeight());
  const int bytes = buffer->GetWidth() * buffer->GetBytesPerPixel();
  const BYTE* top = buffer->GetData(1);
  for (int y = 0; y < rows; ++y) {
    const BYTE* r = top + ptrdiff_t(y) * buffer->GetStride(1);
    for (int x = 0; x < bytes; ++x) h = (h ^ r[x]) * 1099511628211ull;
  }
  return h;
}

HRESULT GetFrame(QZPROJECT* project, int64_t frame, CImageBuffer** buffer, float failure[4] = nullptr) {
  VideoFrameContextRef context{project, 0};
  return VideoFrame_Get(frame, &context, nullptr, nullptr, nullptr, nullptr, nullptr, buffer, failure, nullptr, 0,
                        nullptr, 0, kSecondPassNone, nullptr, 0, 1, 0, 0, 1, 0, nullptr);
}

// The digest of a frame, 0 for no frame; the result in `hr`.
uint64_t FrameDigest(QZPROJECT* project, int64_t frame, HRESULT* hr = nullptr) {
  CImageBuffer* buffer = nullptr;
  const HRESULT r = GetFrame(project, frame, &buffer);
  if (hr) *hr = r;
  if (!buffer) return 0;
  const uint64_t d = Digest(buffer);
  ImageBuffer_ReleaseCallback(nullptr, nullptr, nullptr, buffer);
  return d;
}

// A project from a seed: one to four tracks of the two DV files, events at
// random starts and media offsets, opacities, fades to colour, progressive or
// interlaced output.
void BuildSeeded(EngineProject& p, uint32_t seed) {
  std::mt19937 rng(seed);
  p.SetOutput({720, 576, kDvAspect, static_cast<int32_t>(rng() % 2)});
  QZMEDIA* media[2] = {p.AddMedia(L"dvA.avi", 720, 576, kDvAspect, kMediaFrames),
                       p.AddMedia(L"dvB.avi", 720, 576, kDvAspect, kMediaFrames)};
  ASSERT_NE(media[0], nullptr);
  ASSERT_NE(media[1], nullptr);
  const float levels[] = {0.25f, 0.5f, 0.75f, 1.0f};
  const int tracks = 1 + static_cast<int>(rng() % 4);
  for (int t = 0; t < tracks; ++t) {
    QZTRACK* track = p.AddTrack(t + 1 == tracks ? 1.0f : levels[rng() % 4]);
    ASSERT_NE(track, nullptr);
    const int64_t start = int64_t(rng() % 10) * kSecond / 25;
    const int64_t offset = int64_t(rng() % 10) * kSecond / 25;
    const int64_t length = kSecond + int64_t(rng() % 20) * kSecond / 50;
    p.AddEvent(track, media[rng() % 2], start, length, offset);
    if (rng() % 3 == 0) EngineProject::SetTrackFade(track, 0.3f, kGreen);
  }
  p.Finish();
}

// The frames 0..n-1 rendered by `threads` render threads, each queued a few frames ahead.
std::vector<uint64_t> RenderAhead(QZPROJECT* project, int threads, int64_t n, int ahead) {
  ServicesScope services(threads);
  VideoFrameContextRef context{project, 0};
  std::vector<uint64_t> digests;
  for (int64_t f = 0; f < n; ++f) {
    for (int64_t k = f; k < std::min(n, f + ahead); ++k) VideoFrame_QueueRender(&context, k, 0, 1, 0, 0, 0, -1);
    HRESULT hr = S_OK;
    digests.push_back(FrameDigest(project, f, &hr));
    EXPECT_TRUE(hr == S_OK || hr == kVideoFrameNone) << "frame " << f << " hr " << std::hex << hr;
  }
  return digests;
}

class RenderThreads : public ::testing::TestWithParam<uint32_t> {};

TEST_P(RenderThreads, GiveThePixelsOfOneThreadBitForBit) {
  REQUIRE_FRAME_FIXTURES();
  const uint32_t seed = GetParam();
  frametest::ManagerScope manager;
  EngineProject project(manager.get());
  BuildSeeded(project, seed);
  constexpr int64_t kFrames = 12;
  const std::vector<uint64_t> one = RenderAhead(project.get(), 1, kFrames, 1);
  for (int threads : {0, 2, 4, 16}) {
    const std::vector<uint64_t> many = RenderAhead(project.get(), threads, kFrames, threads + 2);
    for (int64_t f = 0; f < kFrames; ++f)
      EXPECT_EQ(many[f], one[f]) << "seed " << seed << ", " << threads << " threads, frame " << f;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RenderThreads, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

// Two states of the project that differ in three places at once (the front
// track's opacity and fade, and where its event starts); a frame mixing them
// would match neither.
void SetState(QZPROJECT* project, QZTRACK* front, QZEVENT* event, int state) {
  Project_Lock(project, QZLOCK_MODIFY);
  EngineProject::StoreTrackValue(front, kParamCompositeLevel, state ? 1.0f : 0.5f);
  EngineProject::SetTrackFade(front, state ? 0.0f : 0.5f, kGreen);
  event->start = state ? 3 * kSecond / 25 : 0;
  Track_RebuildPlaybackSegments(front, FALSE, FALSE);
  Project_Unlock(project, QZLOCK_MODIFY);
}

TEST(FrameEntry, FramesRenderedAheadOfEditsAreNeverTorn) {
  REQUIRE_FRAME_FIXTURES();
  frametest::ManagerScope manager;
  EngineProject p(manager.get());
  p.SetOutput({720, 576, kDvAspect, 0});
  QZMEDIA* a = p.AddMedia(L"dvA.avi", 720, 576, kDvAspect, kMediaFrames);
  QZMEDIA* b = p.AddMedia(L"dvB.avi", 720, 576, kDvAspect, kMediaFrames);
  QZTRACK* front = p.AddTrack(0.5f);
  QZTRACK* back = p.AddTrack(1.0f);
  QZEVENT* moving = p.AddEvent(front, b, 0, 2 * kSecond, 0);
  p.AddEvent(back, a, 0, 2 * kSecond, 0);
  p.Finish();
  constexpr int64_t kFrames = 16;
  std::vector<uint64_t> reference[2];
  {
    ServicesScope services(0);
    for (int s = 0; s < 2; ++s) {
      SetState(p.get(), front, moving, s);
      for (int64_t f = 0; f < kFrames; ++f) reference[s].push_back(FrameDigest(p.get(), f));
    }
  }
  for (int64_t f = 0; f < kFrames; ++f) ASSERT_NE(reference[0][f], reference[1][f]) << "frame " << f;
  ServicesScope services(8);
  VideoFrameContextRef context{p.get(), 0};
  int state = 1;
  for (int round = 0; round < 3; ++round) {
    for (int64_t f = 0; f < kFrames; ++f) {
      for (int64_t k = f; k < std::min(kFrames, f + 8); ++k) VideoFrame_QueueRender(&context, k, 0, 1, 0, 0, 0, -1);
      state ^= 1;
      SetState(p.get(), front, moving, state);
      const uint64_t d = FrameDigest(p.get(), f);
      EXPECT_TRUE(d == reference[0][f] || d == reference[1][f]) << "round " << round << " frame " << f << " torn";
      EXPECT_EQ(d, reference[state][f]) << "round " << round << " frame " << f << ": not the state asked for";
    }
  }
}

TEST(FrameEntry, TheSameRequestTwiceIsServedFromTheCache) {
  REQUIRE_FRAME_FIXTURES();
  frametest::ManagerScope manager;
  EngineProject p(manager.get());
  p.SetOutput({720, 576, kDvAspect, 1});
  QZMEDIA* a = p.AddMedia(L"dvA.avi", 720, 576, kDvAspect, kMediaFrames);
  QZTRACK* track = p.AddTrack(0.5f);
  p.AddEvent(track, a, 0, 2 * kSecond, 0);
  p.Finish();
  g_appPrefs.video.cacheInsertionThreshold = 0;  // every frame is worth keeping
  for (int threads : {0, 1, 4}) {
    ServicesScope services(threads);
    CImageBuffer* first = nullptr;
    ASSERT_EQ(GetFrame(p.get(), 7, &first), S_OK);
    const uint64_t digest = Digest(first);
    ImageBuffer_ReleaseCallback(nullptr, nullptr, nullptr, first);
    CImageBuffer* second = nullptr;
    ASSERT_EQ(GetFrame(p.get(), 7, &second), S_OK);
    EXPECT_EQ(second, first) << threads << " threads: the cached buffer itself";
    EXPECT_EQ(Digest(second), digest);
    ImageBuffer_ReleaseCallback(nullptr, nullptr, nullptr, second);
    CImageBuffer* other = nullptr;
    ASSERT_EQ(GetFrame(p.get(), 8, &other), S_OK);
    EXPECT_NE(Digest(other), digest) << "another frame is not the cached one";
    ImageBuffer_ReleaseCallback(nullptr, nullptr, nullptr, other);
  }
}

// An output effect that inverts the colour of the frame.
class InvertState final : public CVideoPluginCookedInfo {
 public:
  void HashInto(IVideoFxKeyInput* key) const override { key->AddBytes("invert", 6); }
  uint32_t AddToDigest(uint32_t running) const override { return running + 0x1A2B3C; }
  HRESULT ApplyTransition(const VideoFxImage&, const VideoFxImage&, BOOL, const VideoFxImage&, BOOL, IUnknown*, int,
                          int, int, double, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT ApplyFilter(const VideoFxImage& out, const VideoFxImage& in, BOOL, IUnknown*, int, int, int, double, DWORD,
                      DWORD) override {
    const int width = out.header->biWidth, rows = std::abs(out.header->biHeight);
    const int bits = out.header->biBitCount;
    for (int y = 0; y < rows; ++y) {
      BYTE* row = static_cast<BYTE*>(out.pixels) + ptrdiff_t(y) * out.stride;
      if (in.header) std::memcpy(row, static_cast<const BYTE*>(in.pixels) + ptrdiff_t(y) * in.stride, size_t(width) * bits / 8);
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c) {
          if (bits == 128) {
            float* f = reinterpret_cast<float*>(row) + x * 4 + c;
            *f = 1.0f - *f;
          } else {
            row[x * 4 + c] = BYTE(255 - row[x * 4 + c]);
          }
        }
    }
    return S_OK;
  }
  bool OwnsPrivateObject() const override { return true; }
};

class InvertInstance final : public CVideoPluginInstance {
 public:
  CVideoPluginInstance* CreateCopy(HRESULT* hr) const override {
    if (hr) *hr = S_OK;
    return new InvertInstance();
  }
  HRESULT CreateCooked(CVideoPluginCookedInfo** cooked, BOOL, int64_t, int64_t, int64_t, double) override {
    *cooked = new InvertState();
    return S_OK;
  }
  BOOL IsThreadSafe() const override { return TRUE; }
};

// The video bus's bypass (the active context's flag, as its header's button
// sets it) leaves the output effects and the output's fade to colour out of
// the frame: the bypassed frame is the frame of the same project without
// them, and switching the bypass off brings both back (no frame of the other
// state is served from the cache).
TEST(FrameEntry, TheVideoBusBypassLeavesTheOutputEffectsAndFadeOut) {
  REQUIRE_FRAME_FIXTURES();
  frametest::ManagerScope manager;
  EngineProject p(manager.get());
  p.SetOutput({720, 576, kDvAspect, 0});
  QZMEDIA* a = p.AddMedia(L"dvA.avi", 720, 576, kDvAspect, kMediaFrames);
  QZTRACK* track = p.AddTrack(1.0f);
  p.AddEvent(track, a, 0, 2 * kSecond, 0);
  p.Finish();
  g_appPrefs.video.cacheInsertionThreshold = 0;  // every frame is worth keeping
  ServicesScope services(0);
  const uint64_t plain = FrameDigest(p.get(), 5);
  ASSERT_NE(plain, 0u);
  p.SetOutputFade(0.6f, kGreen);
  const uint64_t faded = FrameDigest(p.get(), 5);
  EXPECT_NE(faded, plain) << "the output fades to green";
  auto* chain = new CVideoEffectChain();
  chain->InsertInstance(new InvertInstance());
  ASSERT_EQ(p.get()->videoOutputFx, nullptr);
  p.get()->videoOutputFx = chain;
  const uint64_t processed = FrameDigest(p.get(), 5);
  EXPECT_NE(processed, faded) << "the output effect inverts the frame";
  const int context = Project_GetActiveVideoContext(p.get(), FALSE);
  ASSERT_EQ(Project_SetVideoBusBypassed(p.get(), context, TRUE), S_OK);
  EXPECT_EQ(FrameDigest(p.get(), 5), plain) << "bypassed: the frame without the effect and the fade";
  ASSERT_EQ(Project_SetVideoBusBypassed(p.get(), context, FALSE), S_OK);
  EXPECT_EQ(FrameDigest(p.get(), 5), processed) << "the effect and the fade are back";
}

// The timeline's announced preview size gives the frame cache its budget, so a
// second pass over frames already rendered finds every one of them cached.
TEST(FrameEntry, TheAnnouncedPreviewSizeKeepsAPassOfFramesCached) {
  REQUIRE_FRAME_FIXTURES();
  struct EngineForModel {
    EngineForModel() { ModelServices_SetVideoEngine(VideoEngine_ModelService()); }
    ~EngineForModel() { ModelServices_SetVideoEngine(nullptr); }
  } engineForModel;
  frametest::ManagerScope manager;
  EngineProject p(manager.get());
  p.SetOutput({720, 576, kDvAspect, 1});  // announces the preview size before the services run
  QZMEDIA* a = p.AddMedia(L"dvA.avi", 720, 576, kDvAspect, kMediaFrames);
  QZTRACK* track = p.AddTrack(0.5f);
  p.AddEvent(track, a, 0, 2 * kSecond, 0);
  p.Finish();
  g_appPrefs.video.cacheInsertionThreshold = 0;
  ServicesScope services(0);
  CImageBufferPool* pool = GetVideoServices()->GetImageBufferPool();
  EXPECT_EQ(pool->CountReservedClasses(), 0);
  VideoServices_ReservePreviewBuffers();
  ASSERT_EQ(pool->CountReservedClasses(), 1) << "the announced size is reserved once the services run";
  // The reservation's budget of unused buffers keeps its views mapped; taking it back
  // leaves the release list's own allowance.
  const int32_t reservedViews = pool->SetMappedViewLimit(0);
  const int64_t budget = VideoServices_GetPreviewState().memoryBudget;
  ASSERT_GT(budget, 0);
  EXPECT_EQ(reservedViews, budget + kReleaseListDefaultLimit);
  pool->SetMappedViewLimit(reservedViews);
  EXPECT_EQ(QzKeptPictures_Limit(), budget * 3 / 4) << "the decoders' kept pictures may take three quarters";
  constexpr int kPass = 12;  // 12 frames of 720x576x4 fit the default 64 MiB budget
  std::vector<CImageBuffer*> first;
  for (int f = 0; f < kPass; ++f) {
    CImageBuffer* buffer = nullptr;
    ASSERT_EQ(GetFrame(p.get(), f, &buffer), S_OK);
    first.push_back(buffer);
    ImageBuffer_ReleaseCallback(nullptr, nullptr, nullptr, buffer);
  }
  for (int f = 0; f < kPass; ++f) {
    CImageBuffer* buffer = nullptr;
    ASSERT_EQ(GetFrame(p.get(), f, &buffer), S_OK);
    EXPECT_EQ(buffer, first[f]) << "frame " << f << " was not kept";
    ImageBuffer_ReleaseCallback(nullptr, nullptr, nullptr, buffer);
  }
}

TEST(FrameEntry, PastTheEndAndWithoutVideoTheFrameIsEmpty) {
  REQUIRE_FRAME_FIXTURES();
  frametest::ManagerScope manager;
  ServicesScope services(2);
  EngineProject empty(manager.get());
  empty.SetOutput({720, 576, kDvAspect, 0});
  CImageBuffer* buffer = nullptr;
  float failure[4] = {9, 9, 9, 9};
  EXPECT_EQ(GetFrame(empty.get(), 0, &buffer, failure), kVideoFrameNone) << "no video tracks";
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(failure[3], 0.0f) << "no failure colour for no frame";

  EngineProject p(manager.get());
  p.SetOutput({720, 576, kDvAspect, 1});
  QZMEDIA* a = p.AddMedia(L"dvA.avi", 720, 576, kDvAspect, kMediaFrames);
  p.AddTrack(1.0f);  // a track without events
  QZTRACK* track = p.AddTrack(1.0f);
  p.AddEvent(track, a, 0, kSecond, 0);
  p.Finish();
  for (int64_t frame : {25, 26, 40, 1000}) {
    EXPECT_EQ(GetFrame(p.get(), frame, &buffer), kVideoFrameNone) << "frame " << frame;
    EXPECT_EQ(buffer, nullptr);
  }
  ASSERT_EQ(GetFrame(p.get(), 24, &buffer), S_OK) << "the last frame of the event";
  ImageBuffer_ReleaseCallback(nullptr, nullptr, nullptr, buffer);
  VideoFrameContextRef context{p.get(), 0};
  EXPECT_EQ(VideoFrame_NeedsRender(&context, 30, 0, 0, 0, -1), 0) << "nothing to render past the end";
  EXPECT_EQ(VideoFrame_NeedsRender(&context, 30, 1, 0, 0, -1), 1) << "busy";
}

// Frame memory that fails its n-th mapping (counted from the scope's start).
struct FailingMemory {
  static std::atomic<long>& Calls() {
    static std::atomic<long> calls{0};
    return calls;
  }
  static std::atomic<long>& FailAt() {
    static std::atomic<long> at{-1};
    return at;
  }
  static HANDLE CreateMapping(uint64_t bytes) {
    if (++Calls() == FailAt()) return nullptr;
    return FrameMemory_SystemOps().createMapping(bytes);
  }
  static void* Allocate(uint64_t bytes) {
    if (++Calls() == FailAt()) return nullptr;
    return FrameMemory_SystemOps().allocate(bytes);
  }
  explicit FailingMemory(long failAt) {
    Calls() = 0;
    FailAt() = failAt;
    ops_ = FrameMemory_SystemOps();
    ops_.createMapping = &CreateMapping;
    ops_.allocate = &Allocate;
    previous_ = FrameMemory_SetOps(&ops_);
  }
  ~FailingMemory() { FrameMemory_SetOps(previous_); }
  FrameMemoryOps ops_{};
  const FrameMemoryOps* previous_ = nullptr;
};

// The buffers of a frame in a fixed order: media read by the render, not by reader threads.
void NoPrefetch() { GetVideoServices()->GetReaderService()->Configure(0, 1); }

TEST(FrameEntry, MemoryRunningOutAtAnyBufferMakesTheFrameOutOfMemory) {
  REQUIRE_FRAME_FIXTURES();
  frametest::ManagerScope manager;
  EngineProject p(manager.get());
  p.SetOutput({720, 576, kDvAspect, 1});
  QZMEDIA* a = p.AddMedia(L"dvA.avi", 720, 576, kDvAspect, kMediaFrames);
  QZMEDIA* b = p.AddMedia(L"dvB.avi", 720, 576, kDvAspect, kMediaFrames);
  QZTRACK* front = p.AddTrack(0.5f);
  QZTRACK* back = p.AddTrack(1.0f);
  p.AddEvent(front, b, 0, 2 * kSecond, 0);
  p.AddEvent(back, a, 0, 2 * kSecond, 0);
  EngineProject::SetTrackFade(front, 0.3f, kGreen);
  p.Finish();
  long buffers = 0;
  uint64_t good = 0;
  {
    FailingMemory counting(-1);
    ServicesScope services(0);
    NoPrefetch();
    good = FrameDigest(p.get(), 5);
    buffers = FailingMemory::Calls();
  }
  ASSERT_GE(buffers, 3) << "the frame takes several buffers";
  for (long k = 1; k <= buffers; ++k) {
    FailingMemory failing(k);
    ServicesScope services(k % 2 ? 0 : 2);
    NoPrefetch();
    CImageBuffer* buffer = nullptr;
    float failure[4] = {};
    EXPECT_EQ(GetFrame(p.get(), 5, &buffer, failure), E_OUTOFMEMORY) << "buffer " << k << " of " << buffers;
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(failure[3], 1.0f) << "the failure colour";
    if (buffer) ImageBuffer_ReleaseCallback(nullptr, nullptr, nullptr, buffer);
    HRESULT again = S_OK;
    EXPECT_EQ(FrameDigest(p.get(), 5, &again), good) << "after the failure at buffer " << k << " hr " << std::hex << again;
  }
}

}  // namespace
