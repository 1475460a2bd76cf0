// A command line handed over while the user has a modal dialog or box of
// the program open waits for it: run under it, a line that saves, opens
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
// File > Publish, which this build does not have: the command's box says so.
constexpr UINT kUnderDialogPublishCommand = 32156;

// Help > About from the keyboard: Alt+H, Up to its last item, Return.
HWND UnderDialogOpenAbout(RunningProgram& program) {
  program.PressKeys({VK_MENU, 'H'});
  std::vector<INPUT> keys;
  for (WORD key : {VK_UP, VK_RETURN}) {
    keys.push_back(KeyInput(key, false));
    keys.push_back(KeyInput(key, true));
  }
  SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
  HWND dialog = nullptr;
  program.WaitUntil([&] {
    dialog = program.FindOwnWindow(kUnderDialogAboutTitle);
    return dialog && IsWindowVisible(dialog);
  });
  return dialog;
}

// A command that fails: its box.
HWND UnderDialogOpenCommandBox(RunningProgram& program) {
  PostMessageW(program.Frame(), WM_COMMAND, kUnderDialogPublishCommand, 0);
  HWND box = nullptr;
  program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr; });
  return box;
}

TEST(HandOverUnderDialogJourney, ALineHandedOverWhileADialogOrBoxIsOpenRunsOnceItIsClosed) {
  if (MediaFolder().empty()) GTEST_SKIP() << "no journey media (TAVRO_JOURNEY_MEDIA)";
  const std::wstring work = WorkFolder(L"hand over under dialog");
  const std::wstring tone = MediaFolder() + L"tone.wav", project = work + L"open.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(tone), project));
  struct Case {
    const char* name;
    HWND (*open)(RunningProgram&);
  };
  const Case cases[] = {{"the About box", &UnderDialogOpenAbout}, {"a failed command's box", &UnderDialogOpenCommandBox}};
  int index = 0;
  for (const Case& c : cases) {
    const std::wstring saved = work + L"saved" + std::to_wstring(index++) + L".tav";
    RunningProgram program;
    ASSERT_TRUE(program.Start(Quoted(project))) << program.Failure();
    ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
    program.AllowBoxes(true);
    HWND dialog = c.open(program);
    ASSERT_TRUE(dialog && IsWindowVisible(dialog)) << c.name << " did not open; " << program.Failure();

    EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(saved)), 0u) << c.name << ": " << program.Failure();
    const DWORD since = GetTickCount();
    program.WaitUntil([&] { return FileExists(saved) || GetTickCount() - since >= kUnderDialogWaitMs; });
    EXPECT_FALSE(FileExists(saved)) << "the handed-over save ran under " << c.name;
    ASSERT_TRUE(IsWindow(dialog)) << c.name;

    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(dialog); })) << c.name << ": " << program.Failure();
    ASSERT_TRUE(program.WaitUntil([&] {
      return FileExists(saved) && ReadProject(saved).CountEvents(QZTRACK_AUDIO, tone) == 1;
    })) << "the line did not run once " << c.name << " was closed; " << program.Failure();
    EXPECT_EQ(program.Close(), 0u) << c.name << ": " << program.Failure();
  }
}

}  // namespace
}  // namespace journey
