// The keys of the focused bus row, as the user presses them in tavro.exe:
// with View > Audio Bus Tracks on, two buses inserted and the bus rows
// dragged taller, a click on bus A's icon gives its row the keys.
// Ctrl+Shift+Down makes every bus row a step shorter (bus B's row comes up)
// and Ctrl+Shift+Up a step taller again; F2 opens the name box over the
// focused row's header, and the name typed with Enter names bus A in the
// saved project; Down moves the focus to bus B's row, whose F2 names bus B.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/savedbuses.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace bus_row_keys {
namespace {

constexpr wchar_t kBusKeysStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kBusKeysRowsShown[] = L"10663";  // View > Audio Bus Tracks
constexpr wchar_t kBusKeysOpenLastProject[] = L"10004";
constexpr LONG kBusKeysBusAIcon = 17;     // the bus rows' item of bus A's icon (the master's row is first)
constexpr LONG kBusKeysBusBIcon = 18;
constexpr int kBusKeysRowsPaneGrowth = 200;  // how far the splitter is dragged up
constexpr DWORD kBusKeysWaitMs = 5000;
constexpr wchar_t kBusKeysNameA[] = L"Keyed";
constexpr wchar_t kBusKeysNameB[] = L"Below";

// F2 on the focused bus row, the name typed into the box over its header and Enter.
void RenameFocusedRow(RunningProgram& program, HWND strip, const wchar_t* name) {
  program.PressKeys({VK_F2});
  HWND edit = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (edit = FindWindowExW(strip, nullptr, L"Edit", nullptr)) != nullptr; },
                                kBusKeysWaitMs))
      << "F2 opened no name box" << program.Failure();
  TypeOverField(name);
  TapKeys({VK_RETURN});
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(edit); }, kBusKeysWaitMs)) << "the name box stays";
}

TEST(BusRowKeysJourney, TheFocusedBusRowsKeysSizeTheRowsRenameTheBusAndMoveTheFocus) {
  const StoreSnapshot snapshot;
  StoreNumber(kBusKeysRowsShown, 1);
  StoreNumber(kBusKeysOpenLastProject, 0);
  const std::wstring work = WorkFolder(L"bus row keys");
  const std::wstring made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", made));

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(made))) << program.Failure();
  HWND strip = program.FindChild(kBusKeysStripClass);
  ASSERT_NE(strip, nullptr);
  for (int i = 0; i < 2; ++i) PostMessageW(program.Frame(), WM_COMMAND, CMD_INSERT_AUDIO_BUS, 0);  // Insert > Audio Bus
  const std::vector<std::wstring> before = SaveAndReadBusNames(program, work + L"before.tav");
  ASSERT_EQ(before.size(), 3u) << "the master and buses A and B";

  ASSERT_TRUE(DragBusRowsTaller(program, strip, kBusKeysRowsPaneGrowth)) << "no splitter above the bus rows" << program.Failure();
  POINT iconA{}, iconB{};
  ASSERT_TRUE(program.WaitUntil([&] {
    return BusRowsItemMiddle(program, strip, kBusKeysBusAIcon, &iconA) &&
           BusRowsItemMiddle(program, strip, kBusKeysBusBIcon, &iconB);
  })) << "the rows of buses A and B do not show" << program.Failure();
  program.Click(strip, iconA);

  // Ctrl+Shift+Down: the rows a step shorter, bus B's row higher up.
  const LONG tallB = iconB.y;
  program.PressKeys({VK_CONTROL, VK_SHIFT, VK_DOWN});
  POINT now{};
  EXPECT_TRUE(program.WaitUntil([&] { return BusRowsItemMiddle(program, strip, kBusKeysBusBIcon, &now) && now.y < tallB; },
                                kBusKeysWaitMs))
      << "Ctrl+Shift+Down left bus B's row at " << now.y << " (it was at " << tallB << ")";
  const LONG shortB = now.y;
  program.PressKeys({VK_CONTROL, VK_SHIFT, VK_UP});
  EXPECT_TRUE(program.WaitUntil([&] { return BusRowsItemMiddle(program, strip, kBusKeysBusBIcon, &now) && now.y > shortB; },
                                kBusKeysWaitMs))
      << "Ctrl+Shift+Up left bus B's row at " << now.y << " (it was at " << shortB << ")";

  ASSERT_NO_FATAL_FAILURE(RenameFocusedRow(program, strip, kBusKeysNameA));
  program.PressKeys({VK_DOWN});
  ASSERT_NO_FATAL_FAILURE(RenameFocusedRow(program, strip, kBusKeysNameB));
  const std::vector<std::wstring> after = SaveAndReadBusNames(program, work + L"after.tav");
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0], before[0]) << "the master keeps its name";
  EXPECT_EQ(after[1], kBusKeysNameA) << "F2 on the clicked row does not name bus A";
  EXPECT_EQ(after[2], kBusKeysNameB) << "Down does not take the focus to bus B's row";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace bus_row_keys
}  // namespace journey
