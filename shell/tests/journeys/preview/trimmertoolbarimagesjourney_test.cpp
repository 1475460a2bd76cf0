// The Trimmer's toolbar shows the program's toolbar images: with a WAV file
// in the Trimmer, each button of the toolbar as it first shows (Sort History,
// Clear History, Remove from History, Trimmer on External Monitor) has its
// own image and no text, and the toolbar's part of the screen shows the
// images drawn on its face.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <map>
#include <string>

#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/trimmerdrop.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int kTrimmerToolbarId = 1263;
constexpr int kLeastImagePixels = 40;  // ten of each of the four images' pixels off the face

TEST(TrimmerToolbarImagesJourney, TheButtonsShowTheirImagesAndNoText) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"TrimmerToolbarImages");
  const std::wstring tone = work + L"tone.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), tone.c_str(), FALSE));
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(L"")) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  ASSERT_NE(ShowTrimmerWithFile(program, tone), nullptr) << "the WAV file is not in the Trimmer; " << program.Failure();
  HWND pane = program.FindChild(kTrimmerPaneClass);
  ASSERT_NE(pane, nullptr);
  HWND toolbar = GetDlgItem(pane, kTrimmerToolbarId);
  ASSERT_NE(toolbar, nullptr) << "no Trimmer toolbar";

  const struct {
    const char* name;
    UINT command;
    int image;
  } buttons[] = {
      {"Sort History", CMD_TRIMMER_HISTORY_SORT, 97},
      {"Clear History", CMD_TRIMMER_HISTORY_PURGE_UNUSED, 102},
      {"Remove from History", CMD_TRIMMER_HISTORY_DELETE, 17},
      {"Trimmer on External Monitor", CMD_VIDEO_PREVIEW_TRIMMER_EXTERNAL, 112},
  };
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.name);
    DWORD_PTR image = 0, text = 0;
    ASSERT_TRUE(SendMessageTimeoutW(toolbar, TB_GETBITMAP, b.command, 0, SMTO_NORMAL, 5000, &image));
    EXPECT_EQ(static_cast<int>(image), b.image);
    ASSERT_TRUE(SendMessageTimeoutW(toolbar, TB_GETBUTTONTEXTW, b.command, 0, SMTO_NORMAL, 5000, &text));
    EXPECT_LE(static_cast<LONG_PTR>(text), 0) << "the button shows a text";
  }
  RECT part{};
  GetWindowRect(toolbar, &part);
  MapWindowPoints(nullptr, program.Frame(), reinterpret_cast<POINT*>(&part), 2);
  // The face is the colour most of the toolbar shows; the images are drawn over it.
  std::map<uint32_t, int> counts;
  int all = 0;
  for (uint32_t p : program.AskFramePart(part)) ++counts[p], ++all;
  int face = 0;
  for (const auto& [colour, n] : counts) face = std::max(face, n);
  EXPECT_GE(all - face, kLeastImagePixels) << "the toolbar's buttons show nothing on its face";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
