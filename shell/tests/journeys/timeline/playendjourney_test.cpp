// Where a play of the whole project stops, end to end: a project of the
// two-second tone played from its start with Space stops on its own at the
// project's end plus the stored "Play past end of project" (none, then one
// and a half seconds), whatever "Min project display length" says: the
// transport stands there and the timeline's cursor is back where the play
// began.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "preview/previewwindow/previewpicture.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kPlayEndTrackView[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kPlayPastEnd[] = L"11371", kMinDisplayLength[] = L"11372";
constexpr int64_t kToneLength = 2 * kSecond;  // tone.wav
constexpr int64_t kPlayEndSlack = 10000;      // 1 ms: the stop lands on a sample

TEST(PlayEndJourney, APlayOfTheProjectStopsAtItsEndPlusThePlayPastEndOfProject) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"PlayEnd");
  const std::wstring tone = work + L"tone.wav", project = work + L"tone.tav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), tone.c_str(), FALSE));
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(L"\"" + tone + L"\"", project));
  const StoreSnapshot store;
  const struct {
    int64_t pastEnd, minDisplay;
  } cases[] = {{0, 0}, {kSecond * 3 / 2, 0}, {0, 60 * kSecond}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "past end " << c.pastEnd << ", min display " << c.minDisplay);
    StoreTime(kPlayPastEnd, c.pastEnd);
    StoreTime(kMinDisplayLength, c.minDisplay);
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(L"\"" + project + L"\"")) << program.Failure();
    HWND strip = program.FindChild(kPlayEndTrackView);
    ASSERT_NE(strip, nullptr);
    program.PressKeys({VK_MENU, '0'});  // the timeline takes the keys
    ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
    program.PressKeys({VK_HOME});
    PreviewHeaderSeen seen;
    ASSERT_STEP(program.WaitUntil([&] {
      seen = PreviewHeaderOf(program.AskPreviewPicture());
      return seen.ok && seen.head.cursor == 0 && !seen.head.playing;
    }),
                program);
    program.PressKeys({VK_SPACE});
    ASSERT_STEP(program.WaitUntil([&] {
      seen = PreviewHeaderOf(program.AskPreviewPicture());
      return seen.ok && seen.head.playing;
    }),
                program);
    // No key stops it: the play ends by itself.
    ASSERT_STEP(program.WaitUntil([&] {
      seen = PreviewHeaderOf(program.AskPreviewPicture());
      return seen.ok && !seen.head.playing;
    }),
                program);
    EXPECT_NEAR(double(kToneLength + c.pastEnd), double(seen.head.transportPosition), double(kPlayEndSlack))
        << "where the transport stopped";
    EXPECT_EQ(0, seen.head.cursor) << "the cursor goes back to where the play began";
    EXPECT_EQ(0u, program.Close());
  }
}

}  // namespace
}  // namespace journey
