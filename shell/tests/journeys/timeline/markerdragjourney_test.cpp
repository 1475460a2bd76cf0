// Dragging a marker along the marker bar of tavro.exe, snapping off: the user
// clicks the empty event area and puts a marker at the cursor with M, then
// drags the marker's flag to the right in the marker bar; the saved project
// holds it moved by the dragged pixels' time. A second drag cancelled with
// Escape before the button is let go leaves the marker where it was, and
// Ctrl+Z takes the first drag back. Each result is read in the project saved
// from a second instance's command line. A region's start dragged past its
// end stops there.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/base/qzlist.h"
#include "model/core/markers.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/cursorbox.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kMarkerDragTrackView[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kMarkerDragSnapping[] = L"10192";
constexpr wchar_t kMarkerDragOpenLastProject[] = L"10004";
constexpr wchar_t kMarkerDragLastProject[] = L"10006";
constexpr wchar_t kMarkerDragListWidth[] = L"10079";
constexpr wchar_t kMarkerDragStoredPlacements[] = L"101";
constexpr double kMarkerDragFrameRate = 30.0;  // the cursor box's frames
constexpr int kMarkerDragPixels = 60;
constexpr int kMarkerDragIntoFlag = 2;  // pixels below the flag's top: the label row
constexpr double kMarkerDragSecond = 10000000.0;


// The markers' positions (and lengths) in the project the running program saves as `path`.
std::vector<int64_t> MarkerDragSaved(RunningProgram& program, const std::wstring& path,
                                     std::vector<int64_t>* lengths = nullptr) {
  std::vector<int64_t> seen;
  DeleteFileW(path.c_str());
  if (!program.HandOverAndWait(L"-SAVEAS:" + Quoted(path))) return seen;
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return seen;
  for (int32_t i = 0; project->markers && i < project->markers->count; ++i) {
    const _qzmarker* m = *QzList_Item<_qzmarker*>(project->markers, i);
    seen.push_back(m->position);
    if (lengths) lengths->push_back(m->length);
  }
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

// The middle of the flag of the bar's first marker (a region's start flag), as the bar draws it.
bool MarkerDragFlag(RunningProgram& program, HWND strip, POINT* at) {
  RECT flag{};
  if (!program.WaitUntil([&] {
        flag = RECT{};
        return program.AskRect(strip, kMsgPaneItemRect, kPaneMarkerBar, &flag);
      }))
    return false;
  *at = POINT{(flag.left + flag.right - 1) / 2, flag.top + kMarkerDragIntoFlag};
  return true;
}

TEST(MarkerDragJourney, AMarkerDraggedAlongTheBarMovesAndEscapeOrUndoTakesItBack) {
  const StoreSnapshot kept;
  for (const wchar_t* name : {kMarkerDragLastProject, kMarkerDragListWidth, kMarkerDragStoredPlacements})
    DeleteStored(name);
  StoreNumber(kMarkerDragOpenLastProject, 0);
  StoreNumber(kMarkerDragSnapping, 0);
  const std::wstring work = WorkFolder(L"MarkerDragJourney");

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(L"")) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND strip = program.FindChild(kMarkerDragTrackView);
  ASSERT_NE(strip, nullptr);
  RECT client{};
  GetClientRect(strip, &client);
  program.PressKeys({VK_MENU, '0'});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);

  // The view's scale from two clicks in the empty event area, then the marker.
  const int y = (client.top + client.bottom) / 2;
  const int xMarker = client.right / 2, xOther = client.right * 3 / 4;
  program.Click(strip, POINT{xOther, y});
  const double other = CursorBoxSeconds(program, strip, kMarkerDragFrameRate);
  program.Click(strip, POINT{xMarker, y});
  const double at = CursorBoxSeconds(program, strip, kMarkerDragFrameRate);
  ASSERT_GT(other, at) << "the clicks did not move the cursor";
  const double perSecond = (xOther - xMarker) / (other - at);
  program.PressKeys({'M'});
  const std::vector<int64_t> put = MarkerDragSaved(program, work + L"put.tav");
  ASSERT_EQ(put.size(), 1u) << "M put no marker";

  // Dragged by its flag 60 pixels right along the bar.
  program.PressKeys({VK_MENU, '0'});
  POINT flag{};
  ASSERT_TRUE(MarkerDragFlag(program, strip, &flag)) << "the marker shows no flag in the bar";
  program.Drag(strip, flag, POINT{flag.x + kMarkerDragPixels, flag.y});
  const std::vector<int64_t> moved = MarkerDragSaved(program, work + L"moved.tav");
  ASSERT_EQ(moved.size(), 1u);
  const double movedSeconds = (moved[0] - put[0]) / kMarkerDragSecond;
  const double wanted = kMarkerDragPixels / perSecond;
  EXPECT_NEAR(movedSeconds, wanted, 2.0 / perSecond + 1.0 / kMarkerDragFrameRate)
      << "the marker did not follow the drag (" << perSecond << " pixels a second)";

  // A second drag, cancelled with Escape while the button is down.
  program.PressKeys({VK_MENU, '0'});
  ASSERT_TRUE(MarkerDragFlag(program, strip, &flag)) << "the moved marker shows no flag in the bar";
  program.Drag(strip, flag, POINT{flag.x + kMarkerDragPixels, flag.y}, false);
  program.PressKeysHere({VK_ESCAPE});
  program.LetGo(strip, POINT{flag.x + kMarkerDragPixels, flag.y});
  const std::vector<int64_t> cancelled = MarkerDragSaved(program, work + L"cancelled.tav");
  ASSERT_EQ(cancelled.size(), 1u);
  EXPECT_EQ(cancelled[0], moved[0]) << "Escape did not take the drag back";

  // Ctrl+Z takes the first drag back.
  program.PressKeys({VK_CONTROL, 'Z'});
  const std::vector<int64_t> undone = MarkerDragSaved(program, work + L"undone.tav");
  ASSERT_EQ(undone.size(), 1u);
  EXPECT_EQ(undone[0], put[0]) << "Ctrl+Z did not take the drag back";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// A region's start dragged far right along the bar stops at the region's end:
// the saved region starts where it ended, its length 0.
TEST(MarkerDragJourney, ARegionsStartDraggedPastItsEndStopsThere) {
  const std::wstring media = MediaFolder();
  if (media.empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot kept;
  for (const wchar_t* name : {kMarkerDragLastProject, kMarkerDragListWidth, kMarkerDragStoredPlacements})
    DeleteStored(name);
  StoreNumber(kMarkerDragOpenLastProject, 0);
  StoreNumber(kMarkerDragSnapping, 0);
  const std::wstring work = WorkFolder(L"MarkerDragRegionJourney");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", region = work + L"region.tav";
  ASSERT_TRUE(CopyFileW((media + L"tone.wav").c_str(), tone.c_str(), FALSE));
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(tone), made));
  // Wide enough at the first run's zoom for its start flag to show whole (a
  // narrow region's start flag gives way to its end flag).
  const int64_t start = static_cast<int64_t>(kMarkerDragSecond / 2), length = 2 * start;
  {
    QZPROJECT* project = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)) && project);
    _qzmarker* marker = nullptr;
    ASSERT_EQ(Marker_Create(&marker, start, length, QZMARKER_F_REGION, L"r", nullptr), S_OK);
    ASSERT_EQ(QzList_InsertList(project->markers, project->markers->count, &marker, 1), S_OK);
    ASSERT_EQ(Project_SaveToPath(project, region.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
    Project_Destroy(project, TRUE, FALSE);
  }
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(Quoted(region))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND strip = program.FindChild(kMarkerDragTrackView);
  ASSERT_NE(strip, nullptr);
  program.PressKeys({VK_MENU, '0'});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
  POINT flag{};
  ASSERT_TRUE(MarkerDragFlag(program, strip, &flag)) << "the region shows no start flag in the bar";
  RECT client{};
  GetClientRect(strip, &client);
  program.Drag(strip, flag, POINT{client.right - kMarkerDragPixels, flag.y});
  std::vector<int64_t> lengths;
  const std::vector<int64_t> moved = MarkerDragSaved(program, work + L"dragged.tav", &lengths);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0], start + length) << "the start did not stop at the region's end";
  EXPECT_EQ(lengths[0], 0) << "the region's end moved";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
