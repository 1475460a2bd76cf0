// The Project Media window's frame-timing report in tavro.exe: the
// remove-unused button clicked with Ctrl, Alt and Shift held keeps the clip
// and writes "clip.dv.timing" beside it, headed with the product's name and
// version as the program names them, and a line for every frame the clip's
// reader counts; runs over two clips add up in each clip's file, and with a
// Windows key held one file times both streams side by side.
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

// The pool's remove-unused button clicked while Ctrl, Alt and Shift (and
// `more`) are held, as the user starts the report.
bool ClickRemoveUnusedHolding(RunningProgram& program, HWND list, const std::vector<WORD>& more) {
  HWND toolbar = PoolToolbar(PoolWindowOf(list));
  RECT button{};
  if (!toolbar || !program.AskRect(toolbar, TB_GETRECT, kPoolCmdRemoveUnused, &button)) return false;
  SetForegroundWindow(program.Frame());
  // Alt first and let go last, after other keys: its release opens no menu.
  std::vector<WORD> keys = {VK_MENU, VK_CONTROL, VK_SHIFT};
  keys.insert(keys.end(), more.begin(), more.end());
  std::vector<INPUT> down, up;
  for (WORD key : keys) down.push_back(KeyInput(key, false));
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) up.push_back(KeyInput(*key, true));
  SendInput(UINT(down.size()), down.data(), sizeof(INPUT));
  program.Click(toolbar, POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
  SendInput(UINT(up.size()), up.data(), sizeof(INPUT));
  return true;
}

// How many finished runs a report holds: each ends with its average.
int Blocks(const std::vector<std::string>& lines) {
  int blocks = 0;
  for (const std::string& line : lines) blocks += line.rfind("Average FPS:", 0) == 0;
  return blocks;
}

// What one run of a report says: the count it names after `countLabel` and
// the frame lines under its frames header.
struct TimingBlock {
  int count = -1;
  int frameLines = 0;
  int streams = -1;
};

std::vector<TimingBlock> BlocksOf(const std::vector<std::string>& lines) {
  std::vector<TimingBlock> blocks(1);
  bool inFrames = false;
  for (const std::string& line : lines) {
    TimingBlock& block = blocks.back();
    if (line.rfind("Number of Frames: ", 0) == 0) block.count = std::atoi(line.c_str() + 18);
    if (line.rfind("Number of streams: ", 0) == 0) block.streams = std::atoi(line.c_str() + 19);
    if (line.rfind("Frame, Time", 0) == 0) {
      inFrames = true;
    } else if (line.rfind("Average FPS:", 0) == 0) {
      inFrames = false;
      blocks.emplace_back();
    } else if (inFrames && !line.empty()) {
      ++block.frameLines;
    }
  }
  blocks.pop_back();
  return blocks;
}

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
  ASSERT_TRUE(ClickRemoveUnusedHolding(program, list, {})) << "no remove-unused button";
  std::vector<std::string> lines;
  ASSERT_TRUE(program.WaitUntil([&] { return Blocks(lines = TimingLines(TimingFileText(report))) == 1; }))
      << "no finished report beside the clip; " << program.Failure();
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

// Two clips of different lengths: each run of the report adds a block to
// each clip's own ".timing" file, a line for each of its frames; with a
// Windows key held too, one file, named after the first clip, times both
// streams side by side for the frames the shorter one has.
TEST(FrameTimingJourney, RunsAddUpPerClipAndAWindowsKeyTimesTheStreamsTogether) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"PoolFrameTimingTwo");
  const std::wstring clips[] = {work + L"long.dv", work + L"short.dv"};
  const wchar_t* sources[] = {L"clip.dv", L"render_pal.dv"};
  std::wstring arguments;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(CopyFileW((MediaFolder() + sources[i]).c_str(), clips[i].c_str(), FALSE));
    DeleteFileW((clips[i] + L".timing").c_str());
    arguments += L"\"" + clips[i] + L"\" ";
  }
  RunningProgram program;
  ASSERT_TRUE(program.Start(arguments)) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  HWND list = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (list = PoolList(program)) && ListView_GetItemCount(list) == 2; }))
      << "the Project Media window shows both clips; " << program.Failure();

  int frames[2] = {};
  for (int run = 1; run <= 2; ++run) {
    ASSERT_TRUE(ClickRemoveUnusedHolding(program, list, {})) << "no remove-unused button";
    std::vector<std::string> lines[2];
    ASSERT_TRUE(program.WaitUntil([&] {
      for (int i = 0; i < 2; ++i)
        if (Blocks(lines[i] = TimingLines(TimingFileText(clips[i] + L".timing"))) < run) return false;
      return true;
    })) << "run " << run << " left a clip without its report; " << program.Failure();
    for (int i = 0; i < 2; ++i) {
      const std::vector<TimingBlock> blocks = BlocksOf(lines[i]);
      ASSERT_EQ(blocks.size(), size_t(run)) << Narrow(clips[i]) << ": runs add blocks to one file";
      const TimingBlock& last = blocks.back();
      EXPECT_GT(last.count, 0) << Narrow(clips[i]);
      EXPECT_EQ(last.frameLines, last.count) << Narrow(clips[i]) << " run " << run << ": a line for every frame";
      EXPECT_EQ(last.streams, -1) << "one clip's report names no stream count";
      frames[i] = last.count;
    }
  }
  ASSERT_LT(frames[1], frames[0]) << "the PAL clip is the shorter";

  ASSERT_TRUE(ClickRemoveUnusedHolding(program, list, {VK_LWIN})) << "no remove-unused button";
  std::vector<std::string> together;
  ASSERT_TRUE(program.WaitUntil([&] { return Blocks(together = TimingLines(TimingFileText(clips[0] + L".timing"))) == 3; }))
      << "no side-by-side run in the first clip's report; " << program.Failure();
  const TimingBlock combined = BlocksOf(together).back();
  EXPECT_EQ(combined.streams, 2);
  EXPECT_EQ(combined.count, frames[1]) << "the shorter clip's frames";
  EXPECT_EQ(combined.frameLines, frames[1]);
  EXPECT_EQ(Blocks(TimingLines(TimingFileText(clips[1] + L".timing"))), 2) << "the second clip's report is left as it was";
  EXPECT_EQ(ListView_GetItemCount(list), 2) << "the held keys removed a clip";
  program.AnswerBoxes(
      [](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
