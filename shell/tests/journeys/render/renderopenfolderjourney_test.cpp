// The render progress window's Open Folder, as a user meets it: a sound sox
// wrote, opened by tavro.exe and rendered through File > Render As to a wave
// file; the window stays in its completed state, its Open and Open Folder
// buttons enabled, and a click of Open Folder brings up a folder window of
// another process on the render's folder and closes the progress window,
// whether the stored options name the system's explorer's command line
// (exploring, the rendered file selected) or the shell's opening of the folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "shell/files/render/renderprogressdialog.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/topwindows.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/render/renderasrun.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kOpenFolderTemplate[] = L"44,100 Hz, 16 Bit, Stereo, PCM";
constexpr wchar_t kOpenFolderOptionsSetting[] = L"10853";     // "Open Folder After Render Options"
constexpr wchar_t kOpenFolderCloseSetting[] = L"10617";       // "Close Render Dialog on Complete"
constexpr wchar_t kOpenFolderName[] = L"render open folder";  // the work folder's last part

struct OpenFolderCase {
  const char* name;
  DWORD options;
};
const OpenFolderCase kOpenFolderCases[] = {
    {"ExplorerSelectingTheFile", 0x1 | 0x2 | 0x4},  // explorer's command line, "/select" and "/e"
    {"TheShellOpeningTheFolder", 0x0},
};

class RenderOpenFolderJourney : public ::testing::TestWithParam<OpenFolderCase> {};

TEST_P(RenderOpenFolderJourney, OpenFolderShowsTheRendersFolderAndClosesTheWindow) {
  const StoreSnapshot store;  // the render keeps the last format chosen
  StoreNumber(kOpenFolderOptionsSetting, GetParam().options);
  StoreNumber(kOpenFolderCloseSetting, 0);
  const std::wstring work = WorkFolder(kOpenFolderName);
  const std::wstring sound = work + L"tone.wav";
  ASSERT_EQ(RunHostProgram("sox", {"-n", "-r", "44100", "-b", "16", "-c", "2", UnixPath(sound), "synth", "1", "sine",
                                   "440"},
                           work),
            0u);
  ASSERT_EQ(OtherProgramWindowTitled(0, kOpenFolderName), nullptr) << "a folder window was left open";
  RunningProgram program;
  ASSERT_STEP(program.StartIdle(L"\"" + sound + L"\""), program);
  std::wstring out;
  HWND dialog = nullptr;
  ASSERT_EQ(StartRenderThroughTheDialog(program, L"Wave", kOpenFolderTemplate, work + L"shown.wav", &out, &dialog), "");
  HWND progress = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    progress = program.OpenBox();
    return progress && progress != dialog && WindowText(progress) == L"Render As" && GetDlgItem(progress, IDCANCEL) &&
           WindowText(GetDlgItem(progress, IDCANCEL)) == L"Close";
  }), program);
  HWND open = GetDlgItem(progress, kRenderDialogOpen), folder = GetDlgItem(progress, kRenderDialogOpenFolder);
  ASSERT_NE(folder, nullptr);
  EXPECT_TRUE(IsWindowVisible(open) && IsWindowEnabled(open)) << "Open names the one file rendered";
  EXPECT_TRUE(IsWindowVisible(folder) && IsWindowEnabled(folder));
  program.ClickBoxButton(progress, kRenderDialogOpenFolder);
  HWND shown = nullptr;
  const DWORD process = GetProcessId(program.Process());
  EXPECT_TRUE(program.WaitUntil(
      [&] { return (shown = OtherProgramWindowTitled(process, kOpenFolderName)) != nullptr; }, 30000))
      << "no folder window on the render's folder; " << program.Failure();
  EXPECT_TRUE(program.WaitUntil([&] { return !IsWindow(progress); })) << "the progress window stayed; " << program.Failure();
  if (shown) {
    wchar_t title[512] = L"";
    GetWindowTextW(shown, title, 512);
    std::printf("the folder window: %s\n", Narrow(title).c_str());
    PostMessageW(shown, WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.WaitUntil([&] { return !IsWindow(shown); })) << "the folder window did not close";
  }
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  DeleteFileW(out.c_str());
}

INSTANTIATE_TEST_SUITE_P(Options, RenderOpenFolderJourney, ::testing::ValuesIn(kOpenFolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace journey
