// The status bar's help for a control view's item of the View menu in
// tavro.exe: with the tests' recording driver offering a titled view page,
// the keys walk the View menu down to the view's item and the status bar
// says which window the item shows; the menu closed, the help goes.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kViewHelpJourneyTitle[] = L"Fader Bank";
constexpr wchar_t kViewHelpJourneyText[] = L"Shows or hides the window named Fader Bank.";
// The View menu has fewer items than this: the walk comes round to where it began.
constexpr int kViewHelpJourneyMostSteps = 80;
// The stored control-view state: a view left open would open again by itself.
constexpr wchar_t kViewHelpJourneySurfaceState[] = L"Software\\Tavro Raz\\10.0\\Application\\External Control";

// The recording driver, quiet but for its log, offering one titled control view.
class ViewHelpJourneyDriver {
 public:
  explicit ViewHelpJourneyDriver(const std::wstring& log) {
    RegDeleteTreeW(HKEY_CURRENT_USER, kViewHelpJourneySurfaceState);
    SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", log.c_str());
    SetEnvironmentVariableW(L"TAVRO_SURFACE_PAGES", L"2");
    SetEnvironmentVariableW(L"TAVRO_SURFACE_PAGE_TITLE", kViewHelpJourneyTitle);
  }
  ~ViewHelpJourneyDriver() {
    SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", nullptr);
    SetEnvironmentVariableW(L"TAVRO_SURFACE_PAGES", nullptr);
    SetEnvironmentVariableW(L"TAVRO_SURFACE_PAGE_TITLE", nullptr);
  }
  ViewHelpJourneyDriver(const ViewHelpJourneyDriver&) = delete;
  ViewHelpJourneyDriver& operator=(const ViewHelpJourneyDriver&) = delete;
};

TEST(SurfaceViewHelpJourney, TheStatusBarSaysWhichWindowAControlViewsItemShows) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const ViewHelpJourneyDriver driver(WorkFolder(L"control view help") + L"driver");
  RunningProgram program;
  ASSERT_STEP(program.StartIdle(L""), program);
  HWND bar = program.FindChild(L"QzStatusBar");
  ASSERT_NE(bar, nullptr);
  program.PressKeys({VK_MENU, 'V'});
  ASSERT_STEP(program.WaitUntil([] { return PopupMenuUp(); }), program) << "Alt+V opened no menu";
  // Down through the menu, each item's help shown in turn, to the view's.
  bool reached = false;
  std::wstring last;
  for (int step = 0; step < kViewHelpJourneyMostSteps && !reached; ++step) {
    reached = program.WaitUntil([&] { return (last = WindowText(bar)) == kViewHelpJourneyText; }, 300);
    if (!reached) program.PressKeysHere({VK_DOWN});
  }
  EXPECT_TRUE(reached) << "no item of the View menu had the view's help; the bar last showed \"" << Narrow(last)
                       << "\"";
  program.PressKeysHere({VK_ESCAPE});
  program.PressKeysHere({VK_ESCAPE});
  ASSERT_STEP(program.WaitUntil([] { return !PopupMenuUp(); }), program) << "the menu stays";
  EXPECT_TRUE(program.WaitUntil([&] { return WindowText(bar).empty(); })) << Narrow(WindowText(bar));
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
