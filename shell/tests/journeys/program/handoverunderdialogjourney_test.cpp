// A command line handed over while the user has a modal dialog of the
// program open waits for the dialog: run under it, a line that saves, opens
// or closes a project would act behind the dialog's back (the dialog then
// goes on with a project the line changed or replaced). The second instance
// is answered at once all the same, and the line runs as soon as the dialog
// is closed.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "model/core/track.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr wchar_t kUnderDialogAboutTitle[] = L"About Tavro Raz";
// Long enough for a line run at once to have written its save.
constexpr DWORD kUnderDialogWaitMs = 3000;

TEST(HandOverUnderDialogJourney, ALineHandedOverWhileADialogIsOpenRunsOnceTheDialogIsClosed) {
  if (MediaFolder().empty()) GTEST_SKIP() << "no journey media (TAVRO_JOURNEY_MEDIA)";
  const std::wstring work = WorkFolder(L"hand over under dialog");
  const std::wstring tone = MediaFolder() + L"tone.wav", project = work + L"open.tav", saved = work + L"saved.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(QuotedArgument(tone), project));

  RunningProgram program;
  ASSERT_TRUE(program.Start(QuotedArgument(project))) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  // Help > About from the keyboard: Alt+H, Up to its last item, Return.
  program.AllowBoxes(true);
  program.PressKeys({VK_MENU, 'H'});
  std::vector<INPUT> keys;
  for (WORD key : {VK_UP, VK_RETURN}) {
    keys.push_back(KeyInput(key, false));
    keys.push_back(KeyInput(key, true));
  }
  SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
  HWND dialog = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    dialog = program.FindOwnWindow(kUnderDialogAboutTitle);
    return dialog && IsWindowVisible(dialog);
  })) << program.Failure();

  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + QuotedArgument(saved)), 0u) << program.Failure();
  const DWORD since = GetTickCount();
  program.WaitUntil([&] { return FileExists(saved) || GetTickCount() - since >= kUnderDialogWaitMs; });
  EXPECT_FALSE(FileExists(saved)) << "the handed-over save ran under the open dialog";
  ASSERT_TRUE(IsWindow(dialog));

  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(dialog); })) << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] { return FileExists(saved) && ReadProject(saved).CountEvents(QZTRACK_AUDIO, tone) == 1; }))
      << "the line did not run once the dialog was closed; " << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
