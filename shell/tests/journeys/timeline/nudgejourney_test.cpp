// Nudging an event with the keypad as the user does, with auto ripple on:
// two sounds opened together lie one after the other on one track; a click
// on the first selects it alone, and the keypad's 3 pressed three times
// moves it three frames right and the second sound after it by as much (the
// ripple follows the nudge as it follows a drag). One Ctrl+Z takes the three
// nudges back; the keypad's 1 then leaves the first sound at 0. Ctrl+S shows
// each result in the saved project.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/core/track.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace nudge {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kNudgeStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kNudgeAutoRipple[] = L"10626";  // Options > Auto Ripple
constexpr wchar_t kNudgeOpenLastProject[] = L"10004";
// The click on the first sound: left of and below its FX button (at its
// right end), away from its edges and fade handles.
constexpr int kLeftOfTheButton = 30;
constexpr int kBelowTheButton = 4;
constexpr int kNudges = 3;
constexpr int64_t kNtscFrame = 333667;  // one frame of the new project's 30000/1001 frames a second, rounded up
constexpr int64_t kFrameSlack = 1;


// The audio events of the project as saved now (Ctrl+S), by start.
std::vector<EventSeen> SavedSounds(RunningProgram& program, const std::wstring& saved) {
  std::vector<EventSeen> sounds;
  for (const EventSeen& e : SavedWithKeys(program, saved).events)
    if (e.trackType == QZTRACK_AUDIO) sounds.push_back(e);
  std::sort(sounds.begin(), sounds.end(), [](const EventSeen& a, const EventSeen& b) { return a.start < b.start; });
  return sounds;
}

std::string Describe(const std::vector<EventSeen>& events) {
  std::string text;
  for (const EventSeen& e : events)
    text += " [track " + std::to_string(e.trackIndex) + ": " + std::to_string(e.start) + " + " +
            std::to_string(e.length) + "]";
  return text.empty() ? " none" : text;
}

TEST(NudgeJourney, KeypadNudgesWithAutoRippleMoveTheEventsAfterItAndOneUndoTakesThemBack) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  StoreNumber(kNudgeOpenLastProject, 0);
  StoreNumber(kNudgeAutoRipple, 1);
  const std::wstring work = WorkFolder(L"nudge");
  const std::wstring saved = work + L"nudge.tav";
  ASSERT_NO_FATAL_FAILURE(
      MakeProjectOf(Quoted(MediaFolder() + L"tone.wav") + L" " + Quoted(MediaFolder() + L"tones48.wav"), saved));
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kNudgeStripClass);
  ASSERT_NE(strip, nullptr);
  program.PressKeys({VK_HOME});

  const std::vector<EventSeen> made = SavedSounds(program, saved);
  ASSERT_EQ(made.size(), 2u) << Describe(made);
  ASSERT_EQ(made[0].trackIndex, made[1].trackIndex) << "the two sounds are not on one track:" << Describe(made);
  ASSERT_EQ(made[0].start, 0) << Describe(made);
  ASSERT_GE(made[1].start, made[0].start + made[0].length) << Describe(made);

  RECT button{0, 0, 0, 0};  // the first sound's FX button
  ASSERT_STEP(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button); }),
              program)
      << "the first sound shows no FX button";
  const POINT body{button.left - kLeftOfTheButton, (button.top + button.bottom) / 2 + kBelowTheButton};
  program.Click(strip, body);
  for (int i = 0; i < kNudges; ++i) program.PressKeys({VK_NUMPAD3});

  const std::vector<EventSeen> nudged = SavedSounds(program, saved);
  ASSERT_EQ(nudged.size(), 2u) << Describe(nudged);
  EXPECT_NEAR(static_cast<double>(nudged[0].start), static_cast<double>(kNudges * kNtscFrame),
              static_cast<double>(kFrameSlack))
      << "three nudges by frames:" << Describe(nudged);
  EXPECT_EQ(nudged[1].start - made[1].start, nudged[0].start) << "the second sound did not follow:" << Describe(nudged);
  for (size_t i = 0; i < nudged.size(); ++i) {
    EXPECT_EQ(nudged[i].length, made[i].length) << Describe(nudged);
    EXPECT_EQ(nudged[i].trackIndex, made[i].trackIndex) << Describe(nudged);
  }

  program.PressKeys({VK_CONTROL, 'Z'});
  const std::vector<EventSeen> undone = SavedSounds(program, saved);
  ASSERT_EQ(undone.size(), 2u) << Describe(undone);
  EXPECT_EQ(undone[0].start, made[0].start) << "one Ctrl+Z did not take the three nudges back:" << Describe(undone);
  EXPECT_EQ(undone[1].start, made[1].start) << Describe(undone);

  program.PressKeys({VK_NUMPAD1});
  const std::vector<EventSeen> left = SavedSounds(program, saved);
  ASSERT_EQ(left.size(), 2u) << Describe(left);
  EXPECT_EQ(left[0].start, 0) << "a nudge left from 0:" << Describe(left);
  EXPECT_EQ(left[1].start, made[1].start) << Describe(left);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace nudge
}  // namespace journey
