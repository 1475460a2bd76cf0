// Cells of the Edit Details grid typed into and toggled by keys, in
// tavro.exe: a project of one audio event opened, View > Edit Details on its
// Events view, a click on the event's Track cell; "2" typed there and Enter
// move the event onto a new audio track at the end; Right to the Mute cell
// and Space mute the event; End to the Snap Offset cell and a time longer
// than the event keep the event's length as its snap offset. Each step is
// seen in the project saved with Ctrl+S typed into the window. On the
// Markers view, Ctrl+K typed on the playing timeline stamps the play
// position into the current marker row. Clicks on the column headers sort
// the event rows: Track again turns its order round, Start puts them back.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/core/markers.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/detailswindow.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"
#include "timeline/edit/details/editdetailsgrid.h"

namespace journey {
namespace {

// The first row's first cell (past the row header): Track of the events,
// Position of the markers.
constexpr POINT kCellEditFirstCell{kGridRowHeaderWidth + 30, kGridHeaderHeight + kGridRowHeight / 2};
// Columns right of Track in the Events view's first layout up to Mute.
constexpr int kCellEditColumnsToMute = 12;
constexpr UINT kCellEditViewBox = 1210;
// The middles of the Track and Start headers of the Events view's first layout.
constexpr POINT kCellEditTrackHeader{kGridRowHeaderWidth + 32, kGridHeaderHeight / 2};
constexpr POINT kCellEditStartHeader{kGridRowHeaderWidth + 64 + 48, kGridHeaderHeight / 2};
constexpr int kCellEditTones = 3;  // the marker project's tones, one after the other
constexpr int64_t kCellEditToneLength = 20000000;  // 2 s in 100-ns units


struct CellEditSaved {
  std::vector<int> trackTypes;
  int eventTrack = -1;  // the one event's track, -1 without exactly one event
  bool muted = false;
  int64_t length = 0;
  int64_t snapOffset = 0;
};

// The saved project's tracks and its one event; false until the file opens.
bool CellEditRead(const std::wstring& path, CellEditSaved* saved) {
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return false;
  *saved = CellEditSaved{};
  int events = 0;
  for (int t = 0; project->tracks && t < project->tracks->count; ++t) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    saved->trackTypes.push_back(track->type);
    for (int i = 0; track->events && i < track->events->count; ++i, ++events) {
      const QZEVENT* e = *QzList_Item<QZEVENT*>(track->events, i);
      saved->eventTrack = t;
      saved->muted = (e->flags & QZEVENT_F_MUTE) != 0;
      saved->length = e->length;
      saved->snapOffset = e->snapOffset;
    }
  }
  if (events != 1) saved->eventTrack = -1;
  Project_Destroy(project, TRUE, FALSE);
  return true;
}

std::string CellEditText(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::string CellEditClassOf(HWND window) {
  wchar_t name[64] = L"none";
  if (window) GetClassNameW(window, name, 64);
  return CellEditText(name);
}

// The click makes the first row's first cell current (a click on the cell
// that already was current opens its editor, which Escape closes unchanged);
// the grid then holds the keys.
void CellEditFirstCellCurrent(RunningProgram& program, HWND grid) {
  program.Click(grid, kCellEditFirstCell);
  ASSERT_TRUE(program.WaitUntil([&] {
    HWND focus = program.FocusWindow();
    if (focus && IsChild(grid, focus)) program.PressKeysHere({VK_ESCAPE});
    return focus == grid && !FindWindowExW(grid, nullptr, L"EDIT", nullptr);
  })) << "focus in " << CellEditClassOf(program.FocusWindow()) << "; " << program.Failure();
}

// View > Edit Details on the view of that name; its grid, or null.
HWND CellEditOpenView(RunningProgram& program, const std::wstring& view) {
  HWND grid = OpenDetailsGrid(program);
  HWND viewBox = grid ? FindControl(FindProgramWindow(program, L"Tavro.Class.EditDetails"), kCellEditViewBox) : nullptr;
  if (!viewBox || !ChooseListItemWithKeys(program, viewBox, view)) return nullptr;
  return grid;
}

// The program started on the project, with Edit Details open on that view.
void CellEditStartOn(RunningProgram& program, const std::wstring& path, const std::wstring& view, HWND* grid) {
  ASSERT_TRUE(program.StartIdle(Quoted(path))) << program.Failure();
  *grid = CellEditOpenView(program, view);
  ASSERT_NE(*grid, nullptr) << "no Edit Details window on that view; " << program.Failure();
}

// The saved project's marker positions; false until the file opens.
bool CellEditMarkers(const std::wstring& path, std::vector<int64_t>* positions) {
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return false;
  positions->clear();
  for (int i = 0; project->markers && i < project->markers->count; ++i)
    positions->push_back((*QzList_Item<_qzmarker*>(project->markers, i))->position);
  Project_Destroy(project, TRUE, FALSE);
  return true;
}

bool CellEditPlaying(RunningProgram& program, bool playing) {
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
  return SplitPreviewPicture(program.AskPreviewPicture(), &head, &shown, &engine) && (head.playing != 0) == playing;
}

TEST(DetailsCellEditJourney, TrackTypedMuteToggledAndSnapOffsetKeptWithinTheEvent) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring path = WorkFolder(L"DetailsCellEdit") + L"tone.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), path));
  CellEditSaved first;
  ASSERT_TRUE(CellEditRead(path, &first));
  ASSERT_EQ(first.trackTypes, std::vector<int>{QZTRACK_AUDIO});
  ASSERT_EQ(first.eventTrack, 0);
  ASSERT_FALSE(first.muted);

  const StoreSnapshot kept;  // the window's stored view and layout
  RunningProgram program;
  HWND grid = nullptr;
  ASSERT_NO_FATAL_FAILURE(CellEditStartOn(program, path, L"Events", &grid));
  ASSERT_NO_FATAL_FAILURE(CellEditFirstCellCurrent(program, grid));
  ASSERT_NE(GetAncestor(grid, GA_ROOT), program.Frame()) << "the window floats: keys typed here are its own";

  CellEditSaved seen;
  std::wstring box;
  const auto saveHolds = [&](auto holds) {
    return SaveUntilHolds(program, path, true, [&] { return CellEditRead(path, &seen) && holds(); }, &box);
  };

  // A typed character opens the cell's editor with it; Enter applies it.
  program.PressKeysHere({'2'});
  ASSERT_TRUE(program.WaitUntil([&] { return FindWindowExW(grid, nullptr, L"EDIT", nullptr) != nullptr; }))
      << "typing opened no editor; " << program.Failure();
  program.PressKeysHere({VK_RETURN});
  EXPECT_TRUE(saveHolds([&] { return seen.trackTypes.size() == 2 && seen.eventTrack == 1; }))
      << seen.trackTypes.size() << " tracks, event on track " << seen.eventTrack << "; box: " << CellEditText(box)
      << "; " << program.Failure();
  ASSERT_TRUE(box.empty());
  EXPECT_EQ(seen.trackTypes, (std::vector<int>{QZTRACK_AUDIO, QZTRACK_AUDIO})) << "the new track is the event's kind";
  ASSERT_EQ(program.FocusWindow(), grid) << program.Failure();

  for (int i = 0; i < kCellEditColumnsToMute; ++i) program.PressKeysHere({VK_RIGHT});
  program.PressKeysHere({VK_SPACE});
  EXPECT_TRUE(saveHolds([&] { return seen.muted; })) << "Space on the Mute cell; box: " << CellEditText(box) << "; "
                                                      << program.Failure();
  ASSERT_TRUE(box.empty());
  EXPECT_EQ(seen.eventTrack, 1);

  program.PressKeysHere({VK_END});
  for (WORD key : std::vector<WORD>{'6', '0', VK_OEM_PERIOD, '0', '0', '0', VK_RETURN}) program.PressKeysHere({key});
  EXPECT_TRUE(saveHolds([&] { return seen.snapOffset != 0; }))
      << "no snap offset saved; box: " << CellEditText(box) << "; " << program.Failure();
  EXPECT_EQ(seen.snapOffset, seen.length) << "a snap offset longer than the event is its length";
  EXPECT_TRUE(seen.muted);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(DetailsCellEditJourney, CtrlKOnThePlayingTimelineStampsThePlayPositionIntoTheCurrentMarkerRow) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"DetailsCellEditMarker");
  const std::wstring made = work + L"tones.tav", path = work + L"marker.tav";
  std::wstring tones;
  for (int i = 0; i < kCellEditTones; ++i) tones += Quoted(MediaFolder() + L"tone.wav") + L" ";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(tones, made));
  {
    QZPROJECT* project = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)) && project);
    _qzmarker* marker = nullptr;
    ASSERT_EQ(Marker_Create(&marker, 0, 0, 0, L"m", nullptr), S_OK);
    ASSERT_EQ(QzList_InsertList(project->markers, project->markers->count, &marker, 1), S_OK);
    ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
    Project_Destroy(project, TRUE, FALSE);
  }

  const StoreSnapshot kept;  // the window's stored view and layout
  RunningProgram program;
  HWND grid = nullptr;
  ASSERT_NO_FATAL_FAILURE(CellEditStartOn(program, path, L"Markers", &grid));
  ASSERT_NO_FATAL_FAILURE(CellEditFirstCellCurrent(program, grid));

  // Played from the start; Ctrl+K while it plays (a play that ended before
  // the key came is played again, within the one step's time).
  ASSERT_NE(FocusTimeline(program), nullptr) << "the timeline did not take the keys; " << program.Failure();
  std::vector<int64_t> seen;
  std::wstring box;
  bool stamped = false;
  const DWORD started = GetTickCount();
  while (!stamped && GetTickCount() - started < kStepTimeoutMs) {
    program.PressKeys({VK_HOME});
    program.PressKeys({VK_SPACE});
    if (!program.WaitUntil([&] { return CellEditPlaying(program, true); })) break;
    program.PressKeys({VK_CONTROL, 'K'});
    program.PressKeys({VK_SPACE});
    ASSERT_TRUE(program.WaitUntil([&] { return CellEditPlaying(program, false); })) << program.Failure();
    ASSERT_TRUE(SaveUntilHolds(program, path, false, [&] { return CellEditMarkers(path, &seen); }, &box))
        << "box: " << CellEditText(box) << "; " << program.Failure();
    stamped = seen.size() == 1 && seen[0] != 0;
  }
  ASSERT_TRUE(stamped) << "the marker stayed at 0; " << program.Failure();
  ASSERT_TRUE(box.empty()) << CellEditText(box);
  EXPECT_LE(seen[0], kCellEditTones * kCellEditToneLength) << "a play position within the project";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(DetailsCellEditJourney, HeaderClicksSortTheEventRows) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring path = WorkFolder(L"DetailsCellEditSort") + L"tones.tav";
  const std::wstring tone = Quoted(MediaFolder() + L"tone.wav");
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(tone + L" " + tone, path));

  const StoreSnapshot kept;  // the window's stored view and layout
  RunningProgram program;
  HWND grid = nullptr;
  ASSERT_NO_FATAL_FAILURE(CellEditStartOn(program, path, L"Events", &grid));
  std::vector<std::wstring> first, seen;
  ASSERT_TRUE(program.WaitUntil([&] { return (first = CopiedDetailsLines(grid)).size() == 3; })) << program.Failure();
  ASSERT_NE(first[1], first[2]) << "the two events' rows differ by their times";
  const std::vector<std::wstring> turned{first[0], first[2], first[1]};

  // Sorted by Track (then start) to begin with: a click on Track turns it round.
  program.Click(grid, kCellEditTrackHeader);
  EXPECT_TRUE(program.WaitUntil([&] { return (seen = CopiedDetailsLines(grid)) == turned; }))
      << "after the Track header: " << CellEditText(seen.size() > 1 ? seen[1] : L"") << "; " << program.Failure();
  program.Click(grid, kCellEditStartHeader);
  EXPECT_TRUE(program.WaitUntil([&] { return (seen = CopiedDetailsLines(grid)) == first; }))
      << "after the Start header: " << CellEditText(seen.size() > 1 ? seen[1] : L"") << "; " << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
