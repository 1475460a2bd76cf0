/*
 * Checks how the levels of the video tracks turn into a nesting, and what is derived from it:
 * parent and child flags, solo and mute through the hierarchy, the compositing tree with its
 * scopes and 3-D groups, and the list of compositing modes. Most tests lay out tracks from a list
 * of levels, run one model function on the project and compare tracks or tree with a table. A
 * level written to a track reaches flags and tree when the hierarchy is updated, so tests that
 * read those update it first. Change reports are collected through a fake control surface manager
 * that the fixture installs for the length of a test.
 */
#include "model/core/compositing.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <vector>

#include "controlsurface/controlsurface.h"
#include "kernel/dib/qzoverlay.h"
#include "model/core/projectaccessors.h"
#include "model/tests/fakecontrolsurface.h"
#include "model/tests/model_fixture.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

struct Report {
  uint32_t scope;
  uint32_t mask;
  void* object;
};

class CompositingTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // The manager is installed once the base fixture is up and calls back into this object, so it
    // must be taken out again before the fixture goes.
    ControlSurface_InstallManager(&manager);
  }
  void TearDown() override {
    ControlSurface_InstallManager(nullptr);
    // An overlay registered by one test would otherwise lengthen the mode list that a later test
    // counts.
    QzOverlay_Clear();
    ModelTest::TearDown();
  }

  // Video tracks with the levels; a negative entry below -100 adds an audio track instead.
  std::vector<QZTRACK*> Layout(const std::vector<int>& levels) {
    std::vector<QZTRACK*> tracks;
    for (int level : levels) {
      // Only the exact value kAudio selects an audio track. Another negative entry, such as -1,
      // becomes the level of a video track, which the normalising tests rely on.
      if (level == kAudio) {
        tracks.push_back(AddTrack(QZTRACK_AUDIO));
        continue;
      }
      QZTRACK* track = AddTrack(QZTRACK_VIDEO);
      // The level is written after the track was added, so a tree built by the add does not know
      // it yet. Tests that look at the tree or the flags call Project_UpdateCompositingHierarchy
      // after the layout.
      track->video.compositingLevel = level;
      tracks.push_back(track);
    }
    return tracks;
  }
  // Reads the tracks back in the notation Layout takes, with kAudio at the place of an audio
  // track, so that input and result compare as plain vectors.
  static std::vector<int> Levels(const std::vector<QZTRACK*>& tracks) {
    std::vector<int> levels;
    for (QZTRACK* track : tracks) levels.push_back(track->type == QZTRACK_VIDEO ? track->video.compositingLevel : kAudio);
    return levels;
  }
  int Reports(uint32_t mask, void* object) const {
    int n = 0;
    // The mask must match exactly and not just contain the bit, so a report that combines several
    // changes is not counted here.
    for (const Report& r : reports) n += r.mask == mask && r.object == object && r.scope == 0x10000;
    return n;
  }

  static constexpr int kAudio = -1000;
  std::vector<Report> reports;
  // The callback appends to reports through this pointer. Both are members of the fixture, so the
  // log starts empty in each test.
  FakeControlSurfaceManager manager{[this](const ControlSurfaceChangeEvent& change, void* object) { reports.push_back({change.scope, change.mask, object}); }};
};

// Traced for {2, 2, 3, 7, 1}: the leading run at 2 becomes 0, the 3 goes one deeper to 1, the jump
// to 7 is cut to one step and gives 2, and the last 1 stays 1. Equal neighbours stay siblings, as
// the two fives in {0, 5, 5, 0} show, and audio tracks are passed over without ending a run.
TEST_F(CompositingTest, LevelsNormalise) {
  const int A = kAudio;
  struct Case {
    std::vector<int> in, out;
  } const cases[] = {
      {{2, 2, 3, 7, 1}, {0, 0, 1, 2, 1}},
      {{0, 1, 1, 2, 0}, {0, 1, 1, 2, 0}},
      {{0, 5, 5, 0}, {0, 1, 1, 0}},
      {{1, 3, 1, 0}, {0, 1, 0, 0}},
      {{-1, 2, 2}, {0, 1, 1}},  // a negative first level skips the leading run
      {{0, A, 3, A, 3, 1}, {0, A, 1, A, 1, 1}},
      {{A, A}, {A, A}},
  };
  for (const Case& c : cases) {
    std::vector<QZTRACK*> tracks = Layout(c.in);
    EXPECT_EQ(Project_NormalizeCompositingLevels(project->tracks), S_OK);
    EXPECT_EQ(Levels(tracks), c.out);
    // The next row needs an empty project, so the tracks go and fresh lists are made. The pointers
    // in tracks must not be used after this.
    Project_FreeContents(project);
    ASSERT_EQ(Project_CreateLists(project), S_OK);
  }
  EXPECT_EQ(Project_NormalizeCompositingLevels(nullptr), E_POINTER);
}

// A track is a parent when the next video track lies deeper, and a child when its own normalised
// level is above 0. In {0, 1, 2, 1} the second track is therefore both, while a lone track at
// level 1 moves to 0 and gets neither flag.
TEST_F(CompositingTest, ParentAndChildFlagsFollowTheNesting) {
  const int A = kAudio;
  constexpr uint32_t C = QZVIDEOTRACK_F_CHILD, P = QZVIDEOTRACK_F_PARENT;
  struct Case {
    std::vector<int> levels;
    std::vector<uint32_t> flags;
  } const cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{0, 1, 1, 0}, {P, C, C, 0}},
      {{0, 1, 2, 1}, {P, C | P, C, C}},
      {{0, A, 1, A}, {P, 0, C, 0}},  // audio tracks do not break the nesting
      {{0, 4, 4}, {P, C, C}},        // levels are normalised first
      {{1}, {0}},
  };
  for (const Case& c : cases) {
    std::vector<QZTRACK*> tracks = Layout(c.levels);
    for (QZTRACK* track : tracks)
      if (track->type == QZTRACK_VIDEO) track->video.switches |= 0x1;  // other switches stay
    Project_UpdateCompositingHierarchy(project);
    for (size_t i = 0; i < tracks.size(); ++i) {
      if (tracks[i]->type != QZTRACK_VIDEO) continue;
      EXPECT_EQ(tracks[i]->video.switches, c.flags[i] | 0x1) << "track " << i;
    }
    Project_FreeContents(project);
    // The update built a tree for this row's tracks, so it is dropped with them before the next
    // layout.
    Project_FreeCompositingTree(project);
    ASSERT_EQ(Project_CreateLists(project), S_OK);
  }
}

// Moving the child up to level 0 takes the parent flag from the first track, and that change is
// reported with mask 256. A parent that keeps its child, or an update that finds nothing new, adds
// no report, and the update leaves no modify lock behind.
TEST_F(CompositingTest, LosingTheLastChildReportsOnce) {
  std::vector<QZTRACK*> t = Layout({0, 1, 0});
  EXPECT_EQ(Project_UpdateCompositingHierarchy(project), 0);
  EXPECT_EQ(Reports(256, t[0]), 0);
  t[1]->video.compositingLevel = 0;
  Project_UpdateCompositingHierarchy(project);
  EXPECT_EQ(Reports(256, t[0]), 1);
  Project_UpdateCompositingHierarchy(project);
  EXPECT_EQ(Reports(256, t[0]), 1);
  EXPECT_FALSE(Project_IsLocked(project, QZLOCK_MODIFY));
}

// A track counts as sibling soloed when another track under the same parent is soloed, whatever
// its own solo flag says: with both tops soloed, both report it. Muted by parent looks upwards
// instead. Soloing B silences A, and so the tracks 1, 2 and 3 below A, but when A is soloed as
// well its children stay audible.
TEST_F(CompositingTest, SoloAndMuteThroughTheHierarchy) {
  // 0: top A   1: child of A   2: grandchild   3: child of A   4: top B
  const uint32_t S = QZTRACK_F_SOLO, M = QZTRACK_F_MUTE;
  struct Case {
    const char* name;
    std::vector<uint32_t> flags;
    std::vector<int> siblingSoloed, mutedByParent;
  } const cases[] = {
      {"nothing", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
      {"top B soloed", {0, 0, 0, 0, S}, {1, 0, 0, 0, 0}, {0, 1, 1, 1, 0}},
      {"A muted", {M, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 1, 1, 1, 0}},
      {"child soloed", {0, S, 0, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 0, 0}},
      {"other child soloed", {0, 0, 0, S, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}},
      {"both tops soloed", {S, 0, 0, 0, S}, {1, 0, 0, 0, 1}, {0, 0, 0, 0, 0}},
      {"middle muted", {0, M, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 1, 0, 0}},
  };
  std::vector<QZTRACK*> t = Layout({0, 1, 2, 1, 0});
  for (const Case& c : cases) {
    // Clearing solo and mute first keeps the rows independent while the other track flags stay.
    for (size_t i = 0; i < t.size(); ++i) t[i]->flags = (t[i]->flags & ~(S | M)) | c.flags[i];
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(Track_IsSiblingSoloed(project->tracks, i) != 0, c.siblingSoloed[i] != 0) << c.name << " " << i;
      EXPECT_EQ(Track_IsMutedByParent(project->tracks, i) != 0, c.mutedByParent[i] != 0) << c.name << " " << i;
    }
  }
  // An index just past the last track and a null list both answer no instead of failing.
  EXPECT_FALSE(Track_IsSiblingSoloed(project->tracks, 5));
  EXPECT_FALSE(Track_IsMutedByParent(nullptr, 0));
}

// The answers come from the levels and the order of the list, as no hierarchy update runs here.
// Track 4 is still under track 0 although an audio track stands before it, but the second track at
// level 0 ends the reach of the first.
TEST_F(CompositingTest, Descendants) {
  std::vector<QZTRACK*> t = Layout({0, 1, 2, kAudio, 1, 0, 1});
  EXPECT_TRUE(Track_IsCompositingDescendant(t[2], t[0], project->tracks));
  EXPECT_TRUE(Track_IsCompositingDescendant(t[4], t[0], project->tracks));
  EXPECT_TRUE(Track_IsCompositingDescendant(t[2], t[1], project->tracks));
  EXPECT_FALSE(Track_IsCompositingDescendant(t[4], t[1], project->tracks));  // a sibling
  EXPECT_FALSE(Track_IsCompositingDescendant(t[6], t[0], project->tracks));  // under the next top track
  EXPECT_FALSE(Track_IsCompositingDescendant(t[0], t[2], project->tracks));  // ancestor after the track
  EXPECT_FALSE(Track_IsCompositingDescendant(t[3], t[0], project->tracks));  // audio
  EXPECT_FALSE(Track_IsCompositingDescendant(t[0], t[0], project->tracks));
}

// The tree as text: id(children...) with the tracks named by position.
std::string Shape(const CompositeNode* node, const std::vector<QZTRACK*>& tracks) {
  std::string text;
  // The root carries -1 and prints as R. A node whose id matches none of the given tracks prints
  // no name, which makes the comparison fail visibly.
  if (node->value == -1) {
    text = "R";
  } else {
    for (size_t i = 0; i < tracks.size(); ++i)
      if (tracks[i]->id == node->value) text = std::to_string(i);
  }
  // A null child list and an empty one both print as a leaf, so the expected texts need not tell
  // them apart.
  if (node->children && node->children->count) {
    text += "(";
    for (int i = 0; i < node->children->count; ++i) {
      if (i) text += " ";
      text += Shape(QzList_Item<CompositeNode>(node->children, i), tracks);
    }
    text += ")";
  }
  return text;
}

// Levels 0, 1, 1, 2 give track 0 the children 1 and 2, with 3 under 2. The audio track at position
// 4 has no node, and the next level 0 starts a new branch. The scope rows then cut this tree down
// to what one request covers.
TEST_F(CompositingTest, TreeFollowsTheLevelsAndScopes) {
  std::vector<QZTRACK*> t = Layout({0, 1, 1, 2, kAudio, 0, 1, 0});
  Project_UpdateCompositingHierarchy(project);
  auto* root = Project_GetCompositingTree(project);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Shape(root, t), "R(0(1 2(3)) 5(6) 7)");
  EXPECT_EQ(root->value, -1);

  // Scopes differ in where they start and how far they run. From track 5 with mode 0 everything to
  // the end is taken, a single track drops its children, and a subtree started at 1 also takes its
  // sibling 2. The track effect scope without a track falls back to the first one, the first-only
  // scope ignores the track given, and an unknown kind builds the whole tree.
  struct Case {
    int32_t kind, mode;
    int track;  // -1: none
    const char* shape;
  } const cases[] = {
      {QZSCOPE_FROM_TRACK, QZSCOPE_MODE_SUBTREE, 1, "R(1 2(3))"},  // same level before a deeper one
      {QZSCOPE_FROM_TRACK, QZSCOPE_MODE_SUBTREE, 2, "R(2(3))"},
      {QZSCOPE_FROM_TRACK, QZSCOPE_MODE_SUBTREE, 0, "R(0(1 2(3)))"},
      {QZSCOPE_FROM_TRACK, QZSCOPE_MODE_SINGLE, 2, "R(2)"},
      {QZSCOPE_FROM_TRACK, 0, 5, "R(5(6) 7)"},
      {QZSCOPE_PARENT_FROM_TRACK, QZSCOPE_MODE_SUBTREE, 1, "R(1 2(3))"},
      {QZSCOPE_PARENT_FROM_TRACK, QZSCOPE_MODE_SUBTREE, 6, "R(6)"},
      {QZSCOPE_TRACK_MOTION, 0, 3, "R(3)"},
      {QZSCOPE_TRACK_EFFECT, 0, -1, "R(0)"},
      {QZSCOPE_FIRST_ONLY, 0, 5, "R(0)"},
      {99, 0, 2, "R(0(1 2(3)) 5(6) 7)"},
  };
  for (const Case& c : cases) {
    CompositeScope scope{c.kind, nullptr, c.mode, c.track >= 0 ? t[static_cast<size_t>(c.track)] : nullptr};
    CompositeNode tree{};
    ASSERT_EQ(CompositeTree_Build(&tree, project, &scope), S_OK);
    EXPECT_EQ(Shape(&tree, t), c.shape) << c.kind << "/" << c.mode << "/" << c.track;
    // The root node is a local here, and the nodes below it were made by the build, so each row
    // frees its own tree.
    CompositeTree_Free(&tree);
  }
}

// The engine composites through the tree alone: every video track added to
// the project is in it at once, before any view or edit rebuilds it (a
// project made from the command line and rendered at once has no other
// rebuild, and a track missing from the tree renders black).
TEST_F(CompositingTest, AddedVideoTracksAreInTheTreeAtOnce) {
  std::vector<QZTRACK*> t;
  t.push_back(AddTrack(QZTRACK_VIDEO));
  ASSERT_NE(Project_GetCompositingTree(project), nullptr);
  EXPECT_EQ(Shape(Project_GetCompositingTree(project), t), "R(0)");
  t.push_back(AddTrack(QZTRACK_AUDIO));
  t.push_back(AddTrack(QZTRACK_VIDEO));
  EXPECT_EQ(Shape(Project_GetCompositingTree(project), t), "R(0 2)");
  QZTRACK* first = nullptr;
  // Position 0 puts the track first in the project although it is last in t, which is why the
  // expected shape starts with 3.
  ASSERT_EQ(Project_AddTrack(&first, project, QZTRACK_VIDEO, 0, nullptr, FALSE), S_OK);
  t.push_back(first);
  EXPECT_EQ(Shape(Project_GetCompositingTree(project), t), "R(3 0 2)");
  EXPECT_FALSE(Project_IsLocked(project, QZLOCK_MODIFY));
}

TEST_F(CompositingTest, ClassesAndGroupsOf3DTracks) {
  // 0 (2-D parent) with 3-D children 1, 2 and a 2-D child 3; 4 a 3-D parent of 5; 6 a 2-D top track.
  std::vector<QZTRACK*> t = Layout({0, 1, 1, 1, 0, 1, 0});
  // Each video track has an own mode and a parent mode, and the node flags class them separately.
  // A track can thus be 2-D by itself and 3-D as the parent of its children, as track 0 is here.
  for (int i : {1, 2, 4, 5}) t[static_cast<size_t>(i)]->video.blocks[QZCOMPOSITE_OWN].mode = QZCOMPMODE_3D_SOURCE_ALPHA;
  t[0]->video.blocks[QZCOMPOSITE_PARENT].mode = QZCOMPMODE_3D_SOURCE_ALPHA;
  Project_UpdateCompositingHierarchy(project);
  auto* root = Project_GetCompositingTree(project);
  auto child = [](CompositeNode* node, int i) { return QzList_Item<CompositeNode>(node->children, i); };
  CompositeNode* n0 = child(root, 0);
  CompositeNode* n4 = child(root, 1);
  CompositeNode* n6 = child(root, 2);
  EXPECT_EQ(n0->flags, QZNODE_OWN_2D | QZNODE_PARENT_3D);
  EXPECT_EQ(n4->flags, QZNODE_OWN_3D | QZNODE_PARENT_2D);
  EXPECT_EQ(n6->flags, QZNODE_OWN_2D);
  // Top level: 0 starts 3-D group 0 as a 3-D parent; 4 counts by its 2-D parent class, 6 is flat.
  EXPECT_EQ(n0->state, QZNODE_S_STARTS_3D_PARENT);
  EXPECT_EQ(n0->group, 0);
  EXPECT_EQ(n6->group, -1);
  // Inside 0: 1 and 2 form group 1, 3 is flat.
  EXPECT_EQ(child(n0, 0)->group, 1);
  EXPECT_EQ(child(n0, 0)->state, QZNODE_S_STARTS_3D);
  EXPECT_EQ(child(n0, 1)->group, 1);
  EXPECT_EQ(child(n0, 1)->state, 0u);
  EXPECT_EQ(child(n0, 2)->group, -1);
  // 4 as a 3-D node with a 2-D parent class starts its own group 2; its first child follows it.
  EXPECT_EQ(n4->state, QZNODE_S_STARTS_3D);
  EXPECT_EQ(n4->group, 2);
  EXPECT_EQ(child(n4, 0)->group, 2);
  EXPECT_EQ(child(n4, 0)->state, 0u);

  // Re-deriving after a mode change.
  t[4]->video.blocks[QZCOMPOSITE_OWN].mode = QZCOMPMODE_SOURCE_ALPHA;
  t[5]->video.blocks[QZCOMPOSITE_OWN].mode = QZCOMPMODE_SOURCE_ALPHA;
  // The groups are assigned on the existing tree, without a rebuild, so the node pointers fetched
  // above stay valid and show the new classes.
  EXPECT_EQ(CompositeTree_AssignGroups(root, project), S_OK);
  EXPECT_EQ(n4->flags, QZNODE_OWN_2D | QZNODE_PARENT_2D);
  EXPECT_EQ(n4->group, -1);
  EXPECT_EQ(child(n4, 0)->group, -1);

  int32_t counter = 0;
  // The walk numbers seven track nodes and the root, so the counter ends at 8. It starts with the
  // last child and reaches the root last, which gives track 6 index 0 and the root index 7.
  CompositeNode_Walk(root, nullptr, nullptr, 0, FALSE, &counter);
  EXPECT_EQ(counter, 8);
  EXPECT_EQ(root->index, 7);
  EXPECT_EQ(n6->index, 0);  // last first
}

// One registered overlay follows six built-in modes, so the list has 7 rows and the overlay is row
// 6. Its name is shown without the ampersand. Audio tracks, and the parent mode of a track without
// children, offer no rows at all.
TEST_F(CompositingTest, ModeListAndSelection) {
  GUID plugin = {0x12345678, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
  ASSERT_EQ(QzOverlay_Register(plugin, L"&Glow Comp"), S_OK);
  std::vector<QZTRACK*> t = Layout({0, 1, kAudio});
  Project_UpdateCompositingHierarchy(project);
  EXPECT_EQ(Track_GetCompositingModeCount(t[0], QZCOMPOSITE_OWN), 7);
  EXPECT_EQ(Track_GetCompositingModeCount(t[0], QZCOMPOSITE_PARENT), 7);
  EXPECT_EQ(Track_GetCompositingModeCount(t[1], QZCOMPOSITE_PARENT), 0);  // no children
  EXPECT_EQ(Track_GetCompositingModeCount(t[2], QZCOMPOSITE_OWN), 0);
  wchar_t name[64];
  t[1]->video.blocks[QZCOMPOSITE_OWN].mode = QZCOMPMODE_NONE;
  EXPECT_EQ(Track_GetCompositingModeIndex(t[1], QZCOMPOSITE_OWN, name, 64), -1);
  EXPECT_EQ(Track_GetCompositingModeIndex(t[1], QZCOMPOSITE_PARENT, name, 64), -1);

  UndoBuffer* undo = project->undoBuffer;
  int steps = undo->stepCount;
  t[0]->video.blocks[QZCOMPOSITE_OWN].mode = QZCOMPMODE_ADD;
  int32_t revision = t[0]->revision;
  // Choosing the current mode, a row outside 0 to 6, or a row of an empty list answers S_FALSE.
  // None of these may add an undo step, raise the revision or leave an undo level open.
  EXPECT_EQ(Track_SetCompositingModeByIndex(t[0], QZCOMPOSITE_OWN, 2, FALSE), S_FALSE);  // already "add"
  EXPECT_EQ(undo->stepCount, steps);
  EXPECT_EQ(t[0]->revision, revision);
  EXPECT_EQ(Track_SetCompositingModeByIndex(t[0], QZCOMPOSITE_OWN, 7, FALSE), S_FALSE);
  EXPECT_EQ(Track_SetCompositingModeByIndex(t[0], QZCOMPOSITE_OWN, -1, FALSE), S_FALSE);
  EXPECT_EQ(Track_SetCompositingModeByIndex(t[1], QZCOMPOSITE_PARENT, 0, FALSE), S_FALSE);
  EXPECT_EQ(undo->depth, 0);

  // The word is cleared so that the flags checked below can only come from the next call.
  project->changeWord = 0;
  EXPECT_EQ(Track_SetCompositingModeByIndex(t[0], QZCOMPOSITE_OWN, 6, FALSE), S_OK);
  EXPECT_EQ(t[0]->video.blocks[QZCOMPOSITE_OWN].mode, QZCOMPMODE_PLUGIN);
  EXPECT_TRUE(IsEqualGUID(t[0]->video.blocks[QZCOMPOSITE_OWN].compositor, plugin));
  EXPECT_EQ(Track_GetCompositingModeIndex(t[0], QZCOMPOSITE_OWN, name, 64), 6);
  EXPECT_STREQ(name, L"Glow Comp");
  EXPECT_EQ(undo->stepCount, steps + 1);
  EXPECT_EQ(t[0]->revision, revision + 1);
  EXPECT_EQ(project->changeWord & QZCHANGE_TRACK_FLAGS, QZCHANGE_TRACK_FLAGS);
  EXPECT_EQ(Reports(256, t[0]), 1);

  // Selected tracks change together; a built-in row clears the GUID.
  t[0]->flags |= QZTRACK_F_SELECTED;
  t[1]->flags |= QZTRACK_F_SELECTED;
  t[1]->video.blocks[QZCOMPOSITE_OWN].mode = QZCOMPMODE_ADD;
  // The last argument extends the change to the selected tracks. Track 0 comes from the plugin
  // mode, so its compositor GUID must go back to zero along with the new mode.
  EXPECT_EQ(Track_SetCompositingModeByIndex(t[0], QZCOMPOSITE_OWN, 5, TRUE), S_OK);
  for (int i : {0, 1}) {
    EXPECT_EQ(t[static_cast<size_t>(i)]->video.blocks[QZCOMPOSITE_OWN].mode, QZCOMPMODE_SOURCE_ALPHA);
    EXPECT_TRUE(IsEqualGUID(t[static_cast<size_t>(i)]->video.blocks[QZCOMPOSITE_OWN].compositor, GUID{}));
  }
  // The index can be asked for without a name buffer.
  EXPECT_EQ(Track_GetCompositingModeIndex(t[1], QZCOMPOSITE_OWN, nullptr, 0), 5);
  t[1]->video.blocks[QZCOMPOSITE_OWN].mode = QZCOMPMODE_3D_SOURCE_ALPHA;
  EXPECT_EQ(Track_GetCompositingModeIndex(t[1], QZCOMPOSITE_OWN, name, 64), 0);
  EXPECT_STREQ(name, L"3D Source Alpha");
  t[1]->video.blocks[QZCOMPOSITE_OWN].mode = 77;  // not in the list
  EXPECT_EQ(Track_GetCompositingModeIndex(t[1], QZCOMPOSITE_OWN, name, 64), -1);
  EXPECT_EQ(Track_SetCompositingModeByIndex(nullptr, 0, 0, FALSE), E_POINTER);
}

}  // namespace

namespace {

// Random levels normalise to a proper nesting (top track at 0, no track more
// than one level below the video track before it), and a second pass keeps them.
TEST_F(CompositingTest, RandomLevelsNormaliseToANesting) {
  uint32_t seed = 777;
  // The shift drops the low bits, which repeat after short periods in a generator modulo a power
  // of two. The fixed seed makes each run lay out the same rounds.
  auto next = [&seed](uint32_t limit) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % limit);
  };
  for (int round = 0; round < 150; ++round) {
    std::vector<int> levels;
    int count = 1 + next(7);
    // About one track in five is audio, and the others get levels from -1 to 4, so negative starts
    // and jumps of several levels both occur.
    for (int i = 0; i < count; ++i) levels.push_back(next(5) == 0 ? kAudio : next(6) - 1);
    std::vector<QZTRACK*> tracks = Layout(levels);
    ASSERT_EQ(Project_NormalizeCompositingLevels(project->tracks), S_OK);
    std::vector<int> once = Levels(tracks);
    // Starting at -1 allows the first video track no level above 0. Together with the lower bound
    // this pins it to exactly 0.
    int previous = -1;
    for (size_t i = 0; i < once.size(); ++i) {
      // Audio tracks do not update previous, so nesting is judged between neighbouring video
      // tracks.
      if (once[i] == kAudio) continue;
      EXPECT_GE(once[i], 0) << "round " << round;
      EXPECT_LE(once[i], previous + 1) << "round " << round << " track " << i;
      previous = once[i];
    }
    Project_NormalizeCompositingLevels(project->tracks);
    EXPECT_EQ(Levels(tracks), once) << "round " << round;
    Project_FreeContents(project);
    ASSERT_EQ(Project_CreateLists(project), S_OK);
  }
}

}  // namespace

namespace {

// The track ids of the tree's nodes, depth first.
void TreeIds(const CompositeNode* node, std::vector<int32_t>* ids) {
  // The id of the node passed in is not collected, so the root's -1 stays out of the list. A null
  // node or one without children ends the recursion.
  for (int i = 0; node && node->children && i < node->children->count; ++i) {
    const CompositeNode* child = QzList_Item<CompositeNode>(node->children, i);
    ids->push_back(child->value);
    TreeIds(child, ids);
  }
}

}  // namespace

// Every video track added to the project joins its compositing tree at once,
// the tree the frames are composited from; audio tracks do not, and levels
// and flags stay as they were set.
TEST_F(CompositingTest, AddedVideoTracksJoinTheCompositingTree) {
  QZTRACK* first = AddTrack(QZTRACK_VIDEO);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(Project_GetCompositingTree(project), nullptr);
  // Level 3 is not a proper first level. It shows whether the adds below change levels while they
  // rebuild the tree.
  first->video.compositingLevel = 3;
  QZTRACK* audio = AddTrack(QZTRACK_AUDIO);
  QZTRACK* second = AddTrack(QZTRACK_VIDEO);
  ASSERT_NE(audio, nullptr);
  ASSERT_NE(second, nullptr);
  std::vector<int32_t> ids;
  TreeIds(Project_GetCompositingTree(project), &ids);
  // Both lists are sorted because this test asks which tracks are in the tree, not how they are
  // nested.
  std::sort(ids.begin(), ids.end());
  std::vector<int32_t> expected{first->id, second->id};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(first->video.compositingLevel, 3) << "the level is not normalised by the add";
}
