// The advanced sync sheet's help, as a user reaches it: on the Sync page the
// user chooses the test prefix's MIDI device for the time code, the clock
// and the chase, clicks Advanced..., and presses F1 on a control of each of
// its three pages; the status bar names each page's own topic (there is no
// help viewer), not the Sync page's. Both sheets are cancelled.
#include <gtest/gtest.h>

#include <string>

#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/midicapture.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"

namespace journey {
namespace syncadvancedhelp {  // named: the journeys are built as unity files
namespace {

#ifndef ASSERT_STEP
#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()
#endif

constexpr wchar_t kLoopbackDevice[] = L"Tavro Loopback 1";
constexpr wchar_t kAdvancedCaption[] = L"Advanced Sync Preferences";
constexpr int kTimeCodeOut = 1334, kClockOut = 1339, kTimeCodeIn = 1483, kAdvanced = 1484;  // the Sync page's
struct AdvancedPage {
  int control;  // one of the page's controls, clicked before F1
  const wchar_t* topic;
};
// The pages in the sheet's order: time code in, time code out, clock out.
constexpr AdvancedPage kPages[] = {
    {1319, L"Help topic 99059"},  // free-wheel
    {1506, L"Help topic 99060"},  // no full-frame messages
    {1364, L"Help topic 99061"},  // Start instead of Continue
};

// The entry of that text chosen in the page's list, as the list tells the
// page of a choice; false when the list has no such entry.
bool ChooseEntry(HWND page, int id, const std::wstring& text) {
  HWND box = GetDlgItem(page, id);
  const LRESULT at = SendMessageW(box, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text.c_str()));
  if (at < 0) return false;
  SendMessageW(box, CB_SETCURSEL, WPARAM(at), 0);
  SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), LPARAM(box));
  return true;
}

TEST(DevicePagesJourney, F1OnEachAdvancedSyncPageNamesItsOwnTopic) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  ASSERT_TRUE(HasMidiOutDevice(kLoopbackDevice))
      << "the test prefix has no \"Tavro Loopback 1\" MIDI device (scripts/lib.sh installs it)";
  RunningProgram program;
  HWND sheet = nullptr;
  HWND sync = StartOnPage(program, L"", kTimeCodeOut, &sheet);
  ASSERT_NE(sync, nullptr) << "no Sync page; " << program.Failure();
  HWND bar = program.FindChild(L"QzStatusBar");
  ASSERT_NE(bar, nullptr);
  for (int id : {kTimeCodeOut, kClockOut, kTimeCodeIn}) ASSERT_TRUE(ChooseEntry(sync, id, kLoopbackDevice)) << id;
  // The advanced sheet is the program's own modal window, not an unasked box.
  program.AllowBoxes(true);
  ClickButton(program, sync, kAdvanced);
  HWND advanced = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (advanced = FindWindowW(L"#32770", kAdvancedCaption)) != nullptr; }),
              program) << "no advanced sheet";
  ASSERT_EQ(TabCount(advanced), 3);
  for (int tab = 0; tab < 3; ++tab) {
    SCOPED_TRACE(tab);
    ASSERT_STEP(ClickTab(program, advanced, tab), program);
    HWND page = ShownPageWith(advanced, kPages[tab].control);
    ASSERT_NE(page, nullptr) << "the page shows no control " << kPages[tab].control;
    HWND control = GetDlgItem(page, kPages[tab].control);
    ClickButton(program, page, kPages[tab].control);
    ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == control; }), program);
    TapKeys({VK_F1});
    ASSERT_STEP(program.WaitUntil([&] { return WindowText(bar).rfind(kPages[tab].topic, 0) == 0; }), program)
        << std::string(WindowText(bar).begin(), WindowText(bar).end());
  }
  ASSERT_STEP(CloseSheet(program, advanced, IDCANCEL), program);
  ASSERT_STEP(CloseSheet(program, sheet, IDCANCEL), program);
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace syncadvancedhelp
}  // namespace journey
