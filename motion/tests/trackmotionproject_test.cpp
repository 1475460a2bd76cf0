// Projects whose video tracks hold own and parent motion (keyframed boxes,
// shadows and glows): saved, opened and saved again they give the same file
// byte for byte and every track its motion back; an edit of a track's motion
// undone restores the project's stored form byte for byte and redone gives
// the edited one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/core/track.h"
#include "model/edit/trackcopy.h"
#include "model/services/trackmotion.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "motion/trackmotion/trackmotiondata.h"
#include "motion/trackmotion/trackmotioneval.h"
#include "motion/trackmotion/trackmotionpersist.h"
#include "motion/trackmotionmodelservice.h"
#include "motion/tests/motionprojectfile.h"
#include "persistence/markerstreamsmodelservice.h"
#include "persistence/projectfile.h"
#include "persistence/projectsave.h"
#include "persistence/tests/projectfixture.h"
#include "persistence/tests/undo_fixture.h"
#include "persistence/undocommands.h"

namespace {

using projectfixture::kSecond;

// Null when the track has no motion in that block. The set belongs to the track, so callers must
// not delete it.
TrackMotionData* Motion(QZTRACK* track, int block) {
  return static_cast<TrackMotionData*>(track->video.blocks[block].motion);
}

// The motion in its stored form, for comparing two tracks. A missing motion gives no bytes, so two
// missing ones would compare equal; the tests therefore assert that the motions exist first.
std::vector<uint8_t> MotionBytes(QZTRACK* track, int block) {
  const TrackMotionData* set = Motion(track, block);
  if (!set) return {};
  return projectfixture::Record([&](IStream* s) { return TrackMotion_Persist(set, s); });
}

// Empty when the file can't be opened.
std::vector<uint8_t> FileBytes(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size{};
  GetFileSizeEx(h, &size);
  bytes.resize(static_cast<size_t>(size.QuadPart));
  DWORD got = 0;
  if (!bytes.empty()) ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(h);
  return bytes;
}

// The track's own (block 0) or parent (block 1) motion, made when absent.
TrackMotionData* Give(QZTRACK* track, int block) {
  // An existing set is reused, so animating a track again changes the motion it already has
  // instead of replacing and leaking it.
  if (TrackMotionData* set = Motion(track, block)) return set;
  auto* set = new TrackMotionData{};
  // The block number doubles as the parent flag: 0 makes the track's own motion, 1 the parent's.
  EXPECT_EQ(TrackMotion_Init(set, track, TrackMotion_ProjectAspect(track->project), block, FALSE), S_OK);
  track->video.blocks[block].motion = set;
  return set;
}

// A moved, turned and scaled Position row and a shadow keyframe.
void Animate(QZTRACK* track, int block, double shift) {
  TrackMotionData* set = Give(track, block);
  tBOUNDINGEDITBOX box;
  // Starts from the box the set gives at 0 s, so fields not changed below keep their present
  // values.
  TrackMotion_GetBoxAt(&box, track->project, set, block, 0, 0, FALSE, 0.0);
  box.position.x = 0.25 + shift, box.rotation.z = 0.4, box.size.y = 0.6;
  // Together with the keyframe at 0 s that a new set has, this one and the next make three in row
  // 0.
  TrackMotion_SetKeyframeBox(set, 0, 2 * kSecond, &box, FALSE);
  box.orientation.Set(0.3, 1, 0, 0);
  // The box is carried on from 2 s, so this keyframe differs from the last by its orientation.
  TrackMotion_SetKeyframeBox(set, 0, 3 * kSecond, &box, FALSE);
  // Index 1 is the keyframe at 2 s, as 0 s stands before it. Curve and smoothness are written
  // straight into the list item, because the box setter takes neither.
  QzList_Item<TrackMotionKeyframe>(set->rows[0], 1)->curve = 4;
  QzList_Item<TrackMotionKeyframe>(set->rows[0], 1)->smoothness = 0.7;
  TrackMotionFxParams fx{{0.1f, 0.2f, 0.3f, 0.9f}, 0.12, 0.8, 1};
  // Row 1 is the shadow's row. The keyframe alone does not show the shadow; the flag set next
  // switches it on.
  TrackMotion_SetKeyframeFx(&fx, set, 1, kSecond);
  set->flags |= kTrackMotionShadowOn;
  set->selectedRow = 1;
  set->cursor = kSecond / 2;
}

// Supplies what the shared project-file fixture needs for track motion: the service to install or
// clear, and the start of the test file's name.
class TrackMotionProjectFileTest : public MotionProjectFileTest {
 protected:
  void InstallMotion(bool on) override { ModelServices_SetTrackMotion(on ? TrackMotion_ModelService() : nullptr); }
  const wchar_t* FilePrefix() const override { return L"tavro-trackmotion-"; }
};

TEST_F(TrackMotionProjectFileTest, TracksWithMotionSaveOpenAndSaveAgainByteIdentical) {
  projectfixture::Decorate(project, 2, 2);
  QZTRACK* video = *QzList_Item<QZTRACK*>(project->tracks, 1);
  ASSERT_EQ(video->type, QZTRACK_VIDEO);
  ASSERT_NO_FATAL_FAILURE(Animate(video, 0, 0.0));
  // The shift puts the parent's box at x = 0.75 against 0.25 for the track's own, so the two
  // blocks could not be exchanged unnoticed.
  ASSERT_NO_FATAL_FAILURE(Animate(video, 1, 0.5));
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  // Read now, because the second save goes to the same path.
  const std::vector<uint8_t> first = FileBytes(path);
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(path.c_str(), &loaded, FALSE)));
  ASSERT_NE(loaded, nullptr);
  QZTRACK* back = *QzList_Item<QZTRACK*>(loaded->tracks, 1);
  for (int block = 0; block < 2; ++block) {
    ASSERT_NE(Motion(back, block), nullptr) << block;
    // Compares with the source track, which is still alive in `project`, so a loss on either
    // saving or opening shows here.
    EXPECT_EQ(MotionBytes(back, block), MotionBytes(video, block)) << block;
    // The set must point to the track that now holds it, not to the one it was saved from.
    EXPECT_EQ(Motion(back, block)->track, back) << block;
    // The keyframes at 0, 2 and 3 s.
    EXPECT_EQ(Motion(back, block)->rows[0]->count, 3) << block;
  }
  EXPECT_EQ(TrackMotion_IsParent(Motion(back, 1)), true);
  // A track without motion stays without.
  for (int i = 0; i < loaded->tracks->count; ++i) {
    QZTRACK* t = *QzList_Item<QZTRACK*>(loaded->tracks, i);
    if (t != back && t->type == QZTRACK_VIDEO) EXPECT_EQ(t->video.blocks[0].motion, nullptr);
  }
  ASSERT_EQ(Project_SaveToPath(loaded, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  EXPECT_EQ(projectfixture::Difference(first, FileBytes(path)), "");
}

// The copy must be equal in content but share nothing with the source: a shared set or row list
// would carry an edit of one track over to the other and be freed by both.
TEST_F(TrackMotionProjectFileTest, ADuplicatedTrackGetsCopiesOfItsMotion) {
  projectfixture::Decorate(project, 2, 1);
  QZTRACK* video = *QzList_Item<QZTRACK*>(project->tracks, 1);
  ASSERT_NO_FATAL_FAILURE(Animate(video, 0, 0.0));
  ASSERT_NO_FATAL_FAILURE(Animate(video, 1, 0.2));
  QZTRACK* copy = nullptr;
  ASSERT_EQ(Project_DuplicateTrack(project, video, &copy, -1), S_OK);
  for (int block = 0; block < 2; ++block) {
    ASSERT_NE(Motion(copy, block), nullptr) << block;
    EXPECT_NE(Motion(copy, block), Motion(video, block)) << block;
    // A new set alone is not enough; a shallow copy would still hold the source's row lists.
    EXPECT_NE(Motion(copy, block)->rows[0], Motion(video, block)->rows[0]) << block;
    EXPECT_EQ(Motion(copy, block)->track, copy) << block;
    EXPECT_EQ(MotionBytes(copy, block), MotionBytes(video, block)) << block;
  }
}

// The project comes from the base fixture, so its SetUp runs first. TearDown also runs the base
// first, while the track motion service is still installed.
class TrackMotionUndoTest : public UndoTest {
 protected:
  void SetUp() override {
    UndoTest::SetUp();
    ModelServices_SetTrackMotion(TrackMotion_ModelService());
    QZTRACK* track = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
  }
  void TearDown() override {
    UndoTest::TearDown();
    ModelServices_SetTrackMotion(nullptr);
  }
};

// The cases build on one another: each round ends with a redo, so the edit stays. The last two
// cases change the own motion that the first one made and would find none if run alone or in
// another order.
TEST_F(TrackMotionUndoTest, MotionEditsUndoAndRedoByteForByte) {
  const struct {
    const char* name;
    void (*edit)(QZTRACK* track);
  } cases[] = {
      {"own motion made and keyframed", [](QZTRACK* t) { Animate(t, 0, 0.0); }},
      {"parent motion made and keyframed", [](QZTRACK* t) { Animate(t, 1, 0.1); }},
      {"a keyframe box changed", [](QZTRACK* t) {
         // Changes the 2 s keyframe in place, without the setter, so undo has only the state
         // recorded before the edit to go by.
         QzList_Item<TrackMotionKeyframe>(Motion(t, 0)->rows[0], 1)->box.size.x = 0.33;
       }},
      {"to 3-D", [](QZTRACK* t) { TrackMotion_SetMode3D(Motion(t, 0), TRUE); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = Stored();
    ASSERT_EQ(UndoBegin(project, 1111, L"track motion"), S_OK);
    // Has to come before the edit, since it is the track's old state that undo brings back.
    UndoRecordTrack(project, TrackAt(0), kUndoKindVideoTrackData, 0);
    c.edit(TrackAt(0));
    UndoMarkModified(project);
    ASSERT_EQ(UndoEnd(project, FALSE), S_OK);
    const std::string after = Stored();
    // Without a real change the undo and redo comparisons below would pass without proving
    // anything.
    ASSERT_NE(after, before) << "the edit changed the stored form";
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
    EXPECT_EQ(Stored(), before) << "undo";
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditRedo, 1)));
    EXPECT_EQ(Stored(), after) << "redo";
    // After undo and redo the track is asked for anew, and each motion it holds must point back to
    // that very track. A block without motion is passed over, as the parent block is in the first
    // round.
    for (int block = 0; block < 2; ++block)
      if (Motion(TrackAt(0), block)) EXPECT_EQ(Motion(TrackAt(0), block)->track, TrackAt(0)) << block;
  }
}

}  // namespace
