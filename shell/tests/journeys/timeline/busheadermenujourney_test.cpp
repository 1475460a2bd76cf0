// The bus header's context menu as the user reaches it: with View > Audio
// Bus Tracks on and a bus inserted, a right click on the bus's header opens
// its menu, the R key chooses Rename, and the name typed into the box that
// opens over the header, with Enter, names the bus: the saved project keeps
// the new name, and one Edit > Undo gives the old one back.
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
namespace busheadermenu {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kBusMenuStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kBusMenuRowsShown[] = L"10663";  // View > Audio Bus Tracks
constexpr wchar_t kBusMenuOpenLastProject[] = L"10004";
constexpr LONG kBusMenuSplitterItem = 2;     // the bus rows' item of the splitter above them
constexpr LONG kBusMenuBusAIconItem = 17;    // the bus rows' item of bus A's icon (the master's row is first)
constexpr int kBusMenuRowsPaneGrowth = 160;  // how far the splitter is dragged up
constexpr DWORD kBusMenuWaitMs = 5000;
constexpr wchar_t kBusMenuNewName[] = L"Drums";

bool BusMenuShown() { return FindWindowW(L"#32768", nullptr) != nullptr; }

TEST(BusHeaderMenuJourney, RenameChosenByItsLetterInTheBusHeadersMenuNamesTheBus) {
  const StoreSnapshot snapshot;
  StoreNumber(kBusMenuRowsShown, 1);
  StoreNumber(kBusMenuOpenLastProject, 0);
  const std::wstring work = WorkFolder(L"bus header menu");
  const std::wstring made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", made));

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(made))) << program.Failure();
  HWND strip = program.FindChild(kBusMenuStripClass);
  ASSERT_NE(strip, nullptr);
  SetForegroundWindow(program.Frame());
  PostMessageW(program.Frame(), WM_COMMAND, CMD_INSERT_AUDIO_BUS, 0);  // Insert > Audio Bus
  const std::vector<std::wstring> before = SaveAndReadBusNames(program, work + L"before.tav");
  ASSERT_EQ(before.size(), 2u) << "the master and bus A";
  ASSERT_NE(before[1], kBusMenuNewName);

  POINT splitter{};
  ASSERT_STEP(program.WaitUntil([&] {
    return BusRowsItemMiddle(program, strip, kBusMenuSplitterItem, &splitter);
  }), program)
      << "no splitter above the bus rows";
  program.Drag(strip, splitter, POINT{splitter.x, splitter.y - kBusMenuRowsPaneGrowth});
  POINT icon{};
  ASSERT_STEP(program.WaitUntil([&] {
    return BusRowsItemMiddle(program, strip, kBusMenuBusAIconItem, &icon);
  }), program)
      << "bus A's row does not show";

  // A right click on the header, R for Rename, the name typed and Enter.
  SetForegroundWindow(program.Frame());
  program.RightClick(strip, icon);
  ASSERT_STEP(program.WaitUntil([] { return BusMenuShown(); }, kBusMenuWaitMs), program) << "no menu on the bus header";
  TapKeys({'R'});
  HWND edit = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    edit = FindWindowExW(strip, nullptr, L"Edit", nullptr);
    return edit != nullptr;
  }, kBusMenuWaitMs), program) << "Rename opened no name box";
  TypeOverField(kBusMenuNewName);
  TapKeys({VK_RETURN});
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(edit); }, kBusMenuWaitMs), program) << "the name box stays";

  const std::vector<std::wstring> after = SaveAndReadBusNames(program, work + L"after.tav");
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0], before[0]) << "the master keeps its name";
  EXPECT_EQ(after[1], kBusMenuNewName) << "the saved project does not keep the typed name";

  PostMessageW(program.Frame(), WM_COMMAND, CMD_EDIT_UNDO, 0);
  EXPECT_EQ(SaveAndReadBusNames(program, work + L"undone.tav"), before) << "one undo does not give the old name back";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace busheadermenu
}  // namespace journey
