// The red marks tavro.exe draws on event edges that lie off the frame grid,
// read from the screen of a project opened on its command line. The stored
// preferences "Show Unquantized event start" and "Show Unquantized event
// end" ask for them; the first event starts half a frame off the grid and
// ends on it, the second starts on it and ends half a frame off. Each asked
// mark is a three-column red run at its edge, whether "Quantize to frames"
// is on or off: off is how such edges come about.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/video/videocontext.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settledshot.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr wchar_t kShowOffFrameStart[] = L"10674", kShowOffFrameEnd[] = L"10675";
constexpr wchar_t kQuantizeToFrames[] = L"10528";
constexpr wchar_t kOffFrameOpenLastProject[] = L"10004";
constexpr wchar_t kOffFrameStoredPlacements[] = L"101";
constexpr wchar_t kOffFrameTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr double kOffFrameUnitsPerSecond = 1e7;
// The factory "Event Outline color" and "Empty Track color", as the screen reads them.
constexpr uint32_t kOffFrameOutline = 0x404040;
constexpr uint32_t kOffFrameRowColour = 0xECECEC;
constexpr uint32_t kOffFrameRed = 0xFF0000;
constexpr int kOffFrameMarkColumns = 3;

// The frames (of the project's rate) the two events' edges lie at.
constexpr double kFirstStartFrame = 30.5, kFirstEndFrame = 90.0;
constexpr double kSecondStartFrame = 120.0, kSecondEndFrame = 180.5;

// The empty project as tavro.exe made it, given an audio track with the two events.
void AddOffFrameEvents(const std::wstring& made, const std::wstring& saved) {
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)) && project);
  const double rate = Project_GetVideoFrameRate(project, Project_GetActiveVideoContext(project, FALSE));
  ASSERT_GT(rate, 0.0) << "the new project has no frame rate";
  const double frame = kOffFrameUnitsPerSecond / rate;
  auto at = [&](double frames) { return static_cast<int64_t>(std::llround(frames * frame)); };
  QZTRACK* track = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, 0, nullptr, FALSE)));
  QZEVENT* event = nullptr;
  ASSERT_EQ(Track_AddEvent(&event, project, track, at(kFirstStartFrame), at(kFirstEndFrame) - at(kFirstStartFrame)),
            S_OK);
  ASSERT_EQ(Track_AddEvent(&event, project, track, at(kSecondStartFrame), at(kSecondEndFrame) - at(kSecondStartFrame)),
            S_OK);
  ASSERT_EQ(Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

// The left column of each run of columns holding pure red, and its width.
struct RedRun {
  int left = 0, width = 0;
};
std::vector<RedRun> RedRuns(const SettledShot& shot) {
  std::vector<RedRun> runs;
  for (int x = 0; x < shot.width; ++x) {
    bool red = false;
    for (int y = 0; y < shot.height && !red; ++y) red = shot.At(x, y) == kOffFrameRed;
    if (!red) continue;
    if (!runs.empty() && runs.back().left + runs.back().width == x) ++runs.back().width;
    else runs.push_back({x, 1});
  }
  return runs;
}

bool ShowsTheEvents(const SettledShot& shot) {
  return std::count(shot.pixels.begin(), shot.pixels.end(), kOffFrameOutline) > 0 &&
         std::count(shot.pixels.begin(), shot.pixels.end(), kOffFrameRowColour) > 0;
}

// Starts on the project and reads the track view once the events show (and,
// when marks are asked for, `marks` red runs), then ends the program.
SettledShot RunAndShootEdges(const std::wstring& project, size_t marks) {
  RunningProgram program;
  EXPECT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  HWND view = program.FindChild(kOffFrameTrackViewClass);
  EXPECT_NE(view, nullptr);
  SettledShot shot;
  if (view)
    shot = ShootSettled(program, view, [&](const SettledShot& s) {
      return ShowsTheEvents(s) && RedRuns(s).size() == marks;
    });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  return shot;
}

TEST(OffFrameEdgesJourney, TheStoredPreferencesMarkEdgesOffTheFrameGridWithOrWithoutFrameQuantizing) {
  const StoreSnapshot snapshot;
  DeleteStored(kOffFrameStoredPlacements);
  StoreNumber(kOffFrameOpenLastProject, 0);
  const std::wstring work = WorkFolder(L"off frame edges");
  const std::wstring empty = work + L"empty.tav", project = work + L"edges.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(AddOffFrameEvents(empty, project));

  struct Case {
    const char* what;
    int quantize, start, end;
    bool firstStartMarked, secondEndMarked;
  };
  const Case cases[] = {
      {"quantizing, both marks asked", 1, 1, 1, true, true},
      {"not quantizing, both marks asked", 0, 1, 1, true, true},
      {"not quantizing, the start mark asked", 0, 1, 0, true, false},
      {"not quantizing, the end mark asked", 0, 0, 1, false, true},
      {"not quantizing, no mark asked", 0, 0, 0, false, false},
  };
  std::vector<int> firstStart, secondEnd;  // where each case's marks lie
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreNumber(kQuantizeToFrames, c.quantize);
    StoreNumber(kShowOffFrameStart, c.start);
    StoreNumber(kShowOffFrameEnd, c.end);
    const size_t marks = (c.firstStartMarked ? 1 : 0) + (c.secondEndMarked ? 1 : 0);
    const SettledShot shot = RunAndShootEdges(project, marks);
    ASSERT_TRUE(ShowsTheEvents(shot)) << "the events were not painted";
    const std::vector<RedRun> runs = RedRuns(shot);
    ASSERT_EQ(runs.size(), marks) << "red marks drawn other than asked";
    for (const RedRun& run : runs) EXPECT_EQ(run.width, kOffFrameMarkColumns) << "at x " << run.left;
    size_t next = 0;
    if (c.firstStartMarked) firstStart.push_back(runs[next++].left);
    if (c.secondEndMarked) secondEnd.push_back(runs[next++].left);
  }
  ASSERT_FALSE(firstStart.empty());
  ASSERT_FALSE(secondEnd.empty());
  for (int x : firstStart) EXPECT_EQ(x, firstStart.front()) << "the first event's start mark moved";
  for (int x : secondEnd) EXPECT_EQ(x, secondEnd.front()) << "the second event's end mark moved";
  EXPECT_LT(firstStart.front(), secondEnd.front());
}

}  // namespace
}  // namespace journey
