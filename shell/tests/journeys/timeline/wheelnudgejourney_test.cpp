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
#include "shell/tests/journeys/harness/mouseinput.h"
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
// The event-area item of the first event's box.
constexpr LONG kWheelNudgeFirstEventBox = 0x20000;
// How far right of the middle click the pointer goes to pan: well out of
// the click's resting square.
constexpr int kWheelNudgePanReach = 150;
// Wheel notches of zooming in after Ctrl+Up, so that the sound runs well past the strip.
constexpr int kWheelNudgeZoomSteps = 3;
// How far the view must have panned for the journey to see it go.
constexpr int kWheelNudgePanSeen = 40;
// Notches of the turn that moves the cursor: a pixel each, more than a frame.
constexpr int kWheelNudgeCursorNotches = 30;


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

void WheelNudgeSend(RunningProgram& program, std::vector<INPUT> input) {
  SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
  WaitForInputIdle(program.Process(), 1000);
}

// The wheel turned at `at` of the window with Ctrl and Shift held through
// the system's input queue (negative toward the user).
void TurnWithCtrlShift(RunningProgram& program, HWND window, POINT at, int delta) {
  INPUT wheel = MouseInputAt(window, at, MOUSEEVENTF_WHEEL);
  wheel.mi.mouseData = static_cast<DWORD>(delta);
  WheelNudgeSend(program, {MouseInputAt(window, at, 0), KeyInput(VK_CONTROL, false), KeyInput(VK_SHIFT, false),
                           wheel, KeyInput(VK_SHIFT, true), KeyInput(VK_CONTROL, true)});
}

// Where the first event's box lies now (its fade handles' box); false when
// it is not shown.
bool WheelNudgeBox(RunningProgram& program, HWND strip, RECT* box) {
  *box = RECT{kWheelNudgeFirstEventBox, 0, 0, 0};
  return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, box);
}

TEST(WheelNudgeJourney, CtrlShiftWheelMovesTheSelectedSoundAndWithNoneSelectedTheCursor) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  StoreNumber(kWheelNudgeOpenLastProject, 0);
  StoreNumber(kWheelNudgeAutoRipple, 0);
  const std::wstring work = WorkFolder(L"wheelnudge");
  const std::wstring saved = work + L"wheelnudge.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav") + L" " +
                                            Quoted(MediaFolder() + L"tones48.wav"),
                                        saved));
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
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

// Panning with the middle button as the user does: a long sound, zoomed in
// on with Ctrl+Up and the wheel turned away from the user (each keeping the
// cursor's time, 0, in place) so that it runs well past the strip; a middle
// click on it arms the pan, and the pointer moved well right of the click
// scrolls the view later in time (the sound's box moves left) while it
// stays there. A second middle click ends the pan, and the view stays
// where it got to (the zooms before ended the widening of the view that
// follows the program's start, which would otherwise undo them).
TEST(MiddlePanJourney, AMiddleClickArmsThePanThePointerRightOfItScrollsLaterAndAClickStopsIt) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  StoreNumber(kWheelNudgeOpenLastProject, 0);
  const std::wstring work = WorkFolder(L"middlepan");
  const std::wstring saved = work + L"middlepan.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone8.wav"), saved));
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kWheelNudgeStripClass);
  ASSERT_NE(strip, nullptr);
  program.PressKeys({VK_HOME});
  RECT wide{};
  ASSERT_STEP(program.WaitUntil([&] { return WheelNudgeBox(program, strip, &wide); }), program) << "no sound shown";
  program.PressKeys({VK_CONTROL, VK_UP});
  RECT box{};
  ASSERT_STEP(program.WaitUntil([&] { return WheelNudgeBox(program, strip, &box) && box.right != wide.right; }), program)
      << "Ctrl+Up did not zoom in";
  const LONG startLeft = box.left;
  // The wheel turned away from the user zooms further in around the cursor
  // (at 0).
  const LONG zoomedRight = box.right;
  const POINT over{box.left + 20, (box.top + box.bottom) / 2};
  INPUT wheel = MouseInputAt(strip, over, MOUSEEVENTF_WHEEL);
  wheel.mi.mouseData = static_cast<DWORD>(kWheelNudgeZoomSteps * kWheelNudgeNotch);
  WheelNudgeSend(program, {MouseInputAt(strip, over, 0), wheel});
  ASSERT_STEP(program.WaitUntil([&] { return WheelNudgeBox(program, strip, &box) && box.right > zoomedRight; }), program)
      << "the wheel turned away did not zoom in";
  EXPECT_EQ(box.left, startLeft) << "the zoom did not keep the cursor's time (0) in place";
  RECT client{};
  GetClientRect(strip, &client);
  ASSERT_GT(box.right, client.right + kWheelNudgePanReach) << "the sound does not run well past the strip's right side";

  const POINT click{box.left + (client.right - box.left) / 3, (box.top + box.bottom) / 2};
  WheelNudgeSend(program, {MouseInputAt(strip, click, 0), MouseInputAt(strip, click, MOUSEEVENTF_MIDDLEDOWN),
                           MouseInputAt(strip, click, MOUSEEVENTF_MIDDLEUP)});
  const POINT right{click.x + kWheelNudgePanReach, click.y};
  WheelNudgeSend(program, {MouseInputAt(strip, POINT{click.x + kWheelNudgePanReach / 2, click.y}, 0),
                           MouseInputAt(strip, right, 0)});
  ASSERT_STEP(program.WaitUntil([&] { return WheelNudgeBox(program, strip, &box) && box.left < startLeft - kWheelNudgePanSeen; }),
              program)
      << "the pointer right of the middle click did not pan the view later";

  const DWORD thread = GetWindowThreadProcessId(strip, nullptr);
  const auto capture = [&] {
    GUITHREADINFO info{sizeof(info)};
    return GetGUIThreadInfo(thread, &info) ? info.hwndCapture : nullptr;
  };
  ASSERT_EQ(capture(), strip) << "the panning strip does not hold the mouse";
  WheelNudgeSend(program, {MouseInputAt(strip, right, MOUSEEVENTF_MIDDLEDOWN),
                           MouseInputAt(strip, right, MOUSEEVENTF_MIDDLEUP)});
  // The pan is over: the strip lets the mouse go, and the view stays where
  // the pan left it while the program idles on.
  ASSERT_STEP(program.WaitUntil([&] { return capture() == nullptr; }), program)
      << "the second middle click did not end the pan";
  RECT stopped{};
  ASSERT_TRUE(WheelNudgeBox(program, strip, &stopped));
  EXPECT_LT(stopped.left, startLeft - kWheelNudgePanSeen);
  program.PressKeys({VK_SHIFT});
  RECT later{};
  ASSERT_TRUE(WheelNudgeBox(program, strip, &later));
  EXPECT_EQ(later.left, stopped.left) << "the view moved after the pan ended";
  EXPECT_EQ(later.right - later.left, stopped.right - stopped.left) << "the zoom changed after the pan ended";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace wheelnudge
}  // namespace journey
