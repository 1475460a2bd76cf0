// The jog keys while nothing plays, as the user types them: a project of one
// sound; a click selects it and Home puts the cursor at its start. F9 (jog
// forward) three times and F3 (jog reverse) once move the edit cursor by
// frames, to two frames in; S then splits the sound there, which Ctrl+S shows
// in the saved project: two pieces, the first two frames long. With the
// selected piece's end edge holding the keys (]), F3 trims that edge back to
// the frame before it instead of moving the cursor.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "model/core/track.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace jogcursor {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kJogStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kJogOpenLastProject[] = L"10004";
constexpr int kJogLeftOfTheButton = 30;
constexpr int kJogBelowTheButton = 4;
constexpr int kJogsForward = 3;
constexpr int kJogsBack = 1;
constexpr double kJogFrame = 10000000.0 * 1001.0 / 30000.0;  // one frame of the new project's rate, in 100 ns
constexpr double kJogSlack = 1.0;


std::vector<EventSeen> JogSavedSounds(RunningProgram& program, const std::wstring& saved) {
  std::vector<EventSeen> sounds;
  for (const EventSeen& e : SavedWithKeys(program, saved).events)
    if (e.trackType == QZTRACK_AUDIO) sounds.push_back(e);
  std::sort(sounds.begin(), sounds.end(), [](const EventSeen& a, const EventSeen& b) { return a.start < b.start; });
  return sounds;
}

std::string JogDescribe(const std::vector<EventSeen>& events) {
  std::string text;
  for (const EventSeen& e : events)
    text += " [track " + std::to_string(e.trackIndex) + ": " + std::to_string(e.start) + " + " +
            std::to_string(e.length) + "]";
  return text.empty() ? " none" : text;
}

TEST(JogCursorJourney, JogKeysWhileStoppedMoveTheCursorByFramesOrTrimTheEdgeThatHoldsTheKeys) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  StoreNumber(kJogOpenLastProject, 0);
  const std::wstring work = WorkFolder(L"jogcursor");
  const std::wstring saved = work + L"jogcursor.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), saved));
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kJogStripClass);
  ASSERT_NE(strip, nullptr);

  const std::vector<EventSeen> made = JogSavedSounds(program, saved);
  ASSERT_EQ(made.size(), 1u) << JogDescribe(made);
  ASSERT_EQ(made[0].start, 0) << JogDescribe(made);

  RECT button{0, 0, 0, 0};
  ASSERT_STEP(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button); }),
              program)
      << "the sound shows no FX button";
  program.Click(strip, POINT{button.left - kJogLeftOfTheButton, (button.top + button.bottom) / 2 + kJogBelowTheButton});
  program.PressKeys({VK_HOME});
  for (int i = 0; i < kJogsForward; ++i) program.PressKeys({VK_F9});
  for (int i = 0; i < kJogsBack; ++i) program.PressKeys({VK_F3});
  program.PressKeys({'S'});

  const std::vector<EventSeen> split = JogSavedSounds(program, saved);
  ASSERT_EQ(split.size(), 2u) << "S did not split the sound at the cursor:" << JogDescribe(split);
  const double cursor = (kJogsForward - kJogsBack) * kJogFrame;
  EXPECT_EQ(split[0].start, 0) << JogDescribe(split);
  EXPECT_NEAR(static_cast<double>(split[0].length), cursor, kJogSlack) << JogDescribe(split);
  EXPECT_NEAR(static_cast<double>(split[1].start), cursor, kJogSlack) << JogDescribe(split);
  EXPECT_EQ(split[0].length + split[1].length, made[0].length) << JogDescribe(split);

  // With an edge holding the keys, the jog keys trim it instead: ] takes the
  // end edge of the selected piece (the second, after the split), and F3
  // draws it back to the frame before it; the first piece stays as it was.
  program.PressKeys({VK_OEM_6});
  program.PressKeys({VK_F3});
  const std::vector<EventSeen> trimmed = JogSavedSounds(program, saved);
  ASSERT_EQ(trimmed.size(), 2u) << JogDescribe(trimmed);
  EXPECT_EQ(trimmed[0].start, split[0].start) << JogDescribe(trimmed);
  EXPECT_EQ(trimmed[0].length, split[0].length) << JogDescribe(trimmed);
  EXPECT_EQ(trimmed[1].start, split[1].start) << JogDescribe(trimmed);
  const int64_t endBefore = split[1].start + split[1].length;
  const int64_t endAfter = trimmed[1].start + trimmed[1].length;
  const double frameBefore = std::ceil(static_cast<double>(endBefore) / kJogFrame - kJogSlack / kJogFrame) - 1.0;
  EXPECT_NEAR(static_cast<double>(endAfter), frameBefore * kJogFrame, kJogSlack)
      << "F3 did not trim the focused edge back to the frame before it:" << JogDescribe(trimmed);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace jogcursor
}  // namespace journey
