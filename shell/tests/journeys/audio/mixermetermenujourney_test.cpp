// A strip's meter has its own menu in tavro.exe's mixer: a tone's track plays
// into bus 1, and the mixer shows the master's strip and the bus's. A right
// click on the master's meter opens the meter's menu (the pane's menu has no
// item under "2" and would stay open), where "2" picks "-24 to 0 dB"; a right
// click on the bus's meter opens it again, where "P" picks Hold Peaks. The
// menu's choice reaching every meter, and the next mixer window, is
// `MixerStripsTest.AMetersMenuSetsTheRangeAndLookOfEveryMeter`'s: the meters
// keep nothing in the project. The project keeps its buses (the pane's menu
// inserts one on its first items).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/tests/journeys/audio/busfedproject.h"
#include "shell/tests/journeys/audio/mixerfaders.h"
#include "shell/tests/journeys/harness/clickedmenu.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/savedbuses.h"
#include "shell/tests/journeys/harness/soxtone.h"

namespace journey {
namespace mixer_meter_menu {
namespace {

constexpr long kMeterMenuToneRate = 44100;
constexpr int kMeterMenuToneSeconds = 2, kMeterMenuToneHertz = 440;
constexpr DWORD kMeterMenuSettleMs = 1500;
constexpr WORD kRangeKey = '2';   // "-&24 to 0 dB"
constexpr WORD kHoldPeaksKey = 'P';  // "Hold &Peaks"


// The mixer's faders once laid out, the mixer opened with Alt+3 when it does not show.
std::vector<HWND> OpenedMixerFaders(RunningProgram& program) {
  if (MixerFaders(program).empty()) program.PressKeys({VK_MENU, '3'});
  if (!program.WaitUntil([&] { return MixerFaders(program).size() >= 2; })) return {};
  return SettledMixerFaders(program, kMeterMenuSettleMs);
}

// The master's fader: the highest (no pan row above it); of its two thumbs'
// windows the right one, which the meter stands beside.
HWND MasterFader(const std::vector<HWND>& faders) {
  HWND master = nullptr;
  RECT best{};
  for (HWND fader : faders) {
    RECT r{};
    GetWindowRect(fader, &r);
    if (!master || r.top < best.top || (r.top == best.top && r.right > best.right)) master = fader, best = r;
  }
  return master;
}

std::string FaderRects(const std::vector<HWND>& faders) {
  std::string text;
  for (HWND fader : faders) {
    RECT r{};
    GetWindowRect(fader, &r);
    text += " (" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
            std::to_string(r.bottom) + ")";
  }
  return text;
}

// A right click on the fader's meter, until a menu shows, then `key`: true
// once the menu has gone (the key was one of its items).
bool ChooseOnMeter(RunningProgram& program, HWND fader, WORD key) {
  HWND pane = nullptr;
  const POINT meter = MixerMeterMiddle(fader, &pane);
  return ChooseFromClickedMenu(program, [&] { program.RightClick(pane, meter); }, {key});
}

TEST(MixerMeterMenuJourney, AStripsMeterOpensItsOwnMenuInTheMixer) {
  const std::wstring work = WorkFolder(L"mixer meter menu");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", fed = work + L"fed.tav";
  const std::wstring saved = work + L"saved.tav";
  ASSERT_EQ(MakeSoxTone(tone, kMeterMenuToneRate, kMeterMenuToneSeconds, kMeterMenuToneHertz, work), 0u);
  ASSERT_NO_FATAL_FAILURE(SaveToneProject(tone, made));
  ASSERT_NO_FATAL_FAILURE(SaveBusFedProject(made, fed, BusFedProject{}));
  HRESULT opened = E_FAIL;
  const size_t buses = SavedBusNames(fed, &opened).size();
  ASSERT_GT(buses, 1u) << "the master and bus 1; opened " << std::hex << opened;

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(Quoted(fed))) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Init Complete") && program.WaitForStatus(L"Idle")) << program.Failure();
  const std::vector<HWND> faders = OpenedMixerFaders(program);
  ASSERT_GE(faders.size(), 2u) << "the master's fader and the bus's";
  std::printf("faders:%s\n", FaderRects(faders).c_str());
  ASSERT_TRUE(ChooseOnMeter(program, MasterFader(faders), kRangeKey))
      << "a right click on the master's meter opened no menu with \"-24 to 0 dB\"; " << program.Failure();
  ASSERT_TRUE(ChooseOnMeter(program, LowestMixerFader(faders), kHoldPeaksKey))
      << "a right click on the bus's meter opened no menu with Hold Peaks; " << program.Failure();

  DeleteFileW(saved.c_str());
  EXPECT_EQ(SaveAndReadBusNames(program, saved).size(), buses) << "a meter's click reached the pane's menu";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace mixer_meter_menu
}  // namespace journey
