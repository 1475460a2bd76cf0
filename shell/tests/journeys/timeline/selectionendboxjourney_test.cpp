// The selection's end box as the user edits it, under the stored "Move
// Selection on Edit" (on by default): a selection from 0 to 4 seconds (the
// cursor typed with Ctrl+G, Shift+W) given an end of 6 seconds with
// Ctrl+Shift+G moves, keeping its 4 seconds and starting at 2, with the
// preference on; with it off it grows and still starts at 0. The start box
// (Ctrl+G) shows where it starts.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/cursorbox.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace selectionendbox {
namespace {

constexpr wchar_t kEndBoxStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kEndBoxOpenLastProject[] = L"10004";
constexpr wchar_t kEndBoxMoveSelection[] = L"11525";  // "Move Selection on Edit"
constexpr double kEndBoxFrameRate = 30000.0 / 1001.0;
constexpr double kEndBoxFrame = 1.0 / kEndBoxFrameRate;

TEST(SelectionEndBoxJourney, AnEndTypedMovesTheSelectionOrResizesItByTheStoredPreference) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring saved = WorkFolder(L"selectionendbox") + L"tone.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone8.wav"), saved));
  const struct {
    const char* name;
    DWORD moves;
    double start;  // where the selection starts once its end is 6 seconds
  } cases[] = {
      {"moved (the factory value)", 1, 2.0},
      {"resized", 0, 0.0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const StoreSnapshot snapshot;
    StoreNumber(kEndBoxOpenLastProject, 0);
    StoreNumber(kEndBoxMoveSelection, k.moves);
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
    HWND strip = program.FindChild(kEndBoxStripClass);
    ASSERT_NE(strip, nullptr);
    program.PressKeys({VK_MENU, '0'});
    ASSERT_TRUE(program.WaitUntil([&] { return program.FocusWindow() == strip; })) << program.Failure();
    program.PressKeys({VK_CONTROL, VK_SHIFT, 'A'});
    ASSERT_TRUE(TypeCursorTime(program, strip, L"4.00")) << program.Failure();
    program.PressKeys({VK_SHIFT, 'W'});
    ASSERT_NEAR(CursorBoxSeconds(program, strip, kEndBoxFrameRate), 0.0, kEndBoxFrame) << "no selection from 0";
    ASSERT_TRUE(TypeTimeBox(program, strip, {VK_CONTROL, VK_SHIFT, 'G'}, L"6.00")) << program.Failure();
    EXPECT_NEAR(CursorBoxSeconds(program, strip, kEndBoxFrameRate), k.start, kEndBoxFrame);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

}  // namespace
}  // namespace selectionendbox
}  // namespace journey
