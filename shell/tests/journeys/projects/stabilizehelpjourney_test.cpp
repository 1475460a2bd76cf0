// The Stabilize Media dialog's help as a user asks for it in tavro.exe: a
// video clip opened from the command line, its media menu's Stabilize (a
// right click on it in the Project Media window, then Z), then F1 on the
// dialog's profile list: the status bar names the dialog's topic (there is
// no help viewer) and the dialog stays open; Cancel closes it with nothing
// made.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

constexpr wchar_t kStabilizeHelpTitle[] = L"Stabilize Media";
constexpr int kStabilizeHelpProfileList = 2204;
constexpr wchar_t kStabilizeHelpShown[] = L"Help topic 90076";


TEST(StabilizeHelpJourney, F1InTheStabilizeDialogNamesItsTopic) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"StabilizeHelp"), clip = work + L"shaky.dv";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"clip.dv").c_str(), clip.c_str(), FALSE));
  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(clip))) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  HWND bar = program.FindChild(L"QzStatusBar");
  ASSERT_NE(bar, nullptr);
  HWND list = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (list = PoolList(program)) && ListView_GetItemCount(list) == 1; }))
      << "the Project Media window shows the clip; " << program.Failure();
  POINT item{};
  ASSERT_TRUE(program.WaitUntil([&] { return ShownItemPoint(program, list, 0, &item); }));
  program.Click(list, item);
  program.AllowBoxes(true);
  HWND dialog = OpenFromMediaMenu(program, list, item, 'Z', [&] { return program.FindOwnWindow(kStabilizeHelpTitle); });
  ASSERT_NE(dialog, nullptr) << "the media menu's Z opened no Stabilize Media dialog; " << program.Failure();
  HWND profiles = GetDlgItem(dialog, kStabilizeHelpProfileList);
  ASSERT_NE(profiles, nullptr);
  ASSERT_TRUE(program.WaitUntil([&] { return program.FocusWindow() == profiles; }))
      << "the profile list does not have the keyboard";
  TapKeys({VK_F1});
  EXPECT_TRUE(program.WaitUntil([&] { return WindowText(bar).rfind(kStabilizeHelpShown, 0) == 0; }))
      << "the status bar shows \"" << Narrow(WindowText(bar)) << "\"";
  EXPECT_TRUE(IsWindow(dialog)) << "the dialog stays open";
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(program.WaitUntil([&] { return !IsWindow(dialog); })) << "Cancel leaves the dialog open";
  EXPECT_TRUE(program.WaitUntil([&] { return ListView_GetItemCount(list) == 1; })) << "a cancel made no sub-clip";
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring&) { return IDNO; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
