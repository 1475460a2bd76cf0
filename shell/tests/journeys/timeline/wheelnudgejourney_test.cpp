// Nudging an event with the mouse wheel as the user does: two sounds opened
// together lie one after the other on one track; a click on the first
// selects it alone, and two notches of the wheel turned toward the user with
// Ctrl and Shift held move it later (a pixel a notch, on the project's
// frames), the second sound staying where it was. Two notches turned away
// bring it back to 0. With no event selected (Ctrl+Shift+A) a turn moves
// the edit cursor instead, which the cursor box shows. Ctrl+S shows each
// result in the saved project.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "model/core/track.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/cursorbox.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace wheelnudge {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kWheelNudgeStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kWheelNudgeOpenLastProject[] = L"10004";
constexpr wchar_t kWheelNudgeAutoRipple[] = L"10626";  // Options > Auto Ripple
// The click on the first sound: left of and below its FX button (at its
// right end), away from its edges and fade handles.
constexpr int kWheelNudgeLeftOfTheButton = 30;
constexpr int kWheelNudgeBelowTheButton = 4;
constexpr int kWheelNudgeNotch = WHEEL_DELTA;
constexpr int kWheelNudgeNotches = 2;
constexpr int64_t kWheelNudgeFrameSlack = 1;
constexpr double kWheelNudgeFrameRate = 30000.0 / 1001.0;  // the new project's frames a second
// Notches of the turn that moves the cursor: a pixel each, more than a frame.
constexpr int kWheelNudgeCursorNotches = 30;

std::wstring WheelNudgeQuoted(const std::wstring& path) { return L"\"" + path + L"\""; }

std::vector<EventSeen> WheelNudgeSounds(RunningProgram& program, const std::wstring& saved) {
  std::vector<EventSeen> sounds;
  for (const EventSeen& e : SavedWithKeys(program, saved).events)
    if (e.trackType == QZTRACK_AUDIO) sounds.push_back(e);
  std::sort(sounds.begin(), sounds.end(), [](const EventSeen& a, const EventSeen& b) { return a.start < b.start; });
  return sounds;
}

std::string WheelNudgeDescribe(const std::vector<EventSeen>& events) {
  std::string text;
  for (const EventSeen& e : events)
    text += " [track " + std::to_string(e.trackIndex) + ": " + std::to_string(e.start) + " + " +
            std::to_string(e.length) + "]";
  return text.empty() ? " none" : text;
}

// The wheel turned at `at` of the window with Ctrl and Shift held through
// the system's input queue (negative toward the user).
void TurnWithCtrlShift(RunningProgram& program, HWND window, POINT at, int delta) {
  ClientToScreen(window, &at);
  INPUT move{};
  move.type = INPUT_MOUSE;
  move.mi.dx = MulDiv(at.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
  move.mi.dy = MulDiv(at.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  INPUT wheel = move;
  wheel.mi.dwFlags = MOUSEEVENTF_WHEEL;
  wheel.mi.mouseData = static_cast<DWORD>(delta);
  INPUT input[] = {move, KeyInput(VK_CONTROL, false), KeyInput(VK_SHIFT, false), wheel, KeyInput(VK_SHIFT, true),
                   KeyInput(VK_CONTROL, true)};
  SendInput(static_cast<UINT>(std::size(input)), input, sizeof(INPUT));
  WaitForInputIdle(program.Process(), 1000);
}

TEST(WheelNudgeJourney, CtrlShiftWheelMovesTheSelectedSoundAndWithNoneSelectedTheCursor) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  StoreNumber(kWheelNudgeOpenLastProject, 0);
  StoreNumber(kWheelNudgeAutoRipple, 0);
  const std::wstring work = WorkFolder(L"wheelnudge");
  const std::wstring saved = work + L"wheelnudge.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(WheelNudgeQuoted(MediaFolder() + L"tone.wav") + L" " +
                                            WheelNudgeQuoted(MediaFolder() + L"tones48.wav"),
                                        saved));
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(WheelNudgeQuoted(saved))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND strip = program.FindChild(kWheelNudgeStripClass);
  ASSERT_NE(strip, nullptr);
  program.PressKeys({VK_HOME});

  const std::vector<EventSeen> made = WheelNudgeSounds(program, saved);
  ASSERT_EQ(made.size(), 2u) << WheelNudgeDescribe(made);
  ASSERT_EQ(made[0].trackIndex, made[1].trackIndex) << "the two sounds are not on one track:" << WheelNudgeDescribe(made);
  ASSERT_EQ(made[0].start, 0) << WheelNudgeDescribe(made);

  RECT button{0, 0, 0, 0};  // the first sound's FX button
  ASSERT_STEP(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button); }),
              program)
      << "the first sound shows no FX button";
  const POINT body{button.left - kWheelNudgeLeftOfTheButton,
                   (button.top + button.bottom) / 2 + kWheelNudgeBelowTheButton};
  program.Click(strip, body);
  TurnWithCtrlShift(program, strip, body, -kWheelNudgeNotches * kWheelNudgeNotch);

  const std::vector<EventSeen> later = WheelNudgeSounds(program, saved);
  ASSERT_EQ(later.size(), 2u) << WheelNudgeDescribe(later);
  EXPECT_GT(later[0].start, 0) << "two notches toward the user did not move the sound:" << WheelNudgeDescribe(later);
  const double frame = kSecond / kWheelNudgeFrameRate;
  const double frames = std::round(static_cast<double>(later[0].start) / frame);
  EXPECT_NEAR(static_cast<double>(later[0].start), frames * frame, static_cast<double>(kWheelNudgeFrameSlack))
      << "the nudge is not on the project's frames:" << WheelNudgeDescribe(later);
  EXPECT_EQ(later[0].length, made[0].length) << WheelNudgeDescribe(later);
  EXPECT_EQ(later[1].start, made[1].start) << "the second sound moved:" << WheelNudgeDescribe(later);

  TurnWithCtrlShift(program, strip, body, kWheelNudgeNotches * kWheelNudgeNotch);
  const std::vector<EventSeen> back = WheelNudgeSounds(program, saved);
  ASSERT_EQ(back.size(), 2u) << WheelNudgeDescribe(back);
  EXPECT_EQ(back[0].start, 0) << "two notches away did not bring the sound back:" << WheelNudgeDescribe(back);

  // Ctrl+Shift+A selects no event; a turn of many notches then moves the
  // edit cursor later (by more than a frame), not a sound.
  program.PressKeys({VK_CONTROL, VK_SHIFT, 'A'});
  const double cursorBefore = CursorBoxSeconds(program, strip, kWheelNudgeFrameRate);
  ASSERT_GE(cursorBefore, 0.0) << "the cursor box showed no time";
  TurnWithCtrlShift(program, strip, body, -kWheelNudgeCursorNotches * kWheelNudgeNotch);
  const double cursorAfter = CursorBoxSeconds(program, strip, kWheelNudgeFrameRate);
  EXPECT_GT(cursorAfter, cursorBefore) << "the turn did not move the edit cursor";
  const std::vector<EventSeen> still = WheelNudgeSounds(program, saved);
  ASSERT_EQ(still.size(), 2u) << WheelNudgeDescribe(still);
  EXPECT_EQ(still[0].start, 0) << "a sound moved with nothing selected:" << WheelNudgeDescribe(still);
  EXPECT_EQ(still[1].start, made[1].start) << WheelNudgeDescribe(still);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace wheelnudge
}  // namespace journey
