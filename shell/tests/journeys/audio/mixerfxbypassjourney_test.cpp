// Options > Bypass All Audio FX as the mixer shows it: a tone's project
// whose bus 1 holds the system's test gain in its chain. In tavro.exe's
// docked mixer the bus strip's effects button shows the chain active; Bypass
// All Audio FX from the Options menu (Alt+O, B) shows it bypassed, and the
// menu's item again shows it active as before. The chain's own Bypass All
// (the button's right-click menu) shows the same bypassed button as the
// program-wide switch did. The button is read as the frame shows it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "shell/tests/journeys/audio/busfedproject.h"
#include "shell/tests/journeys/audio/mixerfaders.h"
#include "shell/tests/journeys/harness/clickedmenu.h"
#include "shell/tests/journeys/harness/journeyaudioplugins.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/soxtone.h"
#include "shell/tests/journeys/harness/tooltips.h"

namespace journey {
namespace mixer_fx_bypass {

constexpr long kBypassToneRate = 44100;
constexpr int kBypassToneSeconds = 1;
constexpr int kBypassToneHertz = 440;
constexpr double kBypassGain = 1.5;
constexpr wchar_t kFxButtonTip[] = L"Bus FX...";
constexpr DWORD kBypassSettleMs = 1500;
constexpr DWORD kBypassTipRestMs = 2000;
constexpr int kFxButtonCandidates = 2;  // after the output's button when the bus has a choice of outputs
constexpr int kButtonWidth = 20, kButtonHeight = 18;
constexpr int kFxMenuDownsToBypassAll = 2;  // past "post-volume effects"
constexpr DWORD kFxMenuWaitMs = 5000;


// The button's rectangle in the frame's client coordinates.
RECT ButtonInFrame(RunningProgram& program, HWND pane, POINT middle) {
  RECT r{middle.x - kButtonWidth / 2, middle.y - kButtonHeight / 2, middle.x + kButtonWidth / 2,
         middle.y + kButtonHeight / 2};
  MapWindowPoints(pane, program.Frame(), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The button as the frame shows it, with the mouse off it; empty when the frame did not answer.
std::vector<uint32_t> ButtonSeen(RunningProgram& program, HWND pane, const RECT& button) {
  RECT client{};
  GetClientRect(pane, &client);
  program.MoveMouse(pane, POINT{client.right - 2, client.bottom - 2});
  return program.AskFramePart(button);
}

// Options > Bypass All Audio FX from the keyboard.
::testing::AssertionResult ChooseBypassAll(RunningProgram& program) {
  program.PressKeys({VK_MENU, 'O'});
  if (!program.WaitUntil([] { return PopupMenuUp(); }))
    return ::testing::AssertionFailure() << "Alt+O opened no menu; " << program.Failure();
  program.PressKeysHere({'B'});
  if (!program.WaitUntil([] { return !PopupMenuUp(); })) return ::testing::AssertionFailure() << "the menu stays";
  return ::testing::AssertionSuccess();
}

TEST(MixerFxBypassJourney, BypassAllAudioFxShowsTheBusChainsEffectsButtonBypassedAndBackAgain) {
  const JourneyAudioPlugIns plugIns;
  ASSERT_TRUE(plugIns.ok) << "the test gain is not registered in the prefix";
  const std::wstring work = WorkFolder(L"mixer fx bypass");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", gained = work + L"gain.tav";
  ASSERT_EQ(MakeSoxTone(tone, kBypassToneRate, kBypassToneSeconds, kBypassToneHertz, work), 0u);
  ASSERT_NO_FATAL_FAILURE(SaveToneProject(tone, made));
  ASSERT_NO_FATAL_FAILURE(SaveBusFedProject(made, gained, BusFedWithGainOnBus1(kBypassGain)));

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(gained))) << program.Failure();
  if (MixerFaders(program).empty()) program.PressKeys({VK_MENU, '3'});
  ASSERT_TRUE(program.WaitUntil([&] { return MixerFaders(program).size() >= 2; })) << program.Failure();
  HWND fader = LowestMixerFader(SettledMixerFaders(program, kBypassSettleMs));
  ASSERT_NE(fader, nullptr);
  HWND pane = GetParent(fader);
  ASSERT_EQ(GetAncestor(pane, GA_ROOT), program.Frame()) << "the mixer opens docked";

  // Which button is the effects' is told by its tooltip.
  int fxButton = -1;
  std::wstring tips;
  for (int which = 0; which < kFxButtonCandidates && fxButton < 0; ++which) {
    const std::wstring shown = RestAndReadToolTip(program, pane, MixerStripButton(pane, fader, which), kBypassTipRestMs);
    tips += L" [" + shown + L"]";
    if (shown == kFxButtonTip) fxButton = which;
  }
  ASSERT_GE(fxButton, 0) << "no button of the bus's strip shows \"Bus FX...\"; their tips:"
                         << std::string(tips.begin(), tips.end());
  const POINT middle = MixerStripButton(pane, fader, fxButton);
  const RECT button = ButtonInFrame(program, pane, middle);
  RECT frameClient{};
  GetClientRect(program.Frame(), &frameClient);
  ASSERT_TRUE(button.left >= 0 && button.top >= 0 && button.right <= frameClient.right &&
              button.bottom <= frameClient.bottom)
      << "the button at (" << button.left << ", " << button.top << ") lies outside the frame's client area of "
      << frameClient.right << " x " << frameClient.bottom;

  std::vector<uint32_t> active;
  ASSERT_TRUE(program.WaitUntil([&] { return !(active = ButtonSeen(program, pane, button)).empty(); }))
      << "the frame shows no picture of the button; " << program.Failure();
  ASSERT_TRUE(ChooseBypassAll(program));
  std::vector<uint32_t> bypassed;
  EXPECT_TRUE(program.WaitUntil([&] {
    bypassed = ButtonSeen(program, pane, button);
    return !bypassed.empty() && bypassed != active;
  })) << "with every audio effect bypassed the chain's button still looks active";
  ASSERT_TRUE(ChooseBypassAll(program));
  EXPECT_TRUE(program.WaitUntil([&] { return ButtonSeen(program, pane, button) == active; }))
      << "the effects switched on again still show otherwise than before";

  // The chain's own Bypass All shows the button as the program-wide switch did.
  ASSERT_TRUE(ChooseMenuRowDown(program, [&] { program.RightClick(pane, middle); }, kFxMenuDownsToBypassAll,
                                kFxMenuWaitMs))
      << "a right click on the effects button";
  EXPECT_TRUE(program.WaitUntil([&] { return ButtonSeen(program, pane, button) == bypassed; }))
      << "the chain bypassed on its own looks unlike every effect bypassed";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace mixer_fx_bypass
}  // namespace journey
