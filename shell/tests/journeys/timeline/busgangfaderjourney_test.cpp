// A bus header's fader stepped while its bus row is one of two selected bus
// rows, as a user drags it in tavro.exe: with View > Audio Bus Tracks on and
// two buses inserted, a click on the first bus row's icon and a Ctrl+click
// on the second's select both; a click near the first row's fader's left
// end (left of its thumb) then steps both buses a page (a dB) down, each on
// both its channels, and the master bus keeps its level; a second click a
// page more. The projects a second instance's command line saves hold the
// buses' levels.
#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/savedbuses.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/tooltips.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kBusGangStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kBusGangRowsShown[] = L"10663";  // View > Audio Bus Tracks
constexpr wchar_t kBusGangOpenLastProject[] = L"10004";
constexpr wchar_t kBusGangStoredPlacements[] = L"101";
constexpr wchar_t kBusGangListWidth[] = L"10079";
constexpr LONG kBusGangSplitterItem = 2;    // the bus rows' item of the splitter above them
constexpr LONG kBusGangFirstIconItem = 16;  // the bus rows' item of the first audio bus row's bus icon
constexpr int kBusGangPaneGrowth = 160;     // how far the splitter is dragged up: room for three rows
constexpr int kBusGangInserted = 2;
constexpr DWORD kBusGangGlanceMs = 20;
constexpr DWORD kBusGangAfterClickMs = 100;
constexpr wchar_t kBusGangFaderTip[] = L"Vol:";  // the fader's label, shown at once over it
// Where the fader is looked for below the row's icon.
constexpr int kBusGangBelowIcon = 48, kBusGangListRight = 250, kBusGangStepX = 6, kBusGangStepY = 2;
constexpr int kBusGangIntoFader = 3;  // pixels below the fader's first row shown
constexpr double kBusGangPageDb = -1.0, kBusGangSameDb = 0.05;

double BusGangDb(double gain) { return 20.0 * std::log10(gain); }

std::vector<std::array<double, 2>> BusGangSaved(RunningProgram& program, const std::wstring& path) {
  std::vector<std::array<double, 2>> levels;
  DeleteFileW(path.c_str());
  if (!program.HandOverAndWait(L"-SAVEAS:" + Quoted(path))) {
    ADD_FAILURE() << "the save was not handed over: " << program.Failure();
    return levels;
  }
  HRESULT opened = E_FAIL;
  program.WaitUntil([&] {
    levels = SavedBusLevels(path, &opened);
    return SUCCEEDED(opened);
  });
  return levels;
}

// A point of the fader of the row whose icon is at `icon`, its left end
// first, where the fader's label shows at once (the thumb of a bus at 0 dB
// stands well right of it).
bool BusGangFindFader(RunningProgram& program, HWND strip, POINT icon, POINT* at) {
  for (int y = icon.y; y < icon.y + kBusGangBelowIcon; y += kBusGangStepY)
    for (int x = icon.x; x < kBusGangListRight; x += kBusGangStepX)
      if (RestAndReadToolTip(program, strip, POINT{x, y}, kBusGangGlanceMs) == kBusGangFaderTip) {
        *at = POINT{x, y + kBusGangIntoFader};
        return true;
      }
  return false;
}

// Both selected buses changed alike on both channels from `from` to `to`,
// by a page (a dB down); the master kept its level.
void BusGangExpectGang(const std::vector<std::array<double, 2>>& from, const std::vector<std::array<double, 2>>& to,
                       const char* what) {
  const double change = BusGangDb(to[1][0]) - BusGangDb(from[1][0]);
  EXPECT_NEAR(change, kBusGangPageDb, kBusGangSameDb) << what << " did not lower the first bus";
  for (size_t bus = 1; bus < to.size(); ++bus)
    for (int channel = 0; channel < 2; ++channel)
      EXPECT_NEAR(BusGangDb(to[bus][channel]) - BusGangDb(from[bus][channel]), change, kBusGangSameDb)
          << what << ": bus " << bus << ", channel " << channel;
  for (int channel = 0; channel < 2; ++channel)
    EXPECT_NEAR(to[0][channel], from[0][channel], 1e-6) << what << ": the master's channel " << channel;
}

void BusGangClick(RunningProgram& program, HWND strip, POINT at, bool ctrl) {
  INPUT control[] = {{INPUT_KEYBOARD}, {INPUT_KEYBOARD}};
  control[0].ki.wVk = control[1].ki.wVk = VK_CONTROL;
  control[1].ki.dwFlags = KEYEVENTF_KEYUP;
  if (ctrl) SendInput(1, &control[0], sizeof(INPUT));
  program.Click(strip, at);
  if (ctrl) SendInput(1, &control[1], sizeof(INPUT));
}

TEST(BusGangFaderJourney, AStepOfASelectedBusRowsFaderMovesEverySelectedBusByTheSameChange) {
  const StoreSnapshot snapshot;
  StoreNumber(kBusGangRowsShown, 1);
  StoreNumber(kBusGangOpenLastProject, 0);
  for (const wchar_t* name : {kBusGangStoredPlacements, kBusGangListWidth}) DeleteStored(name);
  const std::wstring work = WorkFolder(L"BusGangFaderJourney");
  const std::wstring made = work + L"made.tav", saved = work + L"saved.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", made));

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(Quoted(made))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND strip = program.FindChild(kBusGangStripClass);
  ASSERT_NE(strip, nullptr);
  SetForegroundWindow(program.Frame());
  // Insert > Audio Bus, twice.
  for (int i = 0; i < kBusGangInserted; ++i) PostMessageW(program.Frame(), WM_COMMAND, CMD_INSERT_AUDIO_BUS, 0);
  const std::vector<std::array<double, 2>> before = BusGangSaved(program, saved);
  ASSERT_EQ(before.size(), size_t(kBusGangInserted + 1)) << "the master and two buses";

  POINT splitter{};
  ASSERT_STEP(program.WaitUntil([&] { return BusRowsItemMiddle(program, strip, kBusGangSplitterItem, &splitter); }), program)
      << "no splitter above the bus rows";
  program.Drag(strip, splitter, POINT{splitter.x, splitter.y - kBusGangPaneGrowth});
  POINT first{}, second{};
  ASSERT_STEP(program.WaitUntil([&] {
    return BusRowsItemMiddle(program, strip, kBusGangFirstIconItem + 1, &first) &&
           BusRowsItemMiddle(program, strip, kBusGangFirstIconItem + 2, &second);
  }), program) << "the two buses' rows do not show";

  POINT fader{};
  ASSERT_TRUE(BusGangFindFader(program, strip, first, &fader)) << "no fader on the first bus row";
  // Both buses selected: the first's icon clicked, the second's with Ctrl
  // (not a double click on an icon, which opens the mixer).
  BusGangClick(program, strip, first, false);
  Sleep(GetDoubleClickTime() + kBusGangAfterClickMs);
  BusGangClick(program, strip, second, true);

  // A click near the fader's left end steps it a page down: one change of
  // both selected buses.
  program.Click(strip, fader);
  const std::vector<std::array<double, 2>> stepped = BusGangSaved(program, saved);
  ASSERT_EQ(stepped.size(), before.size());
  ASSERT_NO_FATAL_FAILURE(BusGangExpectGang(before, stepped, "the page step"));
  // Another, after the double-click time: one more page.
  Sleep(GetDoubleClickTime() + kBusGangAfterClickMs);
  program.Click(strip, fader);
  const std::vector<std::array<double, 2>> again = BusGangSaved(program, saved);
  ASSERT_EQ(again.size(), before.size());
  ASSERT_NO_FATAL_FAILURE(BusGangExpectGang(stepped, again, "the second page step"));
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
