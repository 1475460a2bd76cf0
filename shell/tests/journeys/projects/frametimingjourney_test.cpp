// The Project Media window's frame-timing report in tavro.exe: the
// remove-unused button clicked with Ctrl, Alt and Shift held keeps the clip
// and writes "clip.dv.timing" beside it, headed with the product's name and
// version as the program names them, and a line for every frame the clip's
// reader counts.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "mediapool/mediapoolwindow.h"
#include "shell/app/programstate.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

std::string TimingFileText(const std::wstring& path) {
  std::string text;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return text;
  text.resize(GetFileSize(file, nullptr));
  DWORD got = 0;
  if (!ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &got, nullptr)) got = 0;
  text.resize(got);
  CloseHandle(file);
  return text;
}

std::vector<std::string> TimingLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string Ansi(const wchar_t* text) {
  char out[260] = {};
  WideCharToMultiByte(CP_ACP, 0, text, -1, out, sizeof out, nullptr, nullptr);
  return out;
}

HWND PoolToolbar(HWND pool) { return FindWindowExW(pool, nullptr, TOOLBARCLASSNAMEW, nullptr); }

TEST(FrameTimingJourney, TheRemoveUnusedButtonWithCtrlAltShiftWritesTheReport) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"PoolFrameTiming");
  const std::wstring clip = work + L"clip.dv", report = clip + L".timing";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"clip.dv").c_str(), clip.c_str(), FALSE));
  DeleteFileW(report.c_str());
  RunningProgram program;
  ASSERT_TRUE(program.Start(L"\"" + clip + L"\"")) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  HWND list = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (list = PoolList(program)) && ListView_GetItemCount(list) == 1; }))
      << "the Project Media window shows the clip; " << program.Failure();
  HWND toolbar = PoolToolbar(PoolWindowOf(list));
  ASSERT_NE(toolbar, nullptr);
  RECT button{};
  ASSERT_TRUE(program.AskRect(toolbar, TB_GETRECT, kPoolCmdRemoveUnused, &button)) << "no remove-unused button";
  SetForegroundWindow(program.Frame());
  // Alt first and let go last, after other keys: its release opens no menu.
  INPUT down[] = {KeyInput(VK_MENU, false), KeyInput(VK_CONTROL, false), KeyInput(VK_SHIFT, false)};
  SendInput(3, down, sizeof(INPUT));
  program.Click(toolbar, POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
  INPUT up[] = {KeyInput(VK_SHIFT, true), KeyInput(VK_CONTROL, true), KeyInput(VK_MENU, true)};
  SendInput(3, up, sizeof(INPUT));
  std::vector<std::string> lines;
  ASSERT_TRUE(program.WaitUntil([&] {
    lines = TimingLines(TimingFileText(report));
    for (const std::string& line : lines)
      if (line.rfind("Average FPS:", 0) == 0) return true;
    return false;
  })) << "no finished report beside the clip; " << program.Failure();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1], "Application: " + Ansi(kProductName));
  EXPECT_EQ(lines[2], "Version:     " + Ansi(kVersionText));
  int frames = -1, frameLines = 0;
  bool inFrames = false;
  for (const std::string& line : lines) {
    if (line.rfind("Number of Frames: ", 0) == 0) frames = std::atoi(line.c_str() + 18);
    if (line.rfind("Frame, Time", 0) == 0) inFrames = true;
    else if (inFrames && !line.empty() && line.rfind("Average", 0) != 0) ++frameLines;
  }
  EXPECT_GT(frames, 0);
  EXPECT_EQ(frameLines, frames) << "a line for every frame of the clip";
  EXPECT_EQ(ListView_GetItemCount(list), 1) << "the held keys removed the clip";
  program.AnswerBoxes(
      [](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
