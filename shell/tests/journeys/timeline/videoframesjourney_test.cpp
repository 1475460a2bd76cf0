// "Draw Video Frames" as the user keeps it: stored off, the Internal page
// shows it off and a start of tavro.exe on a project of the test pattern's
// clip draws its video event as a plain box, no frames in it; typed on at
// the Internal page, the event fills with the clip's frames at OK (the many
// colours of the pattern read from the screen), the stored off is gone and
// the next start keeps it on.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/internalpage.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kVideoFramesStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kDrawVideoFrames[] = L"11413", kVideoFramesOpenLastProject[] = L"10004";
// The event area's item of the first event's box (the clip's video event).
constexpr LONG kVideoFramesFirstEventBox = 0x20000;
// Frames of the pattern bring at least this many colours more than the plain box has.
constexpr size_t kFramesMoreColours = 32;
constexpr long kNotStored = -1;  // StoredNumber's answer for a name with no value

// The colours of the clip's video event as the frame shows it; none while it is not laid out.
size_t EventColours(RunningProgram& program, HWND strip) {
  RECT box{kVideoFramesFirstEventBox, 0, 0, 0};
  if (!program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &box) || box.right <= box.left ||
      box.bottom <= box.top)
    return 0;
  MapWindowPoints(strip, program.Frame(), reinterpret_cast<POINT*>(&box), 2);
  const std::vector<uint32_t> pixels = program.AskFramePart(box);
  return std::set<uint32_t>(pixels.begin(), pixels.end()).size();
}

HWND StartOn(RunningProgram& program, const std::wstring& project) {
  if (!program.StartIdle(Quoted(project))) return nullptr;
  return program.FindChild(kVideoFramesStripClass);
}

TEST(VideoFramesJourney, DrawVideoFramesOffShowsAPlainEventAndTypedOnFillsItWithFramesAndIsKept) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  StoreNumber(kVideoFramesOpenLastProject, 0);
  StoreNumber(kDrawVideoFrames, 0);
  const std::wstring work = WorkFolder(L"VideoFrames");
  const std::wstring clip = work + L"clip.mp4", project = work + L"frames.tav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"clip.mp4").c_str(), clip.c_str(), FALSE));
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(clip), project));

  size_t plain = 0;
  {
    RunningProgram program;
    HWND strip = StartOn(program, project);
    ASSERT_NE(strip, nullptr) << program.Failure();
    // With the frames off nothing is asked of the thumbnail cache: the first paint is the last.
    ASSERT_STEP(program.WaitUntil([&] { return (plain = EventColours(program, strip)) > 0; }), program)
        << "the clip's event is not shown";

    HWND sheet = nullptr;
    HWND page = OpenInternalPage(program, &sheet);
    ASSERT_NE(page, nullptr) << program.Failure();
    ASSERT_STEP(InternalTypeRow(program, page, L"draw video frames", L"Draw Video Frames", L"0", L"1"), program);
    ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
    size_t framed = 0;
    EXPECT_TRUE(program.WaitUntil([&] { return (framed = EventColours(program, strip)) >= plain + kFramesMoreColours; }))
        << "typed on, the event shows " << framed << " colours, the plain box " << plain;
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  // On is the default, which the store keeps by leaving no value: the stored off must be gone.
  const long stored = StoredNumber(kDrawVideoFrames);
  EXPECT_TRUE(stored == 1 || stored == kNotStored) << "the typed value was not kept: " << stored;

  RunningProgram again;
  HWND strip = StartOn(again, project);
  ASSERT_NE(strip, nullptr) << again.Failure();
  size_t framed = 0;
  EXPECT_TRUE(again.WaitUntil([&] { return (framed = EventColours(again, strip)) >= plain + kFramesMoreColours; }))
      << "after a restart the event shows " << framed << " colours, the plain box " << plain;
  EXPECT_EQ(again.Close(), 0u) << again.Failure();
}

}  // namespace
}  // namespace journey
