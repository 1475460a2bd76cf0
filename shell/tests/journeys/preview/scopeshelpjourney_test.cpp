// The Video Scopes window's help as a user meets it: F1 in the window's
// settings dialog, and What's This (Shift+F1) then a click on the scopes, name the window's
// topic in the status bar (there is no help viewer); each in a run of its own,
// so that each names the topic afresh.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kScopesHelpViewClass[] = L"__ScopesViewClass__";
constexpr wchar_t kScopesHelpShown[] = L"Help topic 99211";
constexpr wchar_t kScopesHelpSettingsTitle[] = L"Video Scopes Settings";
constexpr int kScopesHelpSettingsButton = 32981;

// The program started and the Video Scopes shown with their key; their view.
HWND ScopesHelpJourneyOpen(RunningProgram& program) {
  if (!program.StartIdle(L"")) return nullptr;
  program.PressKeys({VK_CONTROL, VK_MENU, '2'});
  HWND view = nullptr;
  program.WaitUntil([&] {
    view = FindDescendant(program.Frame(), kScopesHelpViewClass);
    HWND floating = view ? nullptr : program.FindOwnWindow(L"Video Scopes");
    if (floating) view = FindDescendant(floating, kScopesHelpViewClass);
    return view && IsWindowVisible(view);
  });
  return view && IsWindowVisible(view) ? view : nullptr;
}

bool ScopesHelpJourneyShown(HWND bar) { return WindowText(bar).rfind(kScopesHelpShown, 0) == 0; }

TEST(ScopesHelpJourney, F1InTheSettingsDialogNamesTheWindowsTopic) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  RunningProgram program;
  HWND view = ScopesHelpJourneyOpen(program);
  ASSERT_NE(view, nullptr) << "Ctrl+Alt+2 showed no Video Scopes; " << program.Failure();
  HWND bar = program.FindChild(L"QzStatusBar");
  ASSERT_NE(bar, nullptr);
  HWND toolbar = FindDescendant(GetParent(view), TOOLBARCLASSNAMEW);
  ASSERT_NE(toolbar, nullptr) << "the scopes' toolbar";
  // The button's place, written by the toolbar into the program's own memory
  // (a pointer of this process would have it write over whatever the program
  // keeps at that address).
  RECT button{};
  ASSERT_TRUE(program.AskRect(toolbar, TB_GETRECT, kScopesHelpSettingsButton, &button)) << "the settings button's place";
  ASSERT_GT(button.right, button.left) << "the settings button has no width";
  program.AllowBoxes(true);
  program.Click(toolbar, POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
  HWND dialog = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    dialog = program.FindOwnWindow(kScopesHelpSettingsTitle);
    return dialog && IsWindowVisible(dialog) && IsChild(dialog, program.FocusWindow());
  }), program) << "the settings button opened no dialog";
  EXPECT_FALSE(ScopesHelpJourneyShown(bar)) << "the topic is named before F1";
  TapKeys({VK_F1});
  ASSERT_STEP(program.WaitUntil([&] { return ScopesHelpJourneyShown(bar); }), program)
      << "F1 in the settings: " << Narrow(WindowText(bar));
  EXPECT_TRUE(IsWindowVisible(dialog)) << "the dialog stays open";
  program.ClickBoxButton(dialog, IDCANCEL);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(dialog); }), program);
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// What's This (Shift+F1), then a click on the scopes.
TEST(ScopesHelpJourney, WhatsThisOnTheScopesNamesTheirTopic) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  RunningProgram program;
  HWND view = ScopesHelpJourneyOpen(program);
  ASSERT_NE(view, nullptr) << "Ctrl+Alt+2 showed no Video Scopes; " << program.Failure();
  HWND bar = program.FindChild(L"QzStatusBar");
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(ScopesHelpJourneyShown(bar)) << "the topic is named before the click";
  program.PressKeys({VK_SHIFT, VK_F1});
  // The help mode holds the mouse for the frame until something is clicked.
  const DWORD thread = GetWindowThreadProcessId(program.Frame(), nullptr);
  ASSERT_STEP(program.WaitUntil([&] {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(thread, &info) && info.hwndCapture == program.Frame();
  }), program) << "What's This help did not start";
  RECT client{};
  GetClientRect(view, &client);
  program.Click(view, {client.right / 2, client.bottom * 3 / 4});
  ASSERT_STEP(program.WaitUntil([&] { return ScopesHelpJourneyShown(bar); }), program)
      << "What's This on the scopes: " << Narrow(WindowText(bar));
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
