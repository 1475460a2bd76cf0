// Cells of the Edit Details grid typed into and toggled by keys, in
// tavro.exe: a project of one audio event opened, View > Edit Details on its
// Events view, a click on the event's Track cell; "2" typed there and Enter
// move the event onto a new audio track at the end; Right to the Mute cell
// and Space mute the event; End to the Snap Offset cell and a time longer
// than the event keep the event's length as its snap offset. Each step is
// seen in the project saved with Ctrl+S typed into the window.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/detailswindow.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "timeline/edit/details/editdetailsgrid.h"

namespace journey {
namespace {

// The first row's Track cell (the first column, past the row header).
constexpr POINT kCellEditTrackCell{kGridRowHeaderWidth + 30, kGridHeaderHeight + kGridRowHeight / 2};
// Columns right of Track in the Events view's first layout up to Mute.
constexpr int kCellEditColumnsToMute = 12;

std::wstring CellEditQuoted(const std::wstring& path) { return L"\"" + path + L"\""; }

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

TEST(DetailsCellEditJourney, TrackTypedMuteToggledAndSnapOffsetKeptWithinTheEvent) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring path = WorkFolder(L"DetailsCellEdit") + L"tone.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(CellEditQuoted(MediaFolder() + L"tone.wav"), path));
  CellEditSaved first;
  ASSERT_TRUE(CellEditRead(path, &first));
  ASSERT_EQ(first.trackTypes, std::vector<int>{QZTRACK_AUDIO});
  ASSERT_EQ(first.eventTrack, 0);
  ASSERT_FALSE(first.muted);

  RunningProgram program;
  ASSERT_TRUE(program.Start(CellEditQuoted(path))) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Init Complete")) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  HWND grid = OpenDetailsGrid(program);
  ASSERT_NE(grid, nullptr) << "no Edit Details window; " << program.Failure();
  // The click makes the Track cell current (a click on the cell that already
  // was current opens its editor, which Escape closes unchanged).
  program.Click(grid, kCellEditTrackCell);
  ASSERT_TRUE(program.WaitUntil([&] {
    HWND focus = program.FocusWindow();
    return focus && (focus == grid || IsChild(grid, focus));
  })) << "focus in " << CellEditClassOf(program.FocusWindow()) << "; " << program.Failure();
  if (program.FocusWindow() != grid) program.PressKeysHere({VK_ESCAPE});
  ASSERT_TRUE(program.WaitUntil([&] { return program.FocusWindow() == grid; }))
      << "focus in " << CellEditClassOf(program.FocusWindow()) << "; " << program.Failure();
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

}  // namespace
}  // namespace journey
