// The Track Motion window's workspace as a preference: the property pane's
// width typed on the Preferences' Internal page is kept, and the program
// started again opens the Track Motion window with its pane that wide. The
// width the user then drags the pane's splitter to is kept at the exit.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/internalpage.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/propertygrids.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"

namespace journey {
namespace trackmotionsettings {
namespace {

constexpr wchar_t kPaneWidthMetric[] = L"10809";
constexpr wchar_t kOpenLastMetric[] = L"10004";
constexpr wchar_t kPaneWidthFilter[] = L"track motion property pane";
constexpr wchar_t kPaneWidthName[] = L"Track Motion property pane width";
constexpr long kFactoryPaneWidth = 220;
constexpr long kTypedPaneWidth = 300;
constexpr int kDragged = 40;           // pixels the splitter is dragged right
constexpr int kIntoTheSplitter = 2;    // right of the pane, inside the gap before the views
constexpr wchar_t kTrackMotionClass[] = L"Tavro.Class.TrackMotion";
constexpr int kClassLength = 64;

long Width(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r.right - r.left;
}

// The Track Motion window holding the grid, or null.
HWND TrackMotionWindowOf(HWND grid) {
  for (HWND w = grid; w; w = GetParent(w)) {
    wchar_t name[kClassLength] = {};
    GetClassNameW(w, name, kClassLength);
    if (std::wstring(name) == kTrackMotionClass) return w;
  }
  return nullptr;
}

TEST(TrackMotionSettingsJourney, ThePaneWidthTypedOnTheInternalPageOpensTheWindowAndTheDraggedOneIsKept) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const KeyTreeSnapshot settings{L""};
  const StoreSnapshot snapshot;
  StoreNumber(kOpenLastMetric, 0);
  StoreNumber(kPaneWidthMetric, kFactoryPaneWidth);
  {
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StartOnInternalPage(program, &sheet);
    ASSERT_NE(page, nullptr) << program.Failure();
    ASSERT_TRUE(InternalTypeRow(program, page, kPaneWidthFilter, kPaneWidthName, std::to_wstring(kFactoryPaneWidth),
                                std::to_wstring(kTypedPaneWidth)))
        << program.Failure();
    ASSERT_TRUE(CloseSheet(program, sheet, IDOK)) << program.Failure();
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredNumber(kPaneWidthMetric), kTypedPaneWidth) << "the typed width is not kept";

  const std::wstring work = WorkFolder(L"TrackMotionPaneWidth");
  const std::wstring still = work + L"bars.png";
  const std::wstring project = work + L"pane.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOfMediaCopy(L"bars75.png", still, project));
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
    HWND grid = OpenTrackMotionGrid(program);
    ASSERT_NE(grid, nullptr) << "no Track Motion window: " << program.Failure();
    EXPECT_TRUE(program.WaitUntil([&] { return Width(grid) == kTypedPaneWidth; }))
        << "the pane opens " << Width(grid) << " pixels wide, not the stored " << kTypedPaneWidth;
    HWND window = TrackMotionWindowOf(grid);
    ASSERT_NE(window, nullptr);
    RECT pane{};
    GetWindowRect(grid, &pane);
    POINT from{pane.right + kIntoTheSplitter, (pane.top + pane.bottom) / 2};
    ScreenToClient(window, &from);
    program.Drag(window, from, POINT{from.x + kDragged, from.y});
    EXPECT_TRUE(program.WaitUntil([&] { return Width(grid) == kTypedPaneWidth + kDragged; }))
        << "the dragged splitter leaves the pane " << Width(grid) << " pixels wide";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredNumber(kPaneWidthMetric), kTypedPaneWidth + kDragged) << "the dragged width is not kept";
  DeleteFileW(project.c_str());
  DeleteFileW(still.c_str());
}

}  // namespace
}  // namespace trackmotionsettings
}  // namespace journey
