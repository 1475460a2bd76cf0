// Dragging the edit cursor in a bus row of tavro.exe, as the General page's
// "drag the edit cursor" option (metric 10734) says. With View > Audio Bus
// Tracks on and snapping off, the user clicks in the empty event area to put
// the cursor there and drags in the first audio bus row from the cursor's
// line to the right. With
// the option on, the cursor goes where the mouse is let go (read from the
// cursor box, Ctrl+G) and no time selection shows on the row; with it off
// the same drag draws a time selection over the row.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/cursorbox.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kBusCursorDragStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kBusCursorDragRowsShown[] = L"10663";   // View > Audio Bus Tracks
constexpr wchar_t kBusCursorDragOption[] = L"10734";      // General: drag the edit cursor
constexpr wchar_t kBusCursorDragSnapping[] = L"10192";    // snapping enabled
constexpr LONG kBusCursorDragFirstMute = 1;               // the bus rows' item: the first audio bus row's mute button
constexpr int kBusCursorDragDistance = 120;               // pixels the drag goes right
constexpr int kBusCursorDragBandInset = 6;                // pixels kept clear of the two cursor lines
constexpr double kBusCursorDragFrameRate = 30.0;          // the cursor box's frames
constexpr DWORD kBusCursorDragSelectionWaitMs = 10000;   // a drawn selection shows well within this
constexpr double kBusCursorDragSlack = 2.5 / kBusCursorDragFrameRate;  // a pixel or two and a frame

std::wstring BusCursorDragQuoted(const std::wstring& path) { return L"\"" + path + L"\""; }

struct BusCursorDragSeen {
  double pressedAt = -1;  // seconds: where the click put the cursor
  double letGoAt = -1;    // where a click at the let-go point puts it
  double cursor = -1;     // where the drag left it
  bool rowChanged = false;  // the row between the two points looks different after the drag
};

// The row's band between the press and the let-go point as the frame shows it.
std::vector<uint32_t> BusCursorDragBand(RunningProgram& program, HWND strip, int left, int right, int y) {
  POINT corners[2] = {{left, y - 2}, {right, y + 2}};
  MapWindowPoints(strip, program.Frame(), corners, 2);
  return program.AskFramePart(RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y});
}

void BusCursorDragRun(bool option, BusCursorDragSeen* seen) {
  const StoreSnapshot kept;
  StoreNumber(kBusCursorDragRowsShown, 1);
  StoreNumber(kBusCursorDragOption, option ? 1 : 0);
  StoreNumber(kBusCursorDragSnapping, 0);
  RunningProgram program;
  // The image's new project is left unsaved at the end.
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(BusCursorDragQuoted(MediaFolder() + L"ramp.png"))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND strip = program.FindChild(kBusCursorDragStripClass);
  ASSERT_NE(strip, nullptr);
  SetForegroundWindow(program.Frame());
  RECT mute{kBusCursorDragFirstMute, 0, 0, 0};
  ASSERT_TRUE(program.AskRect(strip, kMsgPaneItemRect, kPaneBusRows, &mute)) << "no audio bus row shown";
  RECT client{};
  GetClientRect(strip, &client);
  // The middle of the strip lies in the row's band, right of the bus headers.
  const int y = (mute.top + mute.bottom) / 2;
  const int from = client.right / 2, to = from + kBusCursorDragDistance;
  ASSERT_GT(from, mute.right + kBusCursorDragDistance) << "the strip is too narrow";
  ASSERT_LT(to, client.right);

  // The clicks go to the empty event area above the rows, so that the press
  // in the row that follows is no double click.
  const int emptyY = (client.top + client.bottom) / 2;
  ASSERT_LT(emptyY, mute.top) << "the bus rows reach the strip's middle";
  program.Click(strip, POINT{to, emptyY});
  seen->letGoAt = CursorBoxSeconds(program, strip, kBusCursorDragFrameRate);
  program.Click(strip, POINT{from, emptyY});
  seen->pressedAt = CursorBoxSeconds(program, strip, kBusCursorDragFrameRate);
  ASSERT_GT(seen->letGoAt, seen->pressedAt) << "the clicks did not move the cursor";
  const int bandLeft = from + kBusCursorDragBandInset, bandRight = to - kBusCursorDragBandInset;
  std::vector<uint32_t> before;
  ASSERT_STEP(program.WaitUntil([&] {
    before = BusCursorDragBand(program, strip, bandLeft, bandRight, y);
    return !before.empty();
  }), program) << "the frame's picture of the bus row";

  program.Drag(strip, POINT{from, y}, POINT{to, y});
  seen->cursor = CursorBoxSeconds(program, strip, kBusCursorDragFrameRate);
  // The cursor box's round trip came after the drag's painting; a selection
  // is waited for only where one is drawn (a short wait where none is).
  std::vector<uint32_t> after;
  program.WaitUntil([&] {
    after = BusCursorDragBand(program, strip, bandLeft, bandRight, y);
    return !after.empty() && (option || after != before);
  }, option ? kStepTimeoutMs : kBusCursorDragSelectionWaitMs);
  seen->rowChanged = !after.empty() && after != before;
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(BusCursorDragJourney, ADragFromTheCursorLineInABusRowMovesTheCursorAsTheOptionSays) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  {
    SCOPED_TRACE("the option on");
    BusCursorDragSeen seen;
    BusCursorDragRun(true, &seen);
    if (HasFatalFailure()) return;
    EXPECT_NEAR(seen.cursor, seen.letGoAt, kBusCursorDragSlack) << "pressed at " << seen.pressedAt;
    EXPECT_FALSE(seen.rowChanged) << "a time selection shows on the bus row";
  }
  {
    SCOPED_TRACE("the option off");
    BusCursorDragSeen seen;
    BusCursorDragRun(false, &seen);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(seen.rowChanged) << "the drag drew no time selection on the bus row";
  }
}

}  // namespace
}  // namespace journey
