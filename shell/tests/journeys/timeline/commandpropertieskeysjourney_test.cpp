// The Command Properties dialog of a command marker inserted with its key (C
// in the timeline) is the program's modeless dialog while it is up: the frame
// takes no input, the dialog keys reach it through the program's own loop
// (Tab moves to its next control, Escape is its Cancel), and the frame takes
// input again once it is gone.
#include <gtest/gtest.h>

#include <windows.h>

#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kKeysTrackView[] = L"UlvoFerrantInc_TrackView";
constexpr int kPositionBox = 1861;  // the dialog's one-line position box

TEST(CommandPropertiesKeysJourney, TabAndEscapeReachTheDialogInTheProgramsLoop) {
  RunningProgram program;
  ASSERT_STEP(program.Start(L"") && program.WaitForStatus(L"Init Complete") && program.WaitForStatus(L"Idle"), program);
  HWND view = program.FindChild(kKeysTrackView);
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
  EXPECT_FALSE(IsWindowEnabled(program.Frame())) << "the frame takes no input while the dialog is up";
  HWND position = GetDlgItem(dialog, kPositionBox);
  ASSERT_NE(position, nullptr);
  program.Click(position, {4, 4});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == position; }), program);
  TapKeys({VK_TAB});
  ASSERT_STEP(program.WaitUntil([&] {
    HWND focus = program.FocusWindow();
    return focus != position && IsChild(dialog, focus);
  }), program) << "Tab moves to the dialog's next control";
  TapKeys({VK_ESCAPE});
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }), program)
      << "Escape is the dialog's Cancel";
  ASSERT_STEP(program.WaitUntil([&] { return IsWindowEnabled(program.Frame()) != FALSE; }), program)
      << "the frame takes input again";
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
