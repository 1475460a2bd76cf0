// The renderer's 3-D track cache: the scenes of 3-D parents kept from frame
// to frame, bounded by the track-cache size. A parent deleted between frames
// has its scene let go by the next frame of its project; more parents than
// the bound keep only the bound's worth; a scene of another project that no
// frame asks for goes after the idle frames; new settings empty it; and every
// frame comes out byte for byte as the renderer without a cache (the scene
// made every frame) makes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kernel/dib/qzpixeltype.h"
#include "kernel/maths/qzeditbox.h"
#include "video/buffers/imagebuffer.h"
#include "video/buffers/imagebufferpool.h"
#include "video/compositing/framekeys.h"
#include "video/compositing/renderer.h"
#include "video/compositing/rendererrecords.h"
#include "video/compositing/subframecomposite.h"
#include "video/layers/compositingnode.h"
#include "video/layers/subframelist.h"
#include "video/layers/trackframe.h"
#include "video/scene3d/scene3dstore.h"
#include "video/scene3d/subframe3d.h"

namespace {

constexpr int kCacheW = 48;
constexpr int kCacheH = 27;
constexpr int32_t kMode3D = 12;
constexpr int32_t kFirstChildTrack = 100;
constexpr double kTurnPerFrame = 0.02;

// The frame scene's side of the records as far as the renderer needs it.
class CacheKeysBuilder final : public ISubFrameBuilder {
 public:
  HRESULT BuildInstant(SubFrameRecord*, QZPROJECT*, const QZVIDEOCONTEXTSETTINGS*, const SubFrameInstant&,
                       FrameAccumulator*, int32_t, int32_t, const FrameSourceSelector*) override {
    return E_NOTIMPL;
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
    *key = SubFrame_GetKey(record);
    return *key ? S_OK : E_OUTOFMEMORY;
  }
  void Release(SubFrameRecord* record) override { SubFrame_Release(record); }
  int DescribeLayer(const SubFrameRecord*, PassThroughLayer*) override { return 0; }
  BOOL HasPrerenderedSegment(QZPROJECT*, int64_t) override { return FALSE; }
  IQzReadVideoStream* GetClipboardStream() override { return nullptr; }
};

// A 3-D parent (track `parent`) with one child: a small turned box of a
// colour of its own, placed across the frame by the parent's track number.
void AddParent(CompositingNode* root, int32_t parent, int frame) {
  CompositingNode node;
  ASSERT_EQ(CompositingNode_Init(&node, parent, kNodeParent3D), S_OK);
  node.record = TrackFrame_Create();
  node.record->own.level = 1.0f;
  node.record->own.mode = 4;
  node.record->own.destination = RECT{0, 0, kCacheW << 14, kCacheH << 14};
  node.record->flags |= kTrackRecordHasChildren;
  CompositingNode child;
  ASSERT_EQ(CompositingNode_Init(&child, kFirstChildTrack + parent, 0), S_OK);
  TrackFrameRecord* r = TrackFrame_Create();
  child.record = r;
  r->fadeAmount = 1.0f;
  r->fadeColour[0] = 0.1f * static_cast<float>(parent % 8);
  r->fadeColour[1] = 0.9f - 0.1f * static_cast<float>(parent % 8);
  r->fadeColour[2] = 0.5f;
  r->fadeColour[3] = 1.0f;
  r->own.level = 1.0f;
  r->own.mode = kMode3D;
  r->own.destination = RECT{0, 0, kCacheW << 14, kCacheH << 14};
  tBOUNDINGEDITBOX box;
  box.SetToDefault();
  box.size.x = 0.2 * kCacheW / kCacheH, box.size.y = 0.2;
  box.position.x = -0.8 + 0.3 * (parent % 6);
  box.rotation.z = 0.3 + kTurnPerFrame * frame;
  std::memcpy(r->own.motionBox, &box, sizeof(box));
  ASSERT_EQ(CompositingNode_AddChild(node.children, -1, &child), S_OK);
  ASSERT_EQ(CompositingNode_AddChild(root->children, -1, &node), S_OK);
}

void Build(SubFrameRecord* record, const std::vector<int32_t>& parents, int frame) {
  *record = SubFrameRecord{};
  record->width = kCacheW;
  record->height = kCacheH;
  record->pixelType = QZPIXEL_BGRA32;
  record->quality = 4;
  record->frameNumber = frame;
  record->root = static_cast<CompositingNode*>(std::calloc(1, sizeof(CompositingNode)));
  ASSERT_EQ(CompositingNode_Init(record->root, -1, 0), S_OK);
  record->root->record = TrackFrame_Create();
  record->root->record->flags = kTrackRecordRoot;
  for (int32_t parent : parents) ASSERT_NO_FATAL_FAILURE(AddParent(record->root, parent, frame));
}

// A renderer of the engine's compositor over the records, with a 3-D track cache of `size` scenes.
class CacheRenderer {
 public:
  CacheRenderer(CImageBufferPool* pool, int32_t size) : pool_(pool) {
    ops_ = RendererOps_ForSubFrameRecords(SubFrame_RenderForRenderer, nullptr, nullptr);
    renderer_ = new CRenderer(pool, nullptr, &ops_, size);
    RendererSettings settings{};
    settings.pixelType = QZPIXEL_BGRA32;
    settings.width = kCacheW;
    settings.height = kCacheH;
    settings.scaleX = settings.scaleY = 1;
    settings.quality = 2;
    settings.extension.frameRate = 25.0;
    renderer_->SetSettings(settings);
  }
  ~CacheRenderer() { delete renderer_; }
  Scene3DStore* Store() const { return renderer_->GetScene3DStore(); }
  // The settings the renderer was made with, at another quality.
  void SetQuality(int32_t quality) {
    RendererSettings settings = renderer_->GetSettings();
    settings.quality = quality;
    EXPECT_EQ(renderer_->SetSettings(settings), S_OK);
  }

  // The frame's bytes for project `project` with these parents.
  std::vector<uint8_t> Render(const std::vector<int32_t>& parents, int frame, QZPROJECT* project) {
    std::vector<uint8_t> bytes;
    SubFrameRecord record;
    Build(&record, parents, frame);
    tQZLIST* list = renderer_->GetSubFrameList(0);
    EXPECT_EQ(QzList_InsertList(list, 0, &record, 1), S_OK);
    VideoFrameContextRef context{project, 0};
    VideoFrameRequest request{};
    request.viewCount = 1;
    request.context = &context;
    request.frameNumber = frame;
    CImageBuffer* out = nullptr;
    EXPECT_EQ(renderer_->RenderFrame(&out, request, 0), S_OK);
    if (out) {
      const BYTE* p = out->GetData(0);
      for (int y = 0; y < kCacheH; ++y) {
        const BYTE* row = p + static_cast<ptrdiff_t>(y) * out->GetStride(0);
        bytes.insert(bytes.end(), row, row + 4 * kCacheW);
      }
      pool_->Release(out);
    }
    renderer_->ClearSubFrameList(0, 0);
    return bytes;
  }

 private:
  CImageBufferPool* pool_;
  RendererSubFrameOps ops_{};
  CRenderer* renderer_ = nullptr;
};

class Scene3DTrackCache : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = SubFrameBuilder_Install(&builder_);
    pool_ = CImageBufferPool::Create();
  }
  void TearDown() override {
    ImageBufferPoolStats stats;
    pool_->GetStatistics(&stats);
    EXPECT_EQ(stats.uses, 0);
    delete pool_;
    SubFrameBuilder_Install(previous_);
  }
  CacheKeysBuilder builder_;
  ISubFrameBuilder* previous_ = nullptr;
  CImageBufferPool* pool_ = nullptr;
  int projectA_ = 0, projectB_ = 0;  // two projects' identities
  QZPROJECT* A() { return reinterpret_cast<QZPROJECT*>(&projectA_); }
  QZPROJECT* B() { return reinterpret_cast<QZPROJECT*>(&projectB_); }
};

TEST_F(Scene3DTrackCache, ADeletedParentsSceneIsLetGoByTheNextFrameAndTheFramesEqualTheSceneMadeEveryFrame) {
  CacheRenderer kept(pool_, 4), fresh(pool_, 0);
  struct Step {
    std::vector<int32_t> parents;
    int frames;
  };
  // Three parents; parent 2 deleted; then parent 1 as well.
  const Step steps[] = {{{1, 2, 3}, 4}, {{1, 3}, 4}, {{3}, 3}};
  int frame = 0;
  for (const Step& step : steps) {
    for (int i = 0; i < step.frames; ++i, ++frame) {
      SCOPED_TRACE(testing::Message() << "frame " << frame << ", " << step.parents.size() << " parents");
      const int64_t made = Scene3DStore_Made(kept.Store());
      const std::vector<uint8_t> bytes = kept.Render(step.parents, frame, A());
      ASSERT_EQ(bytes.size(), static_cast<size_t>(4 * kCacheW * kCacheH));
      ASSERT_TRUE(std::any_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0; })) << "an empty frame";
      EXPECT_TRUE(bytes == fresh.Render(step.parents, frame, A()));
      // Only the first frame makes the scenes; the parents left keep theirs.
      EXPECT_EQ(Scene3DStore_Made(kept.Store()) - made, frame == 0 ? 3 : 0);
      EXPECT_EQ(Scene3DStore_Count(kept.Store()), static_cast<int32_t>(step.parents.size()));
      for (int32_t parent : {1, 2, 3}) {
        const bool asked = std::find(step.parents.begin(), step.parents.end(), parent) != step.parents.end();
        EXPECT_EQ(Scene3DStore_Holds(kept.Store(), SubFrame3D_ParentKey(parent)), asked) << "parent " << parent;
      }
      EXPECT_EQ(Scene3DStore_Count(fresh.Store()), 0) << "the renderer without a cache keeps nothing";
    }
  }
  // A frame of another project lets go of nothing of the first's.
  kept.Render({5}, 0, B());
  EXPECT_TRUE(Scene3DStore_Holds(kept.Store(), SubFrame3D_ParentKey(3)));
  EXPECT_TRUE(Scene3DStore_Holds(kept.Store(), SubFrame3D_ParentKey(5)));
}

TEST_F(Scene3DTrackCache, MoreParentsThanTheBoundKeepTheBoundsWorthAndStillRenderAlike) {
  CacheRenderer kept(pool_, 2), fresh(pool_, 0);
  const std::vector<int32_t> parents = {1, 2, 3, 4, 5};
  for (int frame = 0; frame < 4; ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    const std::vector<uint8_t> bytes = kept.Render(parents, frame, A());
    ASSERT_EQ(bytes.size(), static_cast<size_t>(4 * kCacheW * kCacheH));
    EXPECT_TRUE(bytes == fresh.Render(parents, frame, A()));
    EXPECT_EQ(Scene3DStore_Count(kept.Store()), 2);
  }
}

// A renderer the video services hand to a caller of other settings (the
// preview at another quality or size, a render) lets go of the scenes kept
// for the old ones at once, and keeps its bound for the new ones.
TEST_F(Scene3DTrackCache, NewSettingsLetGoOfTheKeptScenesAndTheSameSettingsKeepThem) {
  CacheRenderer kept(pool_, 3), fresh(pool_, 0);
  const std::vector<int32_t> parents = {1, 2};
  kept.Render(parents, 0, A());
  ASSERT_EQ(Scene3DStore_Count(kept.Store()), 2);
  kept.SetQuality(2);  // the bytes it has
  EXPECT_EQ(Scene3DStore_Count(kept.Store()), 2);
  kept.SetQuality(4);
  ASSERT_NE(kept.Store(), nullptr);
  EXPECT_EQ(Scene3DStore_Count(kept.Store()), 0);
  fresh.SetQuality(4);
  const int64_t made = Scene3DStore_Made(kept.Store());
  EXPECT_TRUE(kept.Render({1, 2, 3, 4}, 1, A()) == fresh.Render({1, 2, 3, 4}, 1, A()));
  EXPECT_EQ(Scene3DStore_Made(kept.Store()) - made, 4);
  EXPECT_EQ(Scene3DStore_Count(kept.Store()), 3) << "the new cache has the renderer's size";
}

// The store itself: what is let go when, by use and by frames.
TEST(Scene3DTrackCacheStore, TheLeastRecentlyUsedGoesFirstAndAnotherProjectsIdleSceneGoesAfterTheIdleFrames) {
  Scene3DStore* store = Scene3DStore_Create(2);
  ASSERT_NE(store, nullptr);
  const Scene3DDeps deps{};
  auto use = [&](int64_t key) {
    IUnknown* scene = nullptr;
    ASSERT_EQ(Scene3DStore_Take(store, key, deps, &scene), S_OK);
    Scene3DStore_Put(store, key, scene);
    scene->Release();
  };
  use(1);
  use(2);
  use(1);  // 1 used after 2
  use(3);  // beyond the bound: 2 goes
  EXPECT_TRUE(Scene3DStore_Holds(store, 1));
  EXPECT_FALSE(Scene3DStore_Holds(store, 2));
  EXPECT_TRUE(Scene3DStore_Holds(store, 3));
  EXPECT_EQ(Scene3DStore_Made(store), 3);

  // Scene 1 is project A's; project B's frames ask only for 3.
  int a = 0, b = 0;
  Scene3DStore_BeginFrame(store, &a);
  use(1);
  Scene3DStore_EndFrame(store);
  for (int64_t frame = 1; frame <= kScene3DIdleFrames; ++frame) {
    Scene3DStore_BeginFrame(store, &b);
    use(3);
    Scene3DStore_EndFrame(store);
    ASSERT_EQ(Scene3DStore_Holds(store, 1), frame < kScene3DIdleFrames) << "after " << frame << " frames of B";
  }
  EXPECT_TRUE(Scene3DStore_Holds(store, 3));
  Scene3DStore_Destroy(store);

  // A store of no scenes keeps none.
  store = Scene3DStore_Create(0);
  use(1);
  EXPECT_EQ(Scene3DStore_Count(store), 0);
  Scene3DStore_Destroy(store);
}

}  // namespace
