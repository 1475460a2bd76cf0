// The compositing levels of video tracks as the track list reads them: where
// a family begins and ends, the top parent a track hangs from, and which
// selected runs of a family are selected as a whole. Audio tracks between
// video tracks neither end nor extend a family.
#include "timeline/rulers/tracklistcompositing.h"

#include <string>

#include "timeline/rulers/tests/tracklistfixture.h"

namespace {

using namespace tracklist_test;

class CompositingLevelsTest : public TrackListTest {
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

}  // namespace
