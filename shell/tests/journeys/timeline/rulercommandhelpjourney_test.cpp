// A command marker inserted with its key (C in the timeline) as a user
// meets its help: F1 in the Command Properties dialog names its topic in
// the status bar (there is no help viewer); the dialog stays open. (The
// caption's help button is checked on the dialog itself, in
// cmdtemplates_tests.)
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kCommandHelpTrackView[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kCommandHelpShown[] = L"Help topic 90019";

TEST(CommandMarkerHelpJourney, F1NamesTheDialogsTopic) {
  RunningProgram program;
  ASSERT_STEP(program.Start(L"") && program.WaitForStatus(L"Init Complete") && program.WaitForStatus(L"Idle"), program);
  HWND bar = program.FindChild(L"QzStatusBar");
  ASSERT_NE(bar, nullptr);
  // The timeline takes the keyboard with a click in its event area, then C.
  HWND view = program.FindChild(kCommandHelpTrackView);
  ASSERT_NE(view, nullptr);
  RECT client{};
  GetClientRect(view, &client);
  SetForegroundWindow(program.Frame());
  program.Click(view, {client.right * 2 / 3, client.bottom * 2 / 3});
  ASSERT_STEP(program.WaitUntil([&] {
    HWND focus = program.FocusWindow();
    return focus == view || IsChild(view, focus);
  }), program);
  program.AllowBoxes(true);
  TapKeys({'C'});
  HWND dialog = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    dialog = program.FindOwnWindow(L"Command Properties");
    return dialog && IsWindowVisible(dialog) && IsChild(dialog, program.FocusWindow());
  }), program);
  TapKeys({VK_F1});
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(bar).rfind(kCommandHelpShown, 0) == 0; }), program)
      << Narrow(WindowText(bar));
  EXPECT_TRUE(IsWindowVisible(dialog)) << "the dialog stays open";
  program.ClickBoxButton(dialog, IDCANCEL);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(dialog); }), program);
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
