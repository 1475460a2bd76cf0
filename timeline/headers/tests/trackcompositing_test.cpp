// Compositing of video tracks in the track list. The levels as the list
// reads them: where a family begins and ends, the top parent a track hangs
// from, and which selected runs of a family are selected as a whole (audio
// tracks between video tracks neither end nor extend a family). And the
// custom mode's compositor chooser and the 2-D/3-D motion conversion that a
// change of mode runs, inside the mode's one undo step.
#include "timeline/headers/tracklistcompositing.h"

#include <string>
#include <utility>
#include <vector>

#include "model/core/compositing.h"
#include "model/services/fxwindows.h"
#include "model/services/trackmotion.h"
#include "timeline/headers/tests/grouplayout.h"
#include "timeline/headers/trackcompositingmode.h"

namespace {

using namespace tracklist_test;

class CompositingLevelsTest : public HeaderMenuTest {
 protected:
  // Video, video, audio, video, video, video, audio.
  std::initializer_list<int> TrackTypes() const override {
    static const std::initializer_list<int> kTypes = {QZTRACK_VIDEO, QZTRACK_VIDEO, QZTRACK_AUDIO, QZTRACK_VIDEO,
                                                      QZTRACK_VIDEO, QZTRACK_VIDEO, QZTRACK_AUDIO};
    return kTypes;
  }
  // One digit per track: a video track's level ('-' an audio track); and
  // one letter per track, 'x' for a selected one.
  void Levels(const char* levels, const std::string& selected) {
    for (int i = 0; i < project->tracks->count; ++i) {
      if (Track(i)->type == QZTRACK_VIDEO) Track(i)->video.compositingLevel = levels[i] - '0';
      Track(i)->flags = selected[static_cast<size_t>(i)] == 'x' ? Track(i)->flags | QZTRACK_F_SELECTED
                                                               : Track(i)->flags & ~QZTRACK_F_SELECTED;
    }
  }
};

TEST_F(CompositingLevelsTest, FamiliesTopParentsAndSelectedRuns) {
  struct Case {
    const char* name;
    const char* levels;
    const char* selected;  // 'x' selected
    int index;
    int familyEnd, topParent, runStart;
    int32_t familyLevel, childLevel;
  };
  const Case cases[] = {
      {"a top-level track without children is its own family", "00-000-", ".......", 1, 1, 1, -1, -1, 1},
      {"the family runs past an audio track", "01-120-", ".......", 0, 4, 0, -1, -1, 0},
      {"a child's top parent is the level-0 track above", "01-120-", ".......", 4, 4, 0, -1, -1, 2},
      {"an unselected child starts no run", "01-120-", ".......", 3, 4, 0, -1, -1, 2},
      {"a selected run goes up to the first unselected video track", "01-120-", "...xx..", 4, 4, 0, 3, 1, 2},
      {"a whole selected family below the run start", "01-120-", "...xx..", 3, 4, 0, 3, 1, 2},
      {"the selected run reaches the child of the top", "01-120-", ".xxxx..", 4, 4, 0, 1, 1, 2},
      {"an audio track reads the next video track's level", "01-120-", "..x....", 2, 4, 0, 2, -1, 2},
  };
  for (const Case& c : cases) {
    Levels(c.levels, c.selected);
    EXPECT_EQ(Compositing_FamilyEnd(ctx, c.index), c.familyEnd) << c.name;
    EXPECT_EQ(Compositing_TopParent(ctx, c.index), c.topParent) << c.name;
    EXPECT_EQ(Compositing_SelectedRunStart(ctx, c.index), c.runStart) << c.name;
    EXPECT_EQ(Compositing_SelectedFamilyLevel(ctx, c.index), c.familyLevel) << c.name;
    EXPECT_EQ(Compositing_ChildLevelAt(ctx, c.index), c.childLevel) << c.name;
  }
}

// The chooser of the video effect windows, as a test sets it to answer.
struct ChooserWindows final : IModelFxWindows {
  HRESULT ShowTrackFx(void*, QZTRACK*, const RECT*, int32_t, int32_t, int32_t, int32_t, int32_t) override {
    return S_FALSE;
  }
  HRESULT ShowBusFx(MixerChannel*, const RECT*, int32_t, int32_t, int32_t, int32_t) override { return S_FALSE; }
  HRESULT OpenVideoFx(const VideoFxTarget*, int64_t) override { return E_NOTIMPL; }
  BOOL GetOpenVideoFx(int32_t, VideoFxTarget*) override { return FALSE; }
  HRESULT RetargetVideoFx(const VideoFxTarget*) override { return S_FALSE; }
  BOOL HasCompositorChooser() override { return TRUE; }
  BOOL RunCompositorChooser(QZTRACK* track, HWND, BOOL) override {
    ++runs;
    chosenFor = track;
    return accept;
  }
  int runs = 0;
  QZTRACK* chosenFor = nullptr;
  BOOL accept = FALSE;
};

// Track motion without keyframes that counts the conversions asked of it.
struct CountingMotion final : IModelTrackMotion {
  BOOL HasMotion(const void*, int) override { return FALSE; }
  void ReleaseTrack(QZTRACK*) override {}
  void FreeData(void*) override {}
  ITrackMotionKeyframes* GetKeyframes(void*) override { return nullptr; }
  HRESULT OpenWindow(QZTRACK*, BOOL, int64_t) override { return E_NOTIMPL; }
  HRESULT SetMode3D(QZTRACK* track, BOOL, BOOL threeD) override {
    conversions.push_back({track, threeD != FALSE});
    return S_OK;
  }
  std::vector<std::pair<QZTRACK*, bool>> conversions;
};

class CompositingModeTest : public CompositingLevelsTest {
 protected:
  void SetUp() override {
    CompositingLevelsTest::SetUp();
    ModelServices_SetFxWindows(&windows);
    ModelServices_SetTrackMotion(&motion);
  }
  void TearDown() override {
    ModelServices_SetFxWindows(nullptr);
    ModelServices_SetTrackMotion(nullptr);
    CompositingLevelsTest::TearDown();
  }
  int32_t OwnMode(int row) { return Track(row)->video.blocks[QZCOMPOSITE_OWN].mode; }

  ChooserWindows windows;
  CountingMotion motion;
};

TEST_F(CompositingModeTest, TheCustomModeRunsTheCompositorChooserFirst) {
  HMENU menu = CompositingMode_CreateMenu(OwnMode(0), GUID{});
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(GetMenuState(menu, kCmdCompositeCustom, MF_BYCOMMAND) & MF_GRAYED);
  DestroyMenu(menu);
  const std::string before = StoredContent();
  const int steps = UndoSteps();
  // Cancelled in the chooser: nothing changes.
  EXPECT_EQ(Track_SetCompositingMode(ctx, Track(0), FALSE, QZCOMPMODE_CUSTOM, GUID{}, window), S_FALSE);
  EXPECT_EQ(windows.runs, 1);
  EXPECT_EQ(windows.chosenFor, Track(0));
  EXPECT_NE(OwnMode(0), QZCOMPMODE_CUSTOM);
  EXPECT_EQ(UndoSteps(), steps);
  // A compositor chosen: the custom mode in one step.
  windows.accept = TRUE;
  EXPECT_EQ(Track_SetCompositingMode(ctx, Track(0), FALSE, QZCOMPMODE_CUSTOM, GUID{}, window), S_OK);
  EXPECT_EQ(OwnMode(0), QZCOMPMODE_CUSTOM);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_TRUE(StoredContent() == before);
}

TEST_F(CompositingModeTest, SwitchingIntoAndOutOf3dConvertsTheMotionInTheSameStep) {
  const int steps = UndoSteps();
  ASSERT_EQ(Track_SetCompositingMode(ctx, Track(1), FALSE, QZCOMPMODE_3D_SOURCE_ALPHA, GUID{}, window), S_OK);
  ASSERT_EQ(motion.conversions.size(), 1u);
  EXPECT_EQ(motion.conversions[0].first, Track(1));
  EXPECT_TRUE(motion.conversions[0].second);
  EXPECT_EQ(UndoSteps(), steps + 1);
  // Between two 2-D modes nothing converts; back out of 3-D it converts to 2-D.
  ASSERT_EQ(Track_SetCompositingMode(ctx, Track(3), FALSE, QZCOMPMODE_SUBTRACT, GUID{}, window), S_OK);
  EXPECT_EQ(motion.conversions.size(), 1u);
  ASSERT_EQ(Track_SetCompositingMode(ctx, Track(1), FALSE, QZCOMPMODE_MULTIPLY, GUID{}, window), S_OK);
  ASSERT_EQ(motion.conversions.size(), 2u);
  EXPECT_FALSE(motion.conversions[1].second);
  EXPECT_EQ(UndoSteps(), steps + 3);
}

}  // namespace
