// A video track's composite level typed into its header, as the user meets it
// in tavro.exe: a double click on the level box opens an edit box holding the
// shown level, Enter takes the typed percent, and the saved project holds the
// new level with the track's change counter one higher. Typing the same
// level again changes nothing and counts no change.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "kernel/base/qzlist.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/generatedmediaproject.h"
#include "shell/tests/journeys/harness/journeyplugins.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "timeline/headers/trackcontrol.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

constexpr wchar_t kLevelTrackViewClass[] = L"UlvoFerrantInc_TrackView";
// The track list's item-rectangle message: from this item on, each track's first value box.
constexpr LONG kFirstValueBoxItem = 0x20000;
// Tall enough for the header's rows of controls.
constexpr int32_t kLevelTrackHeight = 160;
constexpr int64_t kLevelMediumLength = 20000000;  // 2 s in 100 ns units


struct SavedLevel {
  int32_t permille = -1;
  int32_t revision = 0;
};

// The first video track's composite level and change counter in a saved project.
SavedLevel ReadSavedLevel(const std::wstring& path) {
  SavedLevel seen;
  const JourneyPlugIns plugIns;
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return seen;
  for (int i = 0; project->tracks && i < project->tracks->count; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (track->type != QZTRACK_VIDEO) continue;
    seen.permille = TrackControl_GetSliderValue(kControlCompositeLevel, track);
    seen.revision = track->video.videoRevision;
    break;
  }
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

TEST(CompositeLevelTypingJourney, ADoubleClickOnTheLevelBoxTypesThePercentAndCountsOneChange) {
  const std::wstring work = WorkFolder(L"composite level typing");
  const std::wstring start = work + L"start.tav", saved = work + L"typed.tav";
  GeneratedProjectShape shape;
  shape.length = kLevelMediumLength;
  shape.compositeLevel = 1.0f;
  shape.trackHeight = kLevelTrackHeight;
  ASSERT_NO_FATAL_FAILURE(MakeGeneratedMediaProject(work, start, shape));
  const SavedLevel before = ReadSavedLevel(start);
  ASSERT_EQ(before.permille, 1000);
  struct Typing {
    const char* name;
    std::vector<WORD> keys;
  };
  // 40 %, then the same 40 % again: one change only.
  const Typing typings[] = {{"forty percent", {'4', '0', VK_RETURN}}, {"the same again", {'4', '0', VK_RETURN}}};
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(start))) << program.Failure();
    HWND strip = program.FindChild(kLevelTrackViewClass);
    ASSERT_NE(strip, nullptr);
    RECT box{kFirstValueBoxItem, 0, 0, 0};
    ASSERT_TRUE(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneTrackList, &box); }))
        << "the video track's header shows no level box";
    const POINT at{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    for (const Typing& typing : typings) {
      SCOPED_TRACE(typing.name);
      program.DoubleClick(strip, at);
      ASSERT_TRUE(program.WaitUntil([&] { return program.FocusIsEdit(); }))
          << "a double click on the level box opened no edit box";
      TapKeys({'A'}, VK_CONTROL);
      TapKeys(typing.keys);
      ASSERT_TRUE(program.WaitUntil([&] { return !program.FocusIsEdit(); })) << "Enter did not close the box";
    }
    program.AllowBoxes(true);
    EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(saved) + L" -EXIT"), 0u);
    ASSERT_EQ(program.WaitForExit(), 0u) << program.Failure();
  }
  const SavedLevel after = ReadSavedLevel(saved);
  EXPECT_EQ(after.permille, 400) << "the saved track does not hold the typed level";
  EXPECT_EQ(after.revision, before.revision > 0 ? before.revision + 1 : 1)
      << "the typed level did not count exactly one change of the track";
}

}  // namespace
}  // namespace journey
