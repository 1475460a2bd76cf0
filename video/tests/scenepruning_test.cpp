// What the pruning keeps of a compositing tree, over a table of small trees
// of a 64 x 36 output: tracks behind an opaque full-frame track go, hidden
// and empty tracks go, a hidden 2-D track between two 3-D tracks stays.
#include "video/compositing/scenepruning.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "video/compositing/framekeys.h"

namespace {

constexpr int kW = 64;
constexpr int kH = 36;
// Rectangles are fixed point with 14 fraction bits: one pixel is 16384, so the full width of 64 is
// 1048576.
constexpr LONG kOne = 1 << 14;

// The defaults describe a track that hides everything behind it: opaque, full frame, mode 0, one
// event. A table case changes only the fields that should break this.
struct TrackSetup {
  float level = 1.0f;     // track opacity
  int sources = 1;
  float opacity = 1.0f;   // of the event
  int32_t mode = 0;
  bool hidden = false;
  bool quad = false;
  LONG offset = 0;        // pixels the track is moved right
  bool mask = false;
  uint32_t nodeFlags = 0;
};

// Only the presence of a mask on a layer counts here, so it draws nothing and adds nothing to a
// digest. Destroy must stay empty because all masked layers share this one static object.
struct NullMask : IPanCropMask {
  HRESULT Render(const BITMAPINFOHEADER*, void*, int32_t, int64_t) override { return S_OK; }
  void AppendToDigest(void (*)(void*, const void*, size_t), void*) const override {}
  void Destroy() override {}  // one for every layer of the test
} nullMask;

// Appends a track behind those already added. The node is a local, so what lives on is the tree's
// copy with its record pointer, and that record is freed with the tree. The function returns void
// because the ASSERT macros require it.
void ScenePruningAddTrack(CompositingNode* root, int32_t id, const TrackSetup& t) {
  CompositingNode node;
  ASSERT_EQ(CompositingNode_Init(&node, id, t.nodeFlags), S_OK);
  TrackFrameRecord* r = TrackFrame_Create();
  node.record = r;
  r->sourceCount = t.sources;
  if (t.sources) {
    r->sources[0] = EventLayer_Create();
    r->sources[0]->destination = RECT{0, 0, kW * kOne, kH * kOne};
    // Both opacities get the same value, so a half-opaque event is half-opaque by either one.
    r->sources[0]->opacity = r->sources[0]->transitionOpacity = t.opacity;
    if (t.mask) r->sources[0]->mask = &nullMask;
  }
  r->own.level = t.level;
  r->own.mode = t.mode;
  // Left and right move together, so the size stays the same. An offset of 8 gives columns 8 to
  // 72, which leaves columns 0 to 7 of the output open.
  r->own.destination = RECT{t.offset * kOne, 0, (kW + t.offset) * kOne, kH * kOne};
  if (t.quad) r->own.flags |= kMotionQuad;
  if (t.hidden) r->flags |= kTrackRecordHidden;
  ASSERT_EQ(CompositingNode_AddChild(root->children, -1, &node), S_OK);
}

// Ids are given from 1 in list order, so "13" means that the second of three tracks went.
struct PruneCase {
  const char* name;
  std::vector<TrackSetup> tracks;  // front to back
  std::string kept;               // track ids kept, front to back
};

class PruneTable : public ::testing::TestWithParam<PruneCase> {};

// Checks three results that must agree: the children left under the root, the number returned, and
// the root's state flag, which is set only when something was removed.
TEST_P(PruneTable, KeepsExactlyWhatCanBeSeen) {
  const PruneCase& c = GetParam();
  CompositingNode root;
  ASSERT_EQ(CompositingNode_Init(&root, -1, 0), S_OK);
  for (size_t i = 0; i < c.tracks.size(); ++i) ScenePruningAddTrack(&root, static_cast<int32_t>(i + 1), c.tracks[i]);
  const int removed = FrameScene_Prune(&root, kW, kH);
  std::string kept;
  for (int i = 0; i < root.children->count; ++i) kept += std::to_string(CompositingNode_Child(&root, i)->trackId);
  EXPECT_EQ(kept, c.kept) << c.name;
  // Each kept id must be a single digit, since the length of the string is used as the number of
  // tracks kept. A case can therefore have at most 9 tracks.
  EXPECT_EQ(removed, static_cast<int>(c.tracks.size() - kept.size())) << c.name;
  EXPECT_EQ((root.state & kNodeStateChildrenRemoved) != 0, removed > 0) << c.name;
  CompositingNode_DestroyTree(&root, NodeRecord_Free);
}

TrackSetup Opaque() { return TrackSetup{}; }
TrackSetup With(float level, float opacity) {
  TrackSetup t;
  t.level = level;
  t.opacity = opacity;
  return t;
}

// Cases that should keep a track put something in front that fails to cover, so that only the
// property under test decides. In "a hidden track goes" the half-opaque first track hides nothing,
// so track 2 goes for its hidden flag alone and "13" remains. In the last case the same flag does
// not suffice, because removing track 2 would bring the two 3-D tracks together.
INSTANTIATE_TEST_SUITE_P(
    Table, PruneTable,
    ::testing::Values(
        PruneCase{"an opaque top track covers the rest", {Opaque(), Opaque(), Opaque()}, "1"},
        PruneCase{"a half-opaque top track covers nothing", {With(0.5f, 1.0f), Opaque(), Opaque()}, "12"},
        PruneCase{"a half-opaque event covers nothing", {With(1.0f, 0.5f), Opaque()}, "12"},
        PruneCase{"the last track is never tested", {With(0.5f, 1.0f), Opaque()}, "12"},
        PruneCase{"a moved top track covers nothing",
                  {[] { TrackSetup t; t.offset = 8; return t; }(), Opaque()}, "12"},
        PruneCase{"a quad never covers", {[] { TrackSetup t; t.quad = true; return t; }(), Opaque()}, "12"},
        PruneCase{"a masked event never covers", {[] { TrackSetup t; t.mask = true; return t; }(), Opaque()}, "12"},
        PruneCase{"a multiply track does not cover", {[] { TrackSetup t; t.mode = 3; return t; }(), Opaque()}, "12"},
        PruneCase{"an empty transparent track goes",
                  {[] { TrackSetup t; t.level = 0.0f; t.sources = 0; return t; }(), Opaque()}, "2"},
        PruneCase{"an empty track in another mode stays",
                  {[] { TrackSetup t; t.level = 0.0f; t.sources = 0; t.mode = 3; return t; }(), With(0.5f, 1.0f)},
                  "12"},
        PruneCase{"a hidden track goes", {With(0.5f, 1.0f), [] { TrackSetup t; t.hidden = true; return t; }(),
                                          With(0.5f, 1.0f)}, "13"},
        PruneCase{"a hidden 2-D track between 3-D tracks stays",
                  {[] { TrackSetup t; t.nodeFlags = kNodeInside3D; t.mode = 12; return t; }(),
                   [] { TrackSetup t; t.hidden = true; return t; }(),
                   [] { TrackSetup t; t.nodeFlags = kNodeInside3D; t.mode = 12; return t; }()},
                  "123"}),
    [](const ::testing::TestParamInfo<PruneCase>& info) {
      // Test names may hold only letters, digits and underscores, so "a quad never covers" becomes
      // "a_quad_never_covers". Case names must still differ after this.
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

}  // namespace
