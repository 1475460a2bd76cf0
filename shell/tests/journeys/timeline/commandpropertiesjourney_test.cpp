// The Command Properties dialog of a command marker inserted with its key (C
// in the timeline), as a user meets it: it runs in the program's own loop, so
// Tab moves through its controls and Escape is its Cancel while the frame
// takes no input; F1 names its help topic in the status bar (there is no help
// viewer) and the dialog stays open. (The caption's help button is checked on
// the dialog itself, in cmdtemplates_tests.)
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/commandpropertiesdialog.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kCommandHelpShown[] = L"Help topic 90019";
constexpr int kPositionBox = 1861;  // the dialog's one-line position box

TEST(CommandPropertiesKeysJourney, TabAndEscapeReachTheDialogInTheProgramsLoop) {
  const StoreSnapshot store;  // the command bar it shows is kept shown at the exit
  RunningProgram program;
  HWND dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenCommandPropertiesByKey(program, &dialog));
  // The loop disables the frame as it starts, just after the dialog shows.
  EXPECT_TRUE(program.WaitUntil([&] { return IsWindowEnabled(program.Frame()) == FALSE; }))
      << "the frame takes no input while the dialog is up";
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

TEST(CommandMarkerHelpJourney, F1NamesTheDialogsTopic) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  RunningProgram program;
  HWND dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenCommandPropertiesByKey(program, &dialog));
  HWND bar = program.FindChild(L"QzStatusBar");
  ASSERT_NE(bar, nullptr);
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
