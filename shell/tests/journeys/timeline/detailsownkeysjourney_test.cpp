// Keys the user bound in the Edit Details window's own list win there over
// the frame's: with a key map file binding Details.Copy to Ctrl+Shift+T (the
// Global list's Show Fade Lengths) and Details.Delete to Ctrl+Z (the common
// list's Undo), those keys typed into the focused grid copy its rows and
// take the event out of the project; Ctrl+S, which the window does not
// bind, still saves, and Ctrl+Z typed on the timeline is still Undo.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/detailswindow.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/keptkeymapfile.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

const char kOwnKeysMap[] =
    "[QzKeyMap]\r\nName=Journey Details Keys\r\n"
    "[EditDetails]\r\nDetails.Copy=Ctrl+Shift+T\r\nDetails.Delete=Ctrl+Z\r\n";


// The saved project's event count; -1 until the file opens.
int OwnKeysSavedEvents(const std::wstring& path) {
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return -1;
  int count = 0;
  for (int t = 0; project->tracks && t < project->tracks->count; ++t) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    count += track->events ? track->events->count : 0;
  }
  Project_Destroy(project, TRUE, FALSE);
  return count;
}

// Ctrl+S until the saved file holds `events` events (typed into the window
// in front when `here`, else into the frame); the last count read in *seen.
bool OwnKeysSaveHolds(RunningProgram& program, const std::wstring& path, bool here, int events, int* seen) {
  return SaveUntilHolds(program, path, here, [&] { return (*seen = OwnKeysSavedEvents(path)) == events; });
}

TEST(DetailsOwnKeysJourney, KeysBoundInTheWindowsListWinOverTheGlobalAndUndoKeys) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring project = WorkFolder(L"DetailsOwnKeys") + L"tone.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), project));
  ASSERT_EQ(OwnKeysSavedEvents(project), 1);
  KeptKeyMapFile keyMap;
  ASSERT_TRUE(keyMap.Write(kOwnKeysMap));

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  EXPECT_EQ(program.OpenBox(), nullptr) << "the key map file loads without a box";
  HWND grid = OpenDetailsGrid(program);
  ASSERT_NE(grid, nullptr) << "no Edit Details window; " << program.Failure();
  program.Click(grid, {4, 4});  // the corner: the whole grid
  ASSERT_TRUE(program.WaitUntil([&] { return program.FocusWindow() == grid; })) << program.Failure();

  // Ctrl+Shift+T: the window's Copy, not the Global list's command.
  OpenClipboard(nullptr);
  EmptyClipboard();
  CloseClipboard();
  program.PressKeysHere({VK_CONTROL, VK_SHIFT, 'T'});
  const UINT rows = RegisterClipboardFormatW(L"Ulvo Tavro Data 5.0");
  EXPECT_TRUE(program.WaitUntil([&] { return IsClipboardFormatAvailable(rows) != FALSE; }))
      << "Ctrl+Shift+T put no rows on the clipboard; " << program.Failure();

  // Ctrl+Z: the window's Delete, not the frame's Undo.
  ASSERT_EQ(program.FocusWindow(), grid) << program.Failure();
  program.PressKeysHere({VK_CONTROL, 'Z'});
  int seen = -1;
  EXPECT_TRUE(OwnKeysSaveHolds(program, project, true, 0, &seen))
      << seen << " events saved after Ctrl+Z in the grid; " << program.Failure();

  // On the timeline Ctrl+Z is the frame's Undo: the event is back.
  ASSERT_NE(FocusTimeline(program), nullptr) << "the timeline did not take the keys; " << program.Failure();
  ASSERT_TRUE(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'})) << program.Failure();
  EXPECT_TRUE(OwnKeysSaveHolds(program, project, false, 1, &seen))
      << seen << " events saved after Ctrl+Z on the timeline; " << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
