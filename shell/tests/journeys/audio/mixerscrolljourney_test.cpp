// The mixer's own horizontal scroll bar as a user works it: a project of
// many buses has more strips than the docked mixer shows, so the bar runs
// along the pane's bottom. Its thumb dragged past the bar's right end shows
// the last strip at the pane's right edge, dragged back the first strips
// again. A click on its right arrow moves the strips a twentieth of the page
// to the left, a click on the page area right of the thumb half a page;
// holding the left arrow moves them back step by step (the bar repeats while
// the button stays down over the arrow), not while the mouse has left the
// arrow with the button still down, and again once it comes back; letting go
// stops it. A project whose strips all fit has no bar: its strips reach down
// to where the bar was. There the header's insert bus button adds a bus: its
// strip no longer fits, and the bar comes under the strips; the saved
// project holds the new bus.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include <commctrl.h>

#include "kernel/vocabulary/commandids.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/audio/busfedproject.h"
#include "shell/tests/journeys/audio/mixerfaders.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/savedbuses.h"
#include "shell/tests/journeys/harness/soxtone.h"

namespace journey {
namespace mixer_scroll {

constexpr long kScrollToneRate = 44100;
constexpr int kScrollToneSeconds = 1;
constexpr int kScrollToneHertz = 440;
constexpr int kScrollManyBuses = 20;  // more strips than a docked mixer shows
constexpr int kScrollFewBuses = 1;
constexpr int kScrollMinBarHeight = 14;
constexpr int kScrollArrowStepDivisor = 20;  // an arrow moves a twentieth of the page
constexpr int kScrollPageStepDivisor = 2;    // a page area half the page
constexpr int kScrollStepSlack = 1;          // the page is the pane's width less what the pane keeps at its side
constexpr int kScrollRepeatSteps = 3;        // steps that show the bar repeating
constexpr int kScrollFollowedFifths = 4;
constexpr int kScrollThumbGrip = 6;     // half the thumb's least length
constexpr int kScrollFarOff = 200;      // a drag this far past the bar's ends
constexpr int kScrollStripWidth = 107;  // a bus strip and the pixel after it
constexpr DWORD kScrollSettleMs = 1500;
constexpr DWORD kScrollStillMs = 400;  // more than five repeat ticks: a held arrow would have moved


// The tone's project with `buses` buses, saved as `saved`.
void SaveWithBuses(const std::wstring& work, const std::wstring& tone, int buses, const std::wstring& saved) {
  const std::wstring made = work + L"made.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(tone) + L" -SAVEAS:" + Quoted(made) + L" -EXIT")) << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  BusFedProject how;
  how.buses = buses;
  SaveBusFedProject(made, saved, how);
}

// The program opened on the project with its mixer shown; the mixer's
// faders once laid out.
std::vector<HWND> OpenWithMixer(RunningProgram& program, const std::wstring& project) {
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  if (!program.Start(Quoted(project))) return {};
  if (!program.WaitForStatus(L"Init Complete") || !program.WaitForStatus(L"Idle")) return {};
  if (MixerFaders(program).empty()) program.PressKeys({VK_MENU, '3'});
  if (!program.WaitUntil([&] { return !MixerFaders(program).empty(); })) return {};
  return SettledMixerFaders(program, kScrollSettleMs);
}

LONG LeftOf(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r.left;
}

LONG BottomOf(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r.bottom;
}

// The fader nearest four fifths of the pane's width: one that stays in view
// while the strips move left by up to half the pane and a twentieth.
HWND FollowedFader(HWND pane, const std::vector<HWND>& faders) {
  RECT client{};
  GetClientRect(pane, &client);
  POINT middle = {client.right * kScrollFollowedFifths / 5, 0};
  ClientToScreen(pane, &middle);
  HWND best = nullptr;
  LONG bestDistance = 0;
  for (HWND fader : faders) {
    if (GetParent(fader) != pane) continue;
    const LONG distance = std::abs(LeftOf(fader) - middle.x);
    if (!best || distance < bestDistance) best = fader, bestDistance = distance;
  }
  return best;
}

// The right edge on the screen of the pane's rightmost fader.
LONG RightmostFaderRight(HWND pane, const std::vector<HWND>& faders) {
  LONG right = LONG_MIN;
  for (HWND fader : faders) {
    if (GetParent(fader) != pane) continue;
    RECT r{};
    GetWindowRect(fader, &r);
    right = std::max(right, r.right);
  }
  return right;
}

struct Bar {
  int height = 0, arrow = 0;
  RECT client{};
  POINT LeftArrow() const { return POINT{arrow / 2, client.bottom - height / 2}; }
  POINT RightArrow() const { return POINT{client.right - arrow / 2, client.bottom - height / 2}; }
  // Just inside the right arrow: the page area right of a thumb at the start.
  POINT PageRight() const { return POINT{client.right - arrow - 2, client.bottom - height / 2}; }
  // Within the thumb's least length from either end of the track.
  POINT ThumbAtStart() const { return POINT{arrow + kScrollThumbGrip, client.bottom - height / 2}; }
  POINT ThumbAtEnd() const { return POINT{client.right - arrow - kScrollThumbGrip, client.bottom - height / 2}; }
  POINT FarRight() const { return POINT{client.right + kScrollFarOff, client.bottom - height / 2}; }
  POINT FarLeft() const { return POINT{client.left - kScrollFarOff, client.bottom - height / 2}; }
  POINT Above() const { return POINT{client.right / 2, client.bottom - height - 4 * kScrollMinBarHeight}; }
  // The page as the pane takes it from its width (within the slack).
  int Page() const { return client.right - client.left; }
};

Bar BarOf(HWND pane) {
  Bar bar;
  bar.height = std::max(GetSystemMetrics(SM_CYHSCROLL), kScrollMinBarHeight);
  bar.arrow = GetSystemMetrics(SM_CXHSCROLL);
  GetClientRect(pane, &bar.client);
  return bar;
}

// Waits until the fader has stood still for a while; its place then.
LONG SettledLeft(RunningProgram& program, HWND fader) {
  LONG left = LeftOf(fader);
  DWORD since = GetTickCount();
  program.WaitUntil([&] {
    const LONG now = LeftOf(fader);
    if (now != left) left = now, since = GetTickCount();
    return GetTickCount() - since >= kScrollStillMs;
  });
  return left;
}

TEST(MixerScrollJourney, TheThumbArrowsAndPageAreasMoveTheStripsAndAHeldArrowRepeatsOnlyOverTheArrow) {
  const std::wstring work = WorkFolder(L"mixer scroll");
  const std::wstring tone = work + L"tone.wav", many = work + L"many.tav", few = work + L"few.tav";
  ASSERT_EQ(MakeSoxTone(tone, kScrollToneRate, kScrollToneSeconds, kScrollToneHertz, work), 0u);
  ASSERT_NO_FATAL_FAILURE(SaveWithBuses(work, tone, kScrollManyBuses, many));
  ASSERT_NO_FATAL_FAILURE(SaveWithBuses(work, tone, kScrollFewBuses, few));

  LONG busFaderBottomWithBar = 0;
  {
    RunningProgram program;
    const std::vector<HWND> faders = OpenWithMixer(program, many);
    ASSERT_FALSE(faders.empty()) << program.Failure();
    HWND pane = GetParent(faders.front());
    HWND fader = FollowedFader(pane, faders);
    ASSERT_NE(fader, nullptr);
    busFaderBottomWithBar = BottomOf(LowestMixerFader(faders));
    const Bar bar = BarOf(pane);
    const int arrowStep = bar.Page() / kScrollArrowStepDivisor, pageStep = bar.Page() / kScrollPageStepDivisor;

    const LONG start = SettledLeft(program, fader);
    // The thumb dragged past the bar's right end: the last strip ends at the
    // pane's right edge; dragged back past the left end, the strips are where
    // they started.
    program.Drag(pane, bar.ThumbAtStart(), bar.FarRight());
    SettledLeft(program, fader);
    RECT paneOnScreen{};
    GetWindowRect(pane, &paneOnScreen);
    const LONG lastRight = RightmostFaderRight(pane, faders);
    EXPECT_LE(lastRight, paneOnScreen.right) << "the last strip is not in view";
    EXPECT_GT(lastRight, paneOnScreen.right - kScrollStripWidth) << "the strips did not go to the end";
    program.Drag(pane, bar.ThumbAtEnd(), bar.FarLeft());
    EXPECT_EQ(SettledLeft(program, fader), start) << "the thumb dragged back did not bring the strips back";

    program.Click(pane, bar.RightArrow());
    const LONG afterArrow = SettledLeft(program, fader);
    EXPECT_NEAR(start - afterArrow, arrowStep, kScrollStepSlack * 2)
        << "the right arrow moved the strips " << start - afterArrow << " pixels of a " << bar.Page() << " page";

    program.Click(pane, bar.PageRight());
    const LONG afterPage = SettledLeft(program, fader);
    EXPECT_NEAR(afterArrow - afterPage, pageStep, kScrollStepSlack * 2)
        << "the page area moved the strips " << afterArrow - afterPage << " pixels of a " << bar.Page() << " page";

    // The left arrow held: it repeats while the mouse stays over it.
    program.Drag(pane, bar.LeftArrow(), bar.LeftArrow(), false);
    EXPECT_TRUE(program.WaitUntil([&] { return LeftOf(fader) - afterPage >= kScrollRepeatSteps * arrowStep; }))
        << "the held left arrow did not repeat; " << program.Failure();
    // Off the arrow, the button still down: the strips stand.
    program.MoveMouse(pane, bar.Above());
    const LONG offArrow = SettledLeft(program, fader);
    const LONG stillOff = SettledLeft(program, fader);
    EXPECT_EQ(stillOff, offArrow) << "the strips moved while the mouse was off the arrow";
    // Back over it: the repeat goes on.
    program.MoveMouse(pane, bar.LeftArrow());
    EXPECT_TRUE(program.WaitUntil([&] { return LeftOf(fader) > offArrow || LeftOf(fader) >= start; }))
        << "the repeat did not go on over the arrow again; " << program.Failure();
    program.LetGo(pane, bar.LeftArrow());
    const LONG letGo = SettledLeft(program, fader);
    EXPECT_EQ(SettledLeft(program, fader), letGo) << "the strips moved after the button came up";
    EXPECT_LE(letGo, start) << "the strips moved past the start";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }

  {
    RunningProgram program;
    const std::vector<HWND> faders = OpenWithMixer(program, few);
    ASSERT_FALSE(faders.empty()) << program.Failure();
    const Bar bar = BarOf(GetParent(faders.front()));
    EXPECT_EQ(BottomOf(LowestMixerFader(faders)) - busFaderBottomWithBar, bar.height)
        << "the strips of a mixer that shows them all do not take the bar's height";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

BOOL CALLBACK ScrollFindToolbar(HWND window, LPARAM found) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (lstrcmpW(name, TOOLBARCLASSNAMEW) != 0) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

TEST(MixerScrollJourney, TheHeadersInsertBusButtonAddsAStripAndTheBarOnceTheStripsNoLongerFit) {
  const std::wstring work = WorkFolder(L"mixer scroll insert");
  const std::wstring tone = work + L"tone.wav", few = work + L"few.tav";
  ASSERT_EQ(MakeSoxTone(tone, kScrollToneRate, kScrollToneSeconds, kScrollToneHertz, work), 0u);
  ASSERT_NO_FATAL_FAILURE(SaveWithBuses(work, tone, kScrollFewBuses, few));

  RunningProgram program;
  const std::vector<HWND> faders = OpenWithMixer(program, few);
  ASSERT_FALSE(faders.empty()) << program.Failure();
  HWND pane = GetParent(faders.front());
  const Bar bar = BarOf(pane);
  const LONG bottomWithoutBar = BottomOf(LowestMixerFader(faders));
  HWND toolbar = nullptr;
  EnumChildWindows(pane, &ScrollFindToolbar, reinterpret_cast<LPARAM>(&toolbar));
  ASSERT_NE(toolbar, nullptr) << "the mixer's header has no toolbar";
  RECT button{};
  ASSERT_TRUE(program.AskRect(toolbar, TB_GETRECT, CMD_INSERT_AUDIO_BUS, &button)) << "no insert bus button";

  program.Click(toolbar, POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
  std::vector<HWND> now;
  EXPECT_TRUE(program.WaitUntil([&] { return (now = MixerFaders(program)).size() > faders.size(); }))
      << "no strip for a new bus; " << program.Failure();
  EXPECT_TRUE(program.WaitUntil([&] {
    now = MixerFaders(program);
    return !now.empty() && bottomWithoutBar - BottomOf(LowestMixerFader(now)) == bar.height;
  })) << "the strips did not make room for the bar; " << program.Failure();
  const std::vector<std::wstring> names = SaveAndReadBusNames(program, work + L"inserted.tav");
  EXPECT_EQ(names.size(), size_t(1 + kScrollFewBuses + 1)) << "the master, the bus there was and the new one";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace mixer_scroll
}  // namespace journey
