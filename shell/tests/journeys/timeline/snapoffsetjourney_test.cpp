// An event's snap offset as the user sets it, with snapping off: the small
// triangle on the tone's bottom line is dragged 30 pixels right, and the
// saved project holds a snap offset inside the tone while the triangle shows
// 30 pixels further on; one Ctrl+Z takes it back to none. Dragged far past
// the tone's end, the offset stops at the tone's length. Escape during a
// drag puts it back as it was. A click on the triangle, without moving, puts
// the edit cursor at the offset (read from the cursor box).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/cursorbox.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "timeline/edit/snapping/snapoffset.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace snapoffset {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kSnapOffsetStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kSnapOffsetSnapping[] = L"10192";  // Options > Enable Snapping
constexpr wchar_t kSnapOffsetOpenLastProject[] = L"10004";
constexpr int kDragPixels = 30;
constexpr int kFarPixels = 600;  // well past the tone's end (clipped to the strip)
constexpr int kStripEdge = 4;
constexpr double kCursorBoxRate = 30.0;         // the cursor box's frames (time and frames at 29.97)
constexpr double kFrameSeconds = 1.001 / 30.0;  // one frame of the project


// The tone's event as saved now (Ctrl+S).
EventSeen SavedTone(RunningProgram& program, const std::wstring& saved) {
  const ProjectSeen project = SavedWithKeys(program, saved);
  return project.events.size() == 1 ? project.events[0] : EventSeen{};
}

// Where the tone's marker takes a press, in the strip's coordinates: at the
// triangle's right corner, past the few pixels of the tone's left edge (where
// its start is trimmed while the offset is 0).
bool Marker(RunningProgram& program, HWND strip, POINT* at, RECT* box = nullptr) {
  RECT r{kSnapOffsetItemBase, 0, 0, 0};
  if (!program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &r)) return false;
  *at = POINT{r.right, r.bottom - 1};
  if (box) *box = r;
  return true;
}

TEST(SnapOffsetJourney, TheMarkerDraggedAlongTheToneSetsItsSnapOffsetAndAClickOnItMovesTheCursorThere) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  StoreNumber(kSnapOffsetOpenLastProject, 0);
  StoreNumber(kSnapOffsetSnapping, 0);
  const std::wstring work = WorkFolder(L"snap offset");
  const std::wstring saved = work + L"snap offset.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), saved));
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kSnapOffsetStripClass);
  ASSERT_NE(strip, nullptr);
  program.PressKeys({VK_HOME});
  RECT client{};
  GetClientRect(strip, &client);

  const EventSeen made = SavedTone(program, saved);
  ASSERT_GT(made.length, 0) << "the tone's project holds no single event";
  ASSERT_EQ(made.snapOffset, 0);
  POINT marker{};
  RECT box{};
  ASSERT_STEP(program.WaitUntil([&] { return Marker(program, strip, &marker, &box); }), program)
      << "the tone shows no snap-offset marker";

  // Dragged right: an offset inside the tone, the marker where it was let go.
  program.Drag(strip, marker, POINT{marker.x + kDragPixels, marker.y});
  const EventSeen dragged = SavedTone(program, saved);
  EXPECT_GT(dragged.snapOffset, 0) << "the drag set no snap offset";
  EXPECT_LT(dragged.snapOffset, made.length);
  EXPECT_EQ(dragged.start, made.start) << "the drag moved the tone";
  RECT moved{};
  POINT movedAt{};
  ASSERT_TRUE(Marker(program, strip, &movedAt, &moved));
  EXPECT_NEAR(moved.left, box.left + kDragPixels, 1) << "the marker is not drawn where it was let go";

  // A click on the marker puts the edit cursor at the offset.
  program.PressKeys({VK_END});
  Sleep(GetDoubleClickTime() + 100);
  program.Click(strip, movedAt);
  const double cursor = CursorBoxSeconds(program, strip, kCursorBoxRate);
  EXPECT_NEAR(cursor, static_cast<double>(made.start + dragged.snapOffset) / kSecond, kFrameSeconds)
      << "the click on the marker";
  EXPECT_EQ(SavedTone(program, saved).snapOffset, dragged.snapOffset) << "the click changed the offset";

  program.PressKeys({VK_CONTROL, 'Z'});
  EXPECT_EQ(SavedTone(program, saved).snapOffset, 0) << "one Ctrl+Z does not take the offset back";

  // Far past the end: the offset stops at the tone's length.
  ASSERT_TRUE(Marker(program, strip, &marker));
  Sleep(GetDoubleClickTime() + 100);
  program.Drag(strip, marker, POINT{std::min<LONG>(marker.x + kFarPixels, client.right - kStripEdge), marker.y});
  EXPECT_EQ(SavedTone(program, saved).snapOffset, made.length) << "dragged past the tone's end";
  program.PressKeys({VK_CONTROL, 'Z'});
  ASSERT_EQ(SavedTone(program, saved).snapOffset, 0);

  // Escape while dragging: nothing changes.
  ASSERT_TRUE(Marker(program, strip, &marker));
  Sleep(GetDoubleClickTime() + 100);
  program.Drag(strip, marker, POINT{marker.x + kDragPixels, marker.y}, false);
  program.PressKeys({VK_ESCAPE});
  program.LetGo(strip, POINT{marker.x + kDragPixels, marker.y});
  EXPECT_EQ(SavedTone(program, saved).snapOffset, 0) << "Escape during the drag";
  ASSERT_TRUE(Marker(program, strip, &movedAt, &moved));
  EXPECT_EQ(moved.left, box.left) << "the marker is not drawn back at the tone's start after Escape";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace snapoffset
}  // namespace journey
