// The video headers' make-child button as a user meets it in tavro.exe: in a
// project of video tracks with an audio track between the second and the
// third, a click on the first video track's button leaves it at the top
// level (no video track above it), a click on the third's makes it a child
// of the second across the audio track, and a Ctrl+click on the second's
// takes its whole family (the third) one level deeper, the fourth at the top
// level ending it; Ctrl+Z takes that step back, and the third's make-parent
// button takes it back to the top level. The projects a second
// instance's command line saves hold the tracks' compositing levels.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/tooltips.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kChildJourneyTrackView[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kChildJourneyListWidth[] = L"10079";
constexpr wchar_t kChildJourneyListMinimized[] = L"10531";
constexpr wchar_t kChildJourneyOpenLastProject[] = L"10004";
constexpr wchar_t kChildJourneyStoredPlacements[] = L"101";
constexpr wchar_t kChildJourneyLevelTip[] = L"100.0 %";  // a new video track's level slider
constexpr wchar_t kChildJourneyButtonTip[] = L"Make compositing child";
constexpr wchar_t kChildJourneyParentTip[] = L"Make compositing parent";
constexpr int kChildJourneyParentReach = 40;  // pixels left of the make-child button the make-parent one lies within
// The project's tracks, top to bottom: video, video, audio, video, video.
constexpr int kChildJourneyTypes[] = {QZTRACK_VIDEO, QZTRACK_VIDEO, QZTRACK_AUDIO, QZTRACK_VIDEO, QZTRACK_VIDEO};
constexpr int kChildJourneyTrackCount = 5;
constexpr int kChildJourneyVideoCount = 4;
constexpr int kChildJourneyOneRow = 56;  // pixels: a header with its button row and both sliders
// Where the level sliders are looked for: a column of the 250-pixel list
// and the rows of the five headers.
constexpr int kChildJourneyLevelX = 100;
constexpr int kChildJourneyReach = 420;
constexpr int kChildJourneyStepY = 2;
constexpr DWORD kChildJourneyGlanceMs = 20;
// The button is looked for right of the first level slider (a header of
// this height puts its buttons at the end of the slider's line), resting on
// each point until its name shows.
constexpr int kChildJourneyListRight = 248, kChildJourneyStepX = 4;
constexpr int kChildJourneyButtonDown = 5;  // pixels below the slider's top row
constexpr DWORD kChildJourneyRestMs = 900;  // the system's hover delay is 500 ms


void ChildJourneyMakeProject(const std::wstring& made, const std::wstring& saved) {
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)) && project);
  bool added = true;
  for (int i = 0; i < kChildJourneyTrackCount; ++i) {
    QZTRACK* track = nullptr;
    added = added && SUCCEEDED(Project_AddTrack(&track, project, kChildJourneyTypes[i], i, nullptr, FALSE)) && track;
    if (track) track->height = kChildJourneyOneRow;
  }
  const HRESULT written = Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE);
  Project_Destroy(project, TRUE, FALSE);
  ASSERT_TRUE(added);
  ASSERT_EQ(written, S_OK);
}

// The video tracks' compositing levels, top to bottom, in the project the
// program saves (empty when it saves none).
std::vector<int> ChildJourneyLevels(RunningProgram& program, const std::wstring& saved) {
  std::vector<int> levels;
  DeleteFileW(saved.c_str());
  if (!program.HandOverAndWait(L"-SAVEAS:" + Quoted(saved))) {
    ADD_FAILURE() << "the save was not handed over: " << program.Failure();
    return levels;
  }
  // The file opens once the save has written it whole.
  QZPROJECT* project = nullptr;
  program.WaitUntil([&] { return SUCCEEDED(Project_OpenFromPath(saved.c_str(), &project, FALSE)) && project; });
  if (!project) return levels;
  for (int i = 0; i < kChildJourneyTrackCount; ++i)
    if (const QZTRACK* track = Project_GetTrackAt(project, i); track && track->type == QZTRACK_VIDEO)
      levels.push_back(track->video.compositingLevel);
  Project_Destroy(project, TRUE, FALSE);
  return levels;
}

std::string ChildJourneyText(const std::vector<int>& levels) {
  std::string text;
  for (int level : levels) text += std::to_string(level) + " ";
  return text;
}

// The top row of each video header's level slider, found as a user finds
// them: where the slider's value shows at once.
std::vector<int> ChildJourneyLevelRows(RunningProgram& program, HWND strip) {
  std::vector<int> rows;
  bool inside = false;
  for (int y = 2; y < kChildJourneyReach; y += kChildJourneyStepY) {
    const bool shows = RestAndReadToolTip(program, strip, POINT{kChildJourneyLevelX, y}, kChildJourneyGlanceMs) ==
                       kChildJourneyLevelTip;
    if (shows && !inside) rows.push_back(y);
    inside = shows;
  }
  return rows;
}

// The make-child button's place from the top of its header's level slider:
// found right of the first header's slider by resting on each point until
// the button names itself.
bool ChildJourneyFindButton(RunningProgram& program, HWND strip, int levelRow, POINT* offset) {
  const int y = levelRow + kChildJourneyButtonDown;
  int x = kChildJourneyLevelX;
  while (x < kChildJourneyListRight &&
         RestAndReadToolTip(program, strip, POINT{x, y}, kChildJourneyGlanceMs) == kChildJourneyLevelTip)
    x += kChildJourneyStepX;
  for (; x < kChildJourneyListRight; x += kChildJourneyStepX)
    if (RestAndReadToolTip(program, strip, POINT{x, y}, kChildJourneyRestMs) == kChildJourneyButtonTip) {
      *offset = POINT{x, kChildJourneyButtonDown};
      return true;
    }
  return false;
}

// The make-parent button's place, left of the make-child button on its line.
bool ChildJourneyFindParentButton(RunningProgram& program, HWND strip, POINT child, POINT* at) {
  for (int x = child.x - kChildJourneyStepX; x > child.x - kChildJourneyParentReach; x -= kChildJourneyStepX)
    if (RestAndReadToolTip(program, strip, POINT{x, child.y}, kChildJourneyRestMs) == kChildJourneyParentTip) {
      *at = POINT{x, child.y};
      return true;
    }
  return false;
}

void ChildJourneyClick(RunningProgram& program, HWND strip, POINT at, bool ctrl) {
  INPUT control[] = {{INPUT_KEYBOARD}, {INPUT_KEYBOARD}};
  control[0].ki.wVk = control[1].ki.wVk = VK_CONTROL;
  control[1].ki.dwFlags = KEYEVENTF_KEYUP;
  if (ctrl) SendInput(1, &control[0], sizeof(INPUT));
  program.Click(strip, at);
  if (ctrl) SendInput(1, &control[1], sizeof(INPUT));
}

TEST(CompositingChildJourney, TheMakeChildButtonNestsAVideoTrackUnderTheVideoTrackAboveIt) {
  const StoreSnapshot kept;
  for (const wchar_t* name : {kChildJourneyListWidth, kChildJourneyListMinimized, kChildJourneyStoredPlacements})
    DeleteStored(name);
  StoreNumber(kChildJourneyOpenLastProject, 0);
  const std::wstring work = WorkFolder(L"CompositingChildJourney");
  const std::wstring made = work + L"empty.tav", project = work + L"five.tav", saved = work + L"nested.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", made));
  ASSERT_NO_FATAL_FAILURE(ChildJourneyMakeProject(made, project));

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(Quoted(project))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND strip = program.FindChild(kChildJourneyTrackView);
  ASSERT_NE(strip, nullptr);
  const std::vector<int> rows = ChildJourneyLevelRows(program, strip);
  std::string shown;
  for (int y : rows) shown += std::to_string(y) + " ";
  ASSERT_EQ(rows.size(), size_t(kChildJourneyVideoCount)) << "level sliders at " << shown;
  POINT offset{};
  ASSERT_TRUE(ChildJourneyFindButton(program, strip, rows[0], &offset)) << "no make-child button above " << rows[0];
  auto button = [&](int video) { return POINT{offset.x, rows[static_cast<size_t>(video)] + offset.y}; };

  // The first video track has no video track above it: it stays on top.
  ChildJourneyClick(program, strip, button(0), false);
  EXPECT_EQ(ChildJourneyText(ChildJourneyLevels(program, saved)), "0 0 0 0 ");
  // The third video track becomes the second's child across the audio track.
  ChildJourneyClick(program, strip, button(2), false);
  EXPECT_EQ(ChildJourneyText(ChildJourneyLevels(program, saved)), "0 0 1 0 ");
  // With Ctrl the second and its family (the third) go one level deeper;
  // the fourth, on the top level, ends the family.
  ChildJourneyClick(program, strip, button(1), true);
  EXPECT_EQ(ChildJourneyText(ChildJourneyLevels(program, saved)), "0 1 2 0 ");
  // One undo step takes the family's change back.
  program.PressKeys({VK_CONTROL, 'Z'});
  EXPECT_EQ(ChildJourneyText(ChildJourneyLevels(program, saved)), "0 0 1 0 ");
  // The make-parent button takes the third back to the top level.
  POINT parent{};
  ASSERT_TRUE(ChildJourneyFindParentButton(program, strip, button(2), &parent)) << "no make-parent button on the child";
  ChildJourneyClick(program, strip, parent, false);
  EXPECT_EQ(ChildJourneyText(ChildJourneyLevels(program, saved)), "0 0 0 0 ");
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
