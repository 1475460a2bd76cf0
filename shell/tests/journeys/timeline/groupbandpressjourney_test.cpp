// The band of a track group's header over its first row holds no events: a
// drag that starts there, over an event below it, selects time and leaves
// the event where it is; the same drag started on the event's own box, just
// under the band, moves the event. Both are read in the saved project.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"
#include "timeline/edit/fadedrag.h"
#include "timeline/headers/trackgroup.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

constexpr wchar_t kBandTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr int64_t kBandEventStart = 2 * kSecond, kBandEventLength = 4 * kSecond;
// Pixels above the event's box where the press lands: inside the default
// 16-pixel header band.
constexpr int kBandPressAboveBox = 5;
constexpr int kBandDragPixels = 80;

// The empty project as tavro.exe made it, given two grouped audio tracks and
// an event on the first.
void AddGroupOverAnEvent(const std::wstring& made, const std::wstring& saved) {
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)) && project);
  QZTRACK* first = nullptr;
  for (int i = 0; i < 2; ++i) {
    QZTRACK* track = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, i, nullptr, FALSE)));
    if (i == 0) first = track;
  }
  QZEVENT* event = nullptr;
  ASSERT_EQ(Track_AddEvent(&event, project, first, kBandEventStart, kBandEventLength), S_OK);
  ASSERT_EQ(TrackGroup_MakeRange(project, 0, 1), S_OK);
  ASSERT_EQ(Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

int64_t SavedEventStart(RunningProgram& program, const std::wstring& path) {
  const ProjectSeen saved = SavedWithKeys(program, path);
  EXPECT_TRUE(SUCCEEDED(saved.opened)) << "the saved project does not open: " << std::hex << saved.opened;
  EXPECT_EQ(saved.events.size(), 1u) << "a drag adds or removes no event";
  return saved.events.empty() ? -1 : saved.events[0].start;
}

TEST(GroupBandPressJourney, ADragFromTheGroupHeaderBandMovesNoEventBelowItOneFromTheEventDoes) {
  const std::wstring work = WorkFolder(L"group band press");
  const std::wstring empty = work + L"empty.tav", grouped = work + L"grouped.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(AddGroupOverAnEvent(empty, grouped));

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(grouped))) << program.Failure();
  HWND strip = program.FindChild(kBandTrackViewClass);
  ASSERT_NE(strip, nullptr) << program.Failure();
  RECT box{};
  ASSERT_TRUE(program.WaitUntil([&] {
    box = RECT{kEventBoxItemBase, 0, 0, 0};
    return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &box) && box.right - box.left > kBandDragPixels;
  })) << "the event's box is not shown: " << program.Failure();

  const int x = (box.left + box.right) / 2;
  const int bandY = box.top - kBandPressAboveBox;
  program.Drag(strip, POINT{x, bandY}, POINT{x + kBandDragPixels, bandY});
  EXPECT_EQ(SavedEventStart(program, grouped), kBandEventStart) << "a drag from the header band moved the event";

  // Pressed left of the time selection the first drag made, away from its edges.
  const int bodyX = box.left + (box.right - box.left) / 4, boxY = (box.top + box.bottom) / 2;
  program.Drag(strip, POINT{bodyX, boxY}, POINT{bodyX + kBandDragPixels, boxY});
  EXPECT_GT(SavedEventStart(program, grouped), kBandEventStart) << "the same drag on the event's box moved nothing";

  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
