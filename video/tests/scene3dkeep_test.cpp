// A 3-D parent's scene kept by the renderer from frame to frame against the
// scene made anew every frame: 30 frames of a parent in 3-D whose two
// children are shrunk, turned boxes, one of them moved by a motion keyframe
// halfway through, come out byte for byte the same either way; the kept
// scene is made once and refiled only when the layers move, and made anew
// when the tracks it holds change.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kernel/dib/qzpixeltype.h"
#include "kernel/maths/qzeditbox.h"
#include "video/buffers/imagebuffer.h"
#include "video/buffers/imagebufferpool.h"
#include "video/compositing/framekeys.h"
#include "video/compositing/subframecomposite.h"
#include "video/layers/compositingnode.h"
#include "video/layers/trackframe.h"
#include "video/scene3d/scene3d.h"
#include "video/scene3d/scene3dstore.h"
#include "video/scene3d/shadersupport.h"

namespace {

constexpr int kKeepW = 64;
constexpr int kKeepH = 36;
constexpr int kKeepFrames = 30;
constexpr int kKeyframeAt = 15;  // where the second child's motion keyframe moves it
constexpr int32_t kMode3D = 12;
constexpr int32_t kKeepScenes = 8;  // the default 3-D track-cache size

struct KeepChild {
  float colour[4];  // B, G, R, A
  double turn;      // about z at frame 0, radians; each frame adds kTurnPerFrame
  double x;         // the box's centre before the keyframe
  double xAfter;    // and from the keyframe on
};
constexpr double kTurnPerFrame = 0.01;
constexpr KeepChild kChildren[] = {{{0.8f, 0.2f, 0.1f, 1.0f}, 0.3, -0.4, -0.4},
                                   {{0.1f, 0.7f, 0.5f, 0.8f}, -0.5, 0.5, 0.1}};

void AddChild(CompositingNode* parent, int32_t id, const KeepChild& k, int frame, bool turning) {
  CompositingNode node;
  ASSERT_EQ(CompositingNode_Init(&node, id, 0), S_OK);
  TrackFrameRecord* r = TrackFrame_Create();
  node.record = r;
  r->fadeAmount = 1.0f;
  for (int i = 0; i < 3; ++i) r->fadeColour[i] = k.colour[i] * k.colour[3];
  r->fadeColour[3] = k.colour[3];
  r->own.level = 1.0f;
  r->own.mode = kMode3D;
  r->own.destination = RECT{0, 0, kKeepW << 14, kKeepH << 14};
  tBOUNDINGEDITBOX box;
  box.SetToDefault();
  box.size.x = 0.25 * kKeepW / kKeepH, box.size.y = 0.25;  // a quarter of the frame
  box.position.x = frame < kKeyframeAt ? k.x : k.xAfter;
  box.rotation.z = k.turn + (turning ? kTurnPerFrame * frame : 0.0);
  box.rotation.y = 0.2;
  std::memcpy(r->own.motionBox, &box, sizeof(box));
  ASSERT_EQ(CompositingNode_AddChild(parent->children, -1, &node), S_OK);
}

// The frame's record as the frame scene builds it: a 3-D parent (track 1) of `children` tracks.
void Build(SubFrameRecord* record, int frame, int children, bool turning) {
  *record = SubFrameRecord{};
  record->width = kKeepW;
  record->height = kKeepH;
  record->pixelType = QZPIXEL_BGRA32;
  record->quality = 4;
  record->root = static_cast<CompositingNode*>(std::calloc(1, sizeof(CompositingNode)));
  ASSERT_EQ(CompositingNode_Init(record->root, -1, 0), S_OK);
  record->root->record = TrackFrame_Create();
  record->root->record->flags = kTrackRecordRoot;
  CompositingNode parent;
  ASSERT_EQ(CompositingNode_Init(&parent, 1, kNodeParent3D), S_OK);
  parent.record = TrackFrame_Create();
  parent.record->own.level = 1.0f;
  parent.record->own.mode = 4;
  parent.record->own.destination = RECT{0, 0, kKeepW << 14, kKeepH << 14};
  parent.record->flags |= kTrackRecordHasChildren;
  for (int i = 0; i < children; ++i) AddChild(&parent, 10 + i, kChildren[i], frame, turning);
  ASSERT_EQ(CompositingNode_AddChild(record->root->children, -1, &parent), S_OK);
}

struct Rendered {
  std::vector<uint8_t> bytes;
  bool held = false;  // the parent's record held its scene
};

Rendered Render(CImageBufferPool* pool, int frame, int children, bool turning, const SubFrameScenes& scenes) {
  Rendered result;
  auto* context = static_cast<FrameRenderContext*>(std::calloc(1, sizeof(FrameRenderContext)));
  context->pool = pool;
  context->pixelType = QZPIXEL_BGRA32;
  SubFrameRecord record;
  Build(&record, frame, children, turning);
  CImageBuffer* out = nullptr;
  EXPECT_EQ(SubFrame_Composite2D(&record, context, nullptr, EffectPassValues{1, 0, 1, 0}, &out, 1.0, scenes), S_OK);
  if (out) {
    const BYTE* p = out->GetData(0);
    for (int y = 0; y < kKeepH; ++y) {
      const BYTE* row = p + static_cast<ptrdiff_t>(y) * out->GetStride(0);
      result.bytes.insert(result.bytes.end(), row, row + 4 * kKeepW);
    }
    pool->Release(out);
  }
  CompositingNode* parent = CompositingNode_Child(record.root, 0);
  result.held = parent && parent->record && parent->record->sceneGraph;
  SubFrame_Release(&record);
  std::free(context);
  return result;
}

TEST(Scene3DKept, ThirtyFramesWithAKeyframeMidwayEqualTheSceneMadeEveryFrame) {
  CImageBufferPool* pool = CImageBufferPool::Create();
  Scene3DStore* store = Scene3DStore_Create(kKeepScenes);
  IUnknown* support = nullptr;
  ASSERT_EQ(ShaderSupport_Create(&support), S_OK);
  for (bool turning : {false, true}) {
    SCOPED_TRACE(turning ? "turning every frame" : "still between keyframes");
    const int64_t madeBefore = Scene3DStore_Made(store);
    for (int frame = 0; frame < kKeepFrames; ++frame) {
      SCOPED_TRACE(testing::Message() << "frame " << frame);
      const Rendered kept = Render(pool, frame, 2, turning, SubFrameScenes{store, support});
      const Rendered fresh = Render(pool, frame, 2, turning, SubFrameScenes{nullptr, support});
      ASSERT_EQ(kept.bytes.size(), static_cast<size_t>(4 * kKeepW * kKeepH));
      EXPECT_TRUE(kept.bytes == fresh.bytes);
      EXPECT_TRUE(kept.held);
      EXPECT_FALSE(fresh.held);
    }
    // One scene for the 30 frames of the same two tracks.
    EXPECT_EQ(Scene3DStore_Made(store) - madeBefore, turning ? 0 : 1);
  }
  // The frames before and after the keyframe differ: the kept scene was refiled.
  EXPECT_FALSE(Render(pool, kKeyframeAt - 1, 2, false, SubFrameScenes{store, support}).bytes ==
               Render(pool, kKeyframeAt, 2, false, SubFrameScenes{store, support}).bytes);
  // A track leaving the parent makes the scene anew, and so does its coming back.
  const int64_t made = Scene3DStore_Made(store);
  const Rendered one = Render(pool, 0, 1, false, SubFrameScenes{store, support});
  EXPECT_TRUE(one.bytes == Render(pool, 0, 1, false, SubFrameScenes{nullptr, support}).bytes);
  Render(pool, 0, 2, false, SubFrameScenes{store, support});
  EXPECT_EQ(Scene3DStore_Made(store) - made, 2);
  Scene3DStore_Destroy(store);
  support->Release();
  ImageBufferPoolStats stats;
  pool->GetStatistics(&stats);
  EXPECT_EQ(stats.uses, 0);
  delete pool;
}

}  // namespace
