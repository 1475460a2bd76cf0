// The drop part of an audio bus header's FX button, as the user meets it:
// the tone's track feeds bus A, whose chain holds the system's test gain (its
// Gain can be automated). With View > Audio Bus Tracks on and the bus rows
// dragged taller, bus A's FX button is a split button, ten pixels wider than
// the master's (whose chain is empty); a click on its drop arrow opens the
// menu of the bus's FX automation envelopes, and its "F&X Automation..."
// opens the FX Automation chooser listing the plug-in's Gain.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "effectsui/chainwindow/fxautomationchooser.h"
#include "shell/tests/journeys/audio/busfedproject.h"
#include "shell/tests/journeys/harness/journeyaudioplugins.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/pluginchooser.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/savedbuses.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/timeline/trackheadermenu.h"

namespace journey {
namespace bus_fx_automation_menu {
namespace {

constexpr wchar_t kStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kRowsShown[] = L"10663";  // View > Audio Bus Tracks
constexpr wchar_t kOpenLastProject[] = L"10004";
constexpr wchar_t kChooserTitle[] = L"FX Automation Chooser";
constexpr LONG kMasterFxButtonItem = 0x1000;     // the master's row is first
constexpr LONG kBusAFxButtonItem = 0x1000 + 1;
constexpr int kRowsPaneGrowth = 160;             // how far the splitter is dragged up
constexpr int kDropPartWidth = 10;               // the split button's arrow
constexpr int kIntoDropPart = 4;                 // the click's distance from the button's right edge
constexpr DWORD kMenuWaitMs = 5000;
constexpr double kGain = 1.5;
constexpr WORD kFxAutomationKey = 'X';  // "F&X Automation..."

TEST(BusFxAutomationMenuJourney, TheDropArrowOfABussFxButtonOpensItsFxAutomationMenuAndTheChooser) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const JourneyAudioPlugIns plugIns;
  ASSERT_TRUE(plugIns.ok) << "the test gain is not registered in the prefix";
  const StoreSnapshot snapshot;
  StoreNumber(kRowsShown, 1);
  StoreNumber(kOpenLastProject, 0);
  const std::wstring work = WorkFolder(L"bus fx automation menu");
  const std::wstring made = work + L"made.tav", gained = work + L"gain.tav";
  ASSERT_NO_FATAL_FAILURE(SaveToneProject(MediaFolder() + L"tone.wav", made));
  ASSERT_NO_FATAL_FAILURE(SaveBusFedProject(made, gained, BusFedWithGainOnBus1(kGain)));

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(gained))) << program.Failure();
  HWND strip = program.FindChild(kStripClass);
  ASSERT_NE(strip, nullptr);
  ASSERT_TRUE(DragBusRowsTaller(program, strip, kRowsPaneGrowth)) << "no splitter above the bus rows" << program.Failure();
  RECT master{}, busA{};
  ASSERT_TRUE(program.WaitUntil([&] {
    return BusRowsItemBox(program, strip, kMasterFxButtonItem, &master) && BusRowsItemBox(program, strip, kBusAFxButtonItem, &busA);
  })) << "the bus headers show no FX buttons" << program.Failure();
  EXPECT_EQ((busA.right - busA.left) - (master.right - master.left), kDropPartWidth)
      << "bus A's automatable effects give its FX button no drop part";

  const POINT arrow{busA.right - kIntoDropPart, (busA.top + busA.bottom) / 2};
  SetForegroundWindow(program.Frame());
  ASSERT_TRUE(program.WaitUntil([&] {
    if (!MenuOpen()) program.Click(strip, arrow);
    return program.WaitUntil([] { return MenuOpen(); }, kMenuWaitMs);
  })) << "no menu on the FX button's drop arrow" << program.Failure();
  TapKeys({kFxAutomationKey});
  HWND chooser = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (chooser = program.FindOwnWindow(kChooserTitle)) != nullptr; }))
      << "F&X Automation... opened no chooser" << program.Failure();
  EXPECT_FALSE(MenuOpen()) << "the menu closed";
  HWND list = GetDlgItem(chooser, kFxAutoIdList);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(program.WaitUntil([&] { return FindListItem(program, list, L"Gain") >= 0; }))
      << "the chooser does not list the bus's plug-in's Gain";
  program.ClickBoxButton(chooser, kFxAutoIdCancel);
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(chooser); })) << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace bus_fx_automation_menu
}  // namespace journey
