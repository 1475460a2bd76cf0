// The clipboard keys typed into the focused Edit Details window act on its
// rows: with the whole grid selected, Ctrl+C copies the event row, Delete
// takes the event out of the project and Ctrl+V puts it back, each seen in
// the project saved with Ctrl+S. With the timeline focused afterwards,
// Ctrl+A, Ctrl+C and Ctrl+V copy and paste the events on the timeline.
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

namespace journey {
namespace {



struct KeyedEvent {
  int track;
  int64_t start;
  int64_t length;
  bool operator==(const KeyedEvent&) const = default;
};

// Every event of the saved project as (track, start, length); false until
// the file opens.
bool DetailsKeysSaved(const std::wstring& path, std::vector<KeyedEvent>* events) {
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return false;
  events->clear();
  for (int t = 0; project->tracks && t < project->tracks->count; ++t) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    for (int e = 0; track->events && e < track->events->count; ++e) {
      const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, e);
      events->push_back({t, event->start, event->length});
    }
  }
  Project_Destroy(project, TRUE, FALSE);
  return true;
}

// Ctrl+S until the saved file holds what `holds` wants; a box the keys
// brought up ends the wait with its text. `here`: typed into the window in
// front (the floating Edit Details window), else into the frame.
template <typename Holds>
bool DetailsKeysSaveHolds(RunningProgram& program, const std::wstring& path, bool here, Holds holds,
                          std::vector<KeyedEvent>* seen, std::wstring* box) {
  return SaveUntilHolds(program, path, here, [&] { return DetailsKeysSaved(path, seen) && holds(*seen); }, box);
}

std::string DetailsKeysText(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST(DetailsKeysJourney, CopyDeleteAndPasteTypedIntoTheFocusedWindowThenPasteOnTheTimeline) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring project = WorkFolder(L"DetailsKeys") + L"tone.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), project));
  std::vector<KeyedEvent> first;
  ASSERT_TRUE(DetailsKeysSaved(project, &first));
  ASSERT_EQ(first.size(), 1u);

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  HWND grid = OpenDetailsGrid(program);
  ASSERT_NE(grid, nullptr) << "no Edit Details window; " << program.Failure();
  program.Click(grid, {4, 4});  // the corner: the whole grid
  ASSERT_TRUE(program.WaitUntil([&] { return program.FocusWindow() == grid; })) << program.Failure();
  ASSERT_NE(GetAncestor(grid, GA_ROOT), program.Frame()) << "the window floats: keys typed here are its own";

  OpenClipboard(nullptr);
  EmptyClipboard();
  CloseClipboard();
  program.PressKeysHere({VK_CONTROL, 'C'});
  const UINT rows = RegisterClipboardFormatW(L"Ulvo Tavro Data 5.0");
  EXPECT_TRUE(program.WaitUntil([&] { return IsClipboardFormatAvailable(rows) != FALSE; }))
      << "Ctrl+C put no rows on the clipboard; " << program.Failure();
  ASSERT_EQ(program.FocusWindow(), grid) << program.Failure();
  program.PressKeysHere({VK_DELETE});
  std::vector<KeyedEvent> seen;
  std::wstring box;
  EXPECT_TRUE(DetailsKeysSaveHolds(program, project, true, [](const std::vector<KeyedEvent>& e) { return e.empty(); },
                                   &seen, &box))
      << seen.size() << " events saved after Delete; box: " << DetailsKeysText(box) << "; " << program.Failure();
  ASSERT_TRUE(box.empty());
  // Delete and the save (a job that covers the frame) kept the focus in the
  // window: Ctrl+V is its own.
  ASSERT_EQ(program.FocusWindow(), grid) << program.Failure();
  program.PressKeysHere({VK_CONTROL, 'V'});
  EXPECT_TRUE(DetailsKeysSaveHolds(program, project, true, [&](const std::vector<KeyedEvent>& e) { return e == first; },
                                   &seen, &box))
      << seen.size() << " events saved after Ctrl+V; box: " << DetailsKeysText(box) << "; " << program.Failure();
  ASSERT_TRUE(box.empty());

  // The timeline focused: its own copy and paste.
  ASSERT_NE(FocusTimeline(program), nullptr) << "the timeline did not take the keys; " << program.Failure();
  program.PressKeys({VK_CONTROL, 'A'});
  program.PressKeys({VK_CONTROL, 'C'});
  program.PressKeys({VK_CONTROL, 'V'});
  EXPECT_TRUE(DetailsKeysSaveHolds(program, project, false, [](const std::vector<KeyedEvent>& e) { return e.size() == 2; },
                                   &seen, &box))
      << seen.size() << " events saved after Ctrl+V on the timeline; box: " << DetailsKeysText(box) << "; "
      << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
