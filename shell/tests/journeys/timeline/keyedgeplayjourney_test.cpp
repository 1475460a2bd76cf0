// The event edge chosen for the keys while a play runs: a project of one
// sound, selected with a click; [ gives its start edge the keys. Space plays
// from there: while it plays the edge keys trim nothing (F9 jogs instead),
// and the stop gives the start edge back, so F9 then trims it one frame in.
// The saved project shows the sound one frame shorter, not two, and not
// untouched.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "model/core/track.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace keyedgeplay {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kKeyEdgeStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kKeyEdgeOpenLastProject[] = L"10004";
constexpr wchar_t kKeyEdgePlayPastEnd[] = L"11371";  // "Play past end of project"
constexpr int64_t kKeyEdgePastEnd = 30 * kSecond;     // the play runs until Space stops it
constexpr int kKeyEdgeLeftOfTheButton = 30;
constexpr int kKeyEdgeBelowTheButton = 4;
constexpr double kKeyEdgeFrame = 10000000.0 * 1001.0 / 30000.0;  // one frame of the new project's rate
constexpr double kKeyEdgeSlack = 1.0;

std::vector<EventSeen> SavedSounds(RunningProgram& program, const std::wstring& saved) {
  std::vector<EventSeen> sounds;
  for (const EventSeen& e : SavedWithKeys(program, saved).events)
    if (e.trackType == QZTRACK_AUDIO) sounds.push_back(e);
  return sounds;
}

bool PlayingIs(RunningProgram& program, bool playing) {
  return program.WaitUntil([&] {
    const PreviewHeaderSeen seen = PreviewHeaderOf(program.AskPreviewPicture());
    return seen.ok && (seen.head.playing != 0) == playing;
  });
}

TEST(KeyEdgePlayJourney, APlaySetsTheChosenEdgeAsideAndItsStopGivesItBack) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  StoreNumber(kKeyEdgeOpenLastProject, 0);
  StoreTime(kKeyEdgePlayPastEnd, kKeyEdgePastEnd);
  const std::wstring work = WorkFolder(L"keyedgeplay");
  const std::wstring saved = work + L"keyedgeplay.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), saved));
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kKeyEdgeStripClass);
  ASSERT_NE(strip, nullptr);
  const std::vector<EventSeen> made = SavedSounds(program, saved);
  ASSERT_EQ(made.size(), 1u);
  ASSERT_EQ(made[0].start, 0);

  RECT button{0, 0, 0, 0};
  ASSERT_STEP(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button); }),
              program)
      << "the sound shows no FX button";
  program.Click(strip,
                POINT{button.left - kKeyEdgeLeftOfTheButton, (button.top + button.bottom) / 2 + kKeyEdgeBelowTheButton});
  program.PressKeys({VK_HOME});
  program.PressKeys({VK_OEM_4});  // [: the start edge takes the keys
  program.PressKeys({VK_SPACE});
  ASSERT_TRUE(PlayingIs(program, true)) << "Space did not play: " << program.Failure();
  program.PressKeys({VK_F9});  // while it plays: no edge holds the keys
  program.PressKeys({VK_SPACE});
  ASSERT_TRUE(PlayingIs(program, false)) << "Space did not stop the play: " << program.Failure();
  program.PressKeys({VK_F9});  // stopped: the start edge holds the keys again

  const std::vector<EventSeen> trimmed = SavedSounds(program, saved);
  ASSERT_EQ(trimmed.size(), 1u);
  EXPECT_NEAR(double(trimmed[0].start), kKeyEdgeFrame, kKeyEdgeSlack)
      << "0: the stop did not give the edge back; two frames: the edge trimmed while it played";
  EXPECT_NEAR(double(trimmed[0].start + trimmed[0].length), double(made[0].start + made[0].length), kKeyEdgeSlack)
      << "the end edge moved";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace keyedgeplay
}  // namespace journey
