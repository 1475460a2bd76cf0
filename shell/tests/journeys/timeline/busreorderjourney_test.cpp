// Reordering the audio bus rows by dragging a bus header, as the user does:
// with View > Audio Bus Tracks on and three buses inserted, the rows' pane
// made taller by its splitter, the third bus row's icon is pressed and
// dragged up onto the second row; the saved project keeps the bus in that
// row and the bus that was there below it. A drop on the bus's own row
// changes nothing, and one Edit > Undo puts the whole move back.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/savedbuses.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace busreorder {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kReorderStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kReorderBusRowsShown[] = L"10663";  // View > Audio Bus Tracks
constexpr wchar_t kReorderOpenLastProject[] = L"10004";
constexpr LONG kSplitterItem = 2;      // the bus rows' item of the splitter above them
constexpr LONG kFirstBusIconItem = 16;  // the bus rows' item of the first audio bus row's bus icon
constexpr int kRowsPaneGrowth = 160;    // how far the splitter is dragged up: room for three rows
constexpr int kBusesInserted = 3;
constexpr DWORD kAfterDoubleClickMs = 100;

TEST(BusReorderJourney, ABusHeaderDraggedOntoAnotherRowMovesTheBusThereInOneUndoStep) {
  const StoreSnapshot snapshot;
  StoreNumber(kReorderBusRowsShown, 1);
  StoreNumber(kReorderOpenLastProject, 0);
  const std::wstring work = WorkFolder(L"bus reorder");
  const std::wstring made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", made));

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(made))) << program.Failure();
  HWND strip = program.FindChild(kReorderStripClass);
  ASSERT_NE(strip, nullptr);
  SetForegroundWindow(program.Frame());
  // Insert > Audio Bus, three times.
  for (int i = 0; i < kBusesInserted; ++i) PostMessageW(program.Frame(), WM_COMMAND, CMD_INSERT_AUDIO_BUS, 0);
  const std::vector<std::wstring> before = SaveAndReadBusNames(program, work + L"before.tav");
  ASSERT_EQ(before.size(), static_cast<size_t>(kBusesInserted + 1)) << "the master and three buses";

  // The splitter dragged up, so that the first three rows show.
  POINT splitter{};
  ASSERT_STEP(program.WaitUntil([&] { return BusRowsItemMiddle(program, strip, kSplitterItem, &splitter); }), program)
      << "no splitter above the bus rows";
  program.Drag(strip, splitter, POINT{splitter.x, splitter.y - kRowsPaneGrowth});
  POINT second{}, third{};
  ASSERT_STEP(program.WaitUntil([&] {
    return BusRowsItemMiddle(program, strip, kFirstBusIconItem + 1, &second) &&
           BusRowsItemMiddle(program, strip, kFirstBusIconItem + 2, &third);
  }), program) << "the second and third bus rows do not show";

  // Dropped on its own row (a little lower in it): nothing moves.
  program.Drag(strip, third, POINT{third.x + 8, third.y + 6});
  EXPECT_EQ(SaveAndReadBusNames(program, work + L"own row.tav"), before) << "a drop on the bus's own row moved buses";

  // Not a double click on the icon (which opens the mixer).
  Sleep(GetDoubleClickTime() + kAfterDoubleClickMs);
  program.Drag(strip, third, second);
  const std::vector<std::wstring> after = SaveAndReadBusNames(program, work + L"after.tav");
  const std::vector<std::wstring> want = {before[0], before[2], before[1], before[3]};
  EXPECT_EQ(after, want) << "the dragged bus does not take the row it was dropped on";

  PostMessageW(program.Frame(), WM_COMMAND, CMD_EDIT_UNDO, 0);
  EXPECT_EQ(SaveAndReadBusNames(program, work + L"undone.tav"), before) << "one undo does not put the order back";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace busreorder
}  // namespace journey
