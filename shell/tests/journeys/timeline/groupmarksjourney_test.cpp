// The marks of grouped tracks' events in their group's header strip, as the
// user sets them in the stored settings, through restarts of tavro.exe.
// "Group header mode for drawing events" says whose events are marked (1:
// the tracks of a collapsed group, 2: those of an expanded one, 3: both) and
// "Event height when drawn in group header" how high each mark is. The strip
// is read from the screen: a run that draws marks differs from one that draws
// none only in the marks' rows over the event's columns. Values out of range
// are put right at start-up and kept so.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settledshot.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/scripts/scriptruns.h"
#include "timeline/headers/trackgroup.h"

namespace journey {
namespace {

constexpr wchar_t kMarkMode[] = L"11217", kMarkHeight[] = L"11218", kMarksGroupHeight[] = L"11219";
constexpr wchar_t kMarksOpenLastProject[] = L"10004";
constexpr wchar_t kMarksStoredPlacements[] = L"101";
constexpr wchar_t kMarksTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr int64_t kMarksSecond = 10000000;
// Eight grouped tracks: too many for a slot each in the header strip, so
// every mark is as high as the setting asks (the marks overlap).
constexpr int kMarksGroupedTracks = 8;
constexpr int kMarkModeExpanded = 2, kMarkModeBoth = 3;
// The mark height the program keeps under the default 16-pixel header: 4 less.
constexpr int kHighestMarkUnderDefaultHeader = 12;

// The group header strip's colour.
constexpr uint32_t kMarksGroupHeaderColour = 0xD0D4DE;

using MarksStripShot = SettledShot;

// The track view's pixels once it shows the group's header strip and two
// reads in a row agree (the project is open and painted).
MarksStripShot ShootMarksStrip(RunningProgram& program, HWND strip) {
  return ShootSettled(program, strip, [](const SettledShot& shot) {
    return std::find(shot.pixels.begin(), shot.pixels.end(), kMarksGroupHeaderColour) != shot.pixels.end();
  });
}

// Starts on the project, reads the track view and ends the program.
MarksStripShot RunAndShootMarks(const std::wstring& project) {
  RunningProgram program;
  EXPECT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  HWND strip = program.FindChild(kMarksTrackViewClass);
  EXPECT_NE(strip, nullptr);
  const MarksStripShot shot = strip ? ShootMarksStrip(program, strip) : MarksStripShot{};
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  return shot;
}

struct GroupMarkSeen {
  int rows = 0;     // the rows where the two shots differ
  int columns = 0;  // the columns where they differ
  int top = -1;     // the first such row
  bool solid = true;  // the differing rows are one run and every column differs in each
};

// Where a shot with marks differs from one without.
GroupMarkSeen MarksDifference(const MarksStripShot& plain, const MarksStripShot& marked) {
  GroupMarkSeen seen;
  if (plain.width != marked.width || plain.height != marked.height || plain.pixels.size() != marked.pixels.size() ||
      plain.pixels.empty()) {
    seen.solid = false;
    return seen;
  }
  std::vector<int> perRow(plain.height, 0), perColumn(plain.width, 0);
  for (int y = 0; y < plain.height; ++y)
    for (int x = 0; x < plain.width; ++x) {
      const size_t i = static_cast<size_t>(y) * plain.width + x;
      if (plain.pixels[i] == marked.pixels[i]) continue;
      ++perRow[y];
      ++perColumn[x];
    }
  int last = -1, width = -1;
  for (int y = 0; y < plain.height; ++y) {
    if (!perRow[y]) continue;
    if (seen.top < 0) seen.top = y;
    if (last >= 0 && y != last + 1) seen.solid = false;
    if (width >= 0 && perRow[y] != width) seen.solid = false;
    width = perRow[y];
    last = y;
    ++seen.rows;
  }
  for (int x = 0; x < plain.width; ++x) seen.columns += perColumn[x] ? 1 : 0;
  return seen;
}

// The empty project as tavro.exe made it, given eight grouped audio tracks
// (the group expanded or collapsed), an event on the first and two more
// tracks below the group.
void AddMarksGroupWithAnEvent(const std::wstring& made, const std::wstring& saved, bool collapsed) {
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)) && project);
  QZTRACK* first = nullptr;
  for (int i = 0; i < kMarksGroupedTracks + 2; ++i) {
    QZTRACK* track = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, i, nullptr, FALSE)));
    if (i == 0) first = track;
  }
  QZEVENT* event = nullptr;
  ASSERT_EQ(Track_AddEvent(&event, project, first, kMarksSecond, 3 * kMarksSecond), S_OK);
  ASSERT_EQ(TrackGroup_MakeRange(project, 0, kMarksGroupedTracks - 1), S_OK);
  if (collapsed) ASSERT_EQ(TrackGroup_SetCollapsed(project, nullptr, 0, true, true), S_OK);
  ASSERT_EQ(Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

TEST(GroupMarksJourney, TheStoredModeAndHeightDecideTheMarksInTheGroupHeader) {
  const StoreSnapshot snapshot;
  for (const wchar_t* name : {kMarksStoredPlacements, kMarkMode, kMarkHeight, kMarksGroupHeight}) DeleteStored(name);
  StoreNumber(kMarksOpenLastProject, 0);

  const std::wstring work = WorkFolder(L"group marks");
  const std::wstring empty = work + L"empty.tav", expanded = work + L"expanded.tav",
                     collapsed = work + L"collapsed.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(AddMarksGroupWithAnEvent(empty, expanded, false));
  ASSERT_NO_FATAL_FAILURE(AddMarksGroupWithAnEvent(empty, collapsed, true));

  // The factory mode marks a collapsed group's events only.
  const MarksStripShot expandedPlain = RunAndShootMarks(expanded);
  const MarksStripShot collapsedMarked = RunAndShootMarks(collapsed);
  StoreNumber(kMarkMode, kMarkModeExpanded);
  const MarksStripShot collapsedPlain = RunAndShootMarks(collapsed);
  const MarksStripShot expandedMarked = RunAndShootMarks(expanded);
  StoreNumber(kMarkMode, kMarkModeBoth);
  StoreNumber(kMarkHeight, 8);
  const MarksStripShot expandedTall = RunAndShootMarks(expanded);
  const MarksStripShot collapsedTall = RunAndShootMarks(collapsed);
  // Out of range: the mode becomes 3, the height 4 less than the header's.
  StoreNumber(kMarkMode, 9);
  StoreNumber(kMarkHeight, 40);
  const MarksStripShot expandedHighest = RunAndShootMarks(expanded);
  EXPECT_EQ(StoredNumber(kMarkMode), kMarkModeBoth) << "the start did not put the mode right";
  EXPECT_EQ(StoredNumber(kMarkHeight), kHighestMarkUnderDefaultHeader) << "the start did not hold the height";

  const GroupMarkSeen collapsedDefault = MarksDifference(collapsedPlain, collapsedMarked);
  EXPECT_EQ(collapsedDefault.rows, 5) << "the factory mark of a collapsed group is not 5 rows high";
  EXPECT_TRUE(collapsedDefault.solid);
  EXPECT_GT(collapsedDefault.columns, 10) << "the mark does not span the event";
  const GroupMarkSeen expandedTwo = MarksDifference(expandedPlain, expandedMarked);
  EXPECT_EQ(expandedTwo.rows, 5) << "mode 2 draws no mark of an expanded group";
  EXPECT_TRUE(expandedTwo.solid);
  EXPECT_EQ(expandedTwo.columns, collapsedDefault.columns) << "the marks of the same event differ in width";
  const GroupMarkSeen tall = MarksDifference(expandedPlain, expandedTall);
  EXPECT_EQ(tall.rows, 8) << "the stored mark height is not drawn";
  EXPECT_EQ(tall.top, expandedTwo.top) << "a taller mark does not start at the strip's top";
  EXPECT_TRUE(tall.solid);
  EXPECT_EQ(MarksDifference(collapsedPlain, collapsedTall).rows, 8) << "mode 3 does not mark a collapsed group";
  const GroupMarkSeen highest = MarksDifference(expandedPlain, expandedHighest);
  EXPECT_GT(highest.rows, 8) << "the held height is not drawn";
  EXPECT_LE(highest.rows, kHighestMarkUnderDefaultHeader) << "the mark is higher than the height held";
}

}  // namespace
}  // namespace journey
