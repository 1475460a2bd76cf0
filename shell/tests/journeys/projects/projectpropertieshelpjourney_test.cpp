// File > Properties' help as a user asks for it: F1 on a control of the
// Video page and of the Ruler page, and the caption's help button on the
// Summary page, name each page's topic in the status bar (there is no help
// viewer); the sheet stays open.
#include <gtest/gtest.h>

#include <windows.h>
#include <prsht.h>

#include <string>

#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr WPARAM kPropertiesHelpFileProperties = 32141;  // File > Properties...
constexpr int kPropertiesHelpWidth = 1504;               // Video page
constexpr int kPropertiesHelpTempo = 1421;               // Ruler page
constexpr int kPropertiesHelpRulerTab = 2, kPropertiesHelpSummaryTab = 3;

// F1 typed into the page's control once it has the keyboard; the status bar's text begins with `shown`.
::testing::AssertionResult PropertiesHelpF1(RunningProgram& program, HWND page, int id, HWND bar,
                                            const std::wstring& shown) {
  HWND control = GetDlgItem(page, id);
  if (!control) return ::testing::AssertionFailure() << "no control " << id;
  RECT r{};
  GetClientRect(control, &r);
  program.Click(control, {r.right / 2, r.bottom / 2});
  if (!program.WaitUntil([&] { return program.FocusWindow() == control; }))
    return ::testing::AssertionFailure() << "the control does not take the keyboard";
  TapKeys({VK_F1});
  if (!program.WaitUntil([&] { return WindowText(bar).rfind(shown, 0) == 0; }))
    return ::testing::AssertionFailure() << "the status bar shows \"" << Narrow(WindowText(bar)) << "\"";
  return ::testing::AssertionSuccess();
}

TEST(ProjectPropertiesHelpJourney, F1AndTheCaptionsHelpButtonNameThePagesTopic) {
  RunningProgram program;
  ASSERT_STEP(program.StartIdle(L""), program);
  HWND bar = program.FindChild(L"QzStatusBar");
  ASSERT_NE(bar, nullptr);
  PostMessageW(program.Frame(), WM_COMMAND, kPropertiesHelpFileProperties, 0);
  HWND sheet = nullptr, page = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    sheet = program.FindOwnWindow(L"Project Properties");
    page = sheet ? reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr;
    return page && GetDlgItem(page, kPropertiesHelpWidth);
  }), program);
  EXPECT_TRUE(PropertiesHelpF1(program, page, kPropertiesHelpWidth, bar, L"Help topic 99066"));

  ASSERT_TRUE(ClickTab(program, sheet, kPropertiesHelpRulerTab));
  page = ShownPage(sheet);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(PropertiesHelpF1(program, page, kPropertiesHelpTempo, bar, L"Help topic 99068"));

  ASSERT_TRUE(ClickTab(program, sheet, kPropertiesHelpSummaryTab));
  // What the caption's help button sends.
  PostMessageW(sheet, WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(bar).rfind(L"Help topic 99069", 0) == 0; }), program)
      << Narrow(WindowText(bar));
  EXPECT_TRUE(IsWindow(sheet)) << "the sheet stays open";
  ASSERT_STEP(CloseSheet(program, sheet, IDCANCEL), program);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
