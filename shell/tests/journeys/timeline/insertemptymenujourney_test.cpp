// The event area's context menu on the empty part of the ramp's track, once
// a click there has let the ramp's event go (no event selected) and put the
// cursor there: Insert Empty Event (its key E) puts an event without media on
// that track at the cursor; the saved project holds it beside the ramp, and
// after Ctrl+Z (Undo) the saved project holds the ramp alone again.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "model/core/track.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kInsertMenuStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr int kRightOfTheEvent = 40;  // pixels right of the event's FX button: the track's empty part
constexpr int kInsertMenuEdge = 10;   // pixels the point keeps from the strip's right edge


// The project as the program saves it now (File > Save As from a command line handed over).
ProjectSeen SavedNow(RunningProgram& program, const std::wstring& path) {
  DeleteFileW(path.c_str());
  if (!program.HandOverAndWait(L"-SAVEAS:" + Quoted(path))) return ProjectSeen{};
  ProjectSeen seen;
  program.WaitUntil([&] {
    seen = ReadProject(path);
    return SUCCEEDED(seen.opened);
  });
  return seen;
}

TEST(InsertEmptyMenuJourney, TheEventMenuOfAnEmptyTrackPartInsertsAnEmptyEventThere) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"insert empty menu");
  const std::wstring saved = work + L"saved.tav";
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(MediaFolder() + L"ramp.png"))) << program.Failure();
  program.PressKeys({VK_HOME});

  const ProjectSeen before = SavedNow(program, saved);
  ASSERT_TRUE(SUCCEEDED(before.opened)) << program.Failure();
  ASSERT_EQ(before.events.size(), 1u) << "the ramp's project holds one event";
  const EventSeen ramp = before.events[0];
  EXPECT_EQ(ramp.start, 0);

  HWND strip = program.FindChild(kInsertMenuStripClass);
  ASSERT_NE(strip, nullptr);
  RECT button{0, 0, 0, 0};  // the ramp's FX button, at its event's right end
  ASSERT_TRUE(program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button)) << "the ramp's event shows no FX button";
  RECT client{};
  GetClientRect(strip, &client);
  const POINT empty{button.right + kRightOfTheEvent, (button.top + button.bottom) / 2};
  ASSERT_LT(empty.x, client.right - kInsertMenuEdge) << "the ramp's event fills the track's visible part";

  program.Click(strip, empty);  // the ramp's event, selected as it was added, is let go
  program.RightClick(strip, empty);
  ASSERT_STEP(program.WaitUntil(PopupMenuUp), program) << "no menu on the empty part of the track";
  program.PressKeysHere({'E'});
  ASSERT_STEP(program.WaitUntil([] { return !PopupMenuUp(); }), program);

  const ProjectSeen after = SavedNow(program, saved);
  ASSERT_TRUE(SUCCEEDED(after.opened)) << program.Failure();
  ASSERT_EQ(after.events.size(), 2u) << "Insert Empty Event added no event";
  int emptyEvents = 0;
  for (const EventSeen& e : after.events) {
    EXPECT_EQ(e.trackType, QZTRACK_VIDEO);
    EXPECT_EQ(e.trackIndex, ramp.trackIndex) << "the event is on another track";
    if (!e.mediaPath.empty()) continue;
    ++emptyEvents;
    // The click put the cursor on the empty part, right of the ramp.
    EXPECT_GE(e.start, ramp.start + ramp.length) << "the empty event does not start at the clicked cursor";
    EXPECT_GT(e.length, 0);
  }
  EXPECT_EQ(emptyEvents, 1);

  ASSERT_STEP(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'}), program) << "Ctrl+Z";
  const ProjectSeen undone = SavedNow(program, saved);
  ASSERT_TRUE(SUCCEEDED(undone.opened)) << program.Failure();
  ASSERT_EQ(undone.events.size(), 1u) << "Undo left the empty event";
  EXPECT_FALSE(undone.events[0].mediaPath.empty());

  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
