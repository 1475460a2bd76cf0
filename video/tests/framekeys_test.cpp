// Sub-frame keys over a table of edits of a two-track sub-frame: every edit
// that changes the picture changes the key, edits that do not (the skip flag,
// the owning renderer, a recomputed key) keep it.
#include "video/compositing/framekeys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "video/sha1hash.h"

namespace {

// Builds a layer with a single reader asking for one media frame. Destinations are fixed point
// with 14 fraction bits, so 64 << 14 is 64 pixels. The caller takes over the returned record.
EventLayerRecord* Layer(int64_t frame, float opacity) {
  EventLayerRecord* layer = EventLayer_Create();
  layer->readers[0].streamValue = 3;
  layer->readers[0].count = 1;
  layer->readers[0].requests[0].params.frameIndex = frame;
  layer->destination = RECT{0, 0, 64 << 14, 36 << 14};
  layer->opacity = layer->transitionOpacity = opacity;
  return layer;
}

// The node is a local, yet the tests read the child after this function has ended, so the list
// must hold its own copy of it; the record pointer travels with that copy.
void AddTrack(CompositingNode* parent, int32_t id, int64_t frame, float opacity) {
  CompositingNode node;
  ASSERT_EQ(CompositingNode_Init(&node, id, 0), S_OK);
  node.record = TrackFrame_Create();
  node.record->sourceCount = 1;
  node.record->sources[0] = Layer(frame, opacity);
  node.record->own.level = 1.0f;
  node.record->own.destination = RECT{0, 0, 64 << 14, 36 << 14};
  ASSERT_EQ(CompositingNode_AddChild(parent->children, -1, &node), S_OK);
}

// Two tracks over each other at frame 100 of a 64 x 36 output.
void Build(SubFrameRecord* record) {
  *record = SubFrameRecord{};
  // Builds take no input, so two calls describe the same picture in separate memory. That lets the
  // tests compare an edited record with an untouched one.
  record->width = 64;
  record->height = 36;
  record->pixelType = 28;
  record->frameNumber = 100;
  record->quality = 3;
  record->passKind = 1;
  record->root = static_cast<CompositingNode*>(std::calloc(1, sizeof(CompositingNode)));
  ASSERT_EQ(CompositingNode_Init(record->root, -1, 0), S_OK);
  record->root->record = TrackFrame_Create();
  record->root->record->flags = kTrackRecordRoot;
  // The edits address these tracks by position, not by id: position 0 is track 1, opaque at media
  // frame 100, and position 1 is track 2, at half opacity on frame 250.
  AddTrack(record->root, 1, 100, 1.0f);
  AddTrack(record->root, 2, 250, 0.5f);
}

TrackFrameRecord* Track(SubFrameRecord* r, int i) { return CompositingNode_Child(r->root, i)->record; }

// Copies the digest with an explicit length, since it may contain zero bytes, so that the string
// can be compared after the record is released. Asking also leaves the key stored in the record,
// and later calls reuse it.
std::string DigestOf(SubFrameRecord* record) {
  IHash* key = SubFrame_GetKey(record);
  uint32_t n = 0;
  const BYTE* d = key->GetDigest(&n);
  return std::string(reinterpret_cast<const char*>(d), n);
}

struct FrameEdit {
  const char* name;
  std::function<void(SubFrameRecord*)> apply;
  bool changesPicture;
};

class SubFrameKeyEdits : public ::testing::TestWithParam<FrameEdit> {};

TEST_P(SubFrameKeyEdits, TheKeyChangesExactlyWithThePicture) {
  const FrameEdit& edit = GetParam();
  SubFrameRecord base, edited;
  Build(&base);
  Build(&edited);
  // The edit comes before either key has been asked for, so no invalidation is needed. For edits
  // that keep the picture, equality also shows that the key depends on contents and not on the
  // addresses of the two trees.
  edit.apply(&edited);
  EXPECT_EQ(DigestOf(&base) != DigestOf(&edited), edit.changesPicture) << edit.name;
  SubFrame_Release(&base);
  SubFrame_Release(&edited);
  EXPECT_EQ(base.root, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SubFrameKeyEdits,
    ::testing::Values(
        FrameEdit{"event moved (another media frame)",
                  [](SubFrameRecord* r) { Track(r, 1)->sources[0]->readers[0].requests[0].params.frameIndex = 251; },
                  true},
        FrameEdit{"event opacity", [](SubFrameRecord* r) { Track(r, 0)->sources[0]->opacity = 0.75f; }, true},
        FrameEdit{"track level", [](SubFrameRecord* r) { Track(r, 1)->own.level = 0.5f; }, true},
        FrameEdit{"track compositing mode", [](SubFrameRecord* r) { Track(r, 1)->own.mode = 3; }, true},
        FrameEdit{"track motion offset", [](SubFrameRecord* r) { Track(r, 1)->own.destination.left = 8 << 14; },
                  true},
        FrameEdit{"track fade to colour", [](SubFrameRecord* r) { Track(r, 0)->fadeAmount = 0.3f; }, true},
        FrameEdit{"track muted (node gone)",
                  [](SubFrameRecord* r) {
                    // The node's subtree has to be destroyed while its entry is still in the list;
                    // removing the entry first would lose the pointer to its record.
                    CompositingNode_DestroyTree(CompositingNode_Child(r->root, 1), NodeRecord_Free);
                    QzList_DeleteList(r->root->children, 1, 1, 0);
                  },
                  true},
        FrameEdit{"output fade", [](SubFrameRecord* r) { r->fadeAmount = 0.5f; }, true},
        FrameEdit{"camera", [](SubFrameRecord* r) { r->camera[10] = 1; }, true},
        FrameEdit{"quality", [](SubFrameRecord* r) { r->quality = 2; }, true},
        FrameEdit{"next frame", [](SubFrameRecord* r) { r->frameNumber = 101; }, true},
        FrameEdit{"field pass", [](SubFrameRecord* r) { r->passKind = 2; }, true},
        FrameEdit{"skip flag", [](SubFrameRecord* r) { r->skip = 1; }, false},
        FrameEdit{"owning renderer", [](SubFrameRecord* r) { r->renderer = reinterpret_cast<CRenderer*>(r); }, false},
        FrameEdit{"per-field count", [](SubFrameRecord* r) { r->perFieldCount = 2; }, false},
        FrameEdit{"a node's key computed before", [](SubFrameRecord* r) { NodeRecord_GetKey(Track(r, 0)); }, false}),
    [](const ::testing::TestParamInfo<FrameEdit>& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, so "field pass"
      // becomes "field_pass". Names in the table must stay distinct after this replacement.
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(SubFrameKeys, AKeyIsKeptUntilItIsInvalidated) {
  SubFrameRecord record;
  Build(&record);
  const std::string first = DigestOf(&record);
  // This edit does change the picture, yet the stored key stays as it was: whoever edits a record
  // after its key was computed has to invalidate it. The recomputed key must then pick up a change
  // made deep inside a track's layer.
  Track(&record, 0)->sources[0]->opacity = 0.1f;
  EXPECT_EQ(DigestOf(&record), first) << "a valid key is not recomputed";
  SubFrame_InvalidateKey(&record);
  EXPECT_NE(DigestOf(&record), first);
  SubFrame_Release(&record);
}

TEST(SubFrameKeys, TracksInAnotherOrderGiveAnotherKey) {
  SubFrameRecord a, b;
  Build(&a);
  Build(&b);
  // Moves the second track to the front without touching its contents, so a differing digest can
  // come only from the stacking order.
  QzList_MoveRange(b.root->children, 1, 0, 1);
  EXPECT_EQ(CompositingNode_Child(b.root, 0)->trackId, 2);
  EXPECT_NE(DigestOf(&a), DigestOf(&b));
  SubFrame_Release(&a);
  SubFrame_Release(&b);
}

TEST(CompositingTree, APostOrderWalkVisitsChildrenLastToFirstThenTheParent) {
  CompositingNode root;
  ASSERT_EQ(CompositingNode_Init(&root, -1, 0), S_OK);
  for (int id = 1; id <= 3; ++id) {
    CompositingNode child;
    ASSERT_EQ(CompositingNode_Init(&child, id, 0), S_OK);
    ASSERT_EQ(CompositingNode_AddChild(root.children, -1, &child), S_OK);
  }
  std::string order;
  // The walk numbers nodes from this counter as it visits them. Track 1 is child 0 but is visited
  // third, so its order is 2; the root comes last with 3, and the counter ends at 4.
  int32_t counter = 0;
  CompositingNode_WalkPostOrder(
      &root,
      [](CompositingNode* node, void* context, intptr_t) -> HRESULT {
        *static_cast<std::string*>(context) += std::to_string(node->trackId) + ",";
        return S_OK;
      },
      &order, 0, FALSE, &counter);
  EXPECT_EQ(order, "3,2,1,-1,");
  EXPECT_EQ(counter, 4);
  EXPECT_EQ(CompositingNode_Child(&root, 0)->order, 2);
  CompositingNode_DestroyTree(&root, NodeRecord_Free);
}

}  // namespace
