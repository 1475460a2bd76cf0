// The mouse in a bus row of tavro.exe, with View > Audio Bus Tracks on and
// snapping off.
// Dragging the edit cursor, as the General page's "drag the edit cursor"
// option (metric 10734) says: the user clicks in the empty event area to put
// the cursor there and drags in the first audio bus row from the cursor's
// line to the right. With the option on, the cursor goes where the mouse is
// let go (read from the cursor box, Ctrl+G) and no time selection shows on
// the row; with it off the same drag draws a time selection over the row.
// The right button: with the image's event selected, a drag with the right
// button along the row draws a time selection there, the row's menu opens
// at the release (Escape closes it), and the event shows as not selected.
// The view zoomed in, a selection drawn along the row past the strip's right
// edge scrolls the view, and while the pointer rests there the selection
// reaches the right edge of the row as the view goes on (the row left of the
// press comes into it as the view moves).
// The keys: a click in the bus row gives the rows the keys, and Z (toggle
// mute) then mutes that bus (its mute button shows pressed), not the track
// that has the track focus; Z again unmutes it.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/cursorbox.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/mouseinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "timeline/view/layout/trackviewbars.h"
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
constexpr LONG kBusRowMouseFirstEventBox = 0x20000;      // the event area's item: the first event's box
constexpr int kBusRowMouseEventProbe = 8;                 // pixels: the square inside the event that is looked at
constexpr int kBusRowMouseZoomClicksPast = 3;            // zoom-in clicks after the view stops being whole
constexpr int kBusRowMouseZoomClicksMost = 16;
constexpr int kBusRowMouseScrolledBy = 110;               // pixels the view goes on before the row is looked at
constexpr int kBusRowMouseProbeWidth = 20;
constexpr int kBusRowMousePastTheEdge = 20;
constexpr DWORD kBusCursorDragSelectionWaitMs = 10000;   // a drawn selection shows well within this
constexpr double kBusCursorDragSlack = 2.5 / kBusCursorDragFrameRate;  // a pixel or two and a frame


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
  ASSERT_TRUE(program.Start(Quoted(MediaFolder() + L"ramp.png"))) << program.Failure();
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

TEST(BusRowMouseJourney, ADragFromTheCursorLineInABusRowMovesTheCursorAsTheOptionSays) {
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

// The frame's picture of a part of the strip (strip client coordinates).
std::vector<uint32_t> BusRowMousePicture(RunningProgram& program, HWND strip, RECT part) {
  MapWindowPoints(strip, program.Frame(), reinterpret_cast<POINT*>(&part), 2);
  return program.AskFramePart(part);
}

TEST(BusRowMouseJourney, ARightDragInABusRowSelectsTimeLetsTheEventGoAndOpensTheRowsMenu) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot kept;
  StoreNumber(kBusCursorDragRowsShown, 1);
  StoreNumber(kBusCursorDragSnapping, 0);
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(Quoted(MediaFolder() + L"ramp.png"))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND strip = program.FindChild(kBusCursorDragStripClass);
  ASSERT_NE(strip, nullptr);
  SetForegroundWindow(program.Frame());
  RECT mute{kBusCursorDragFirstMute, 0, 0, 0};
  ASSERT_TRUE(program.AskRect(strip, kMsgPaneItemRect, kPaneBusRows, &mute)) << "no audio bus row shown";
  RECT event{kBusRowMouseFirstEventBox, 0, 0, 0};
  ASSERT_STEP(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &event); }), program)
      << "the image's event is not shown";
  RECT client{};
  GetClientRect(strip, &client);
  // The event's middle as far as it shows, and a drag right of it.
  const POINT inEvent{(std::max(event.left, mute.right) + std::min(event.right, client.right)) / 2,
                      (event.top + event.bottom) / 2};
  const RECT probe{inEvent.x - kBusRowMouseEventProbe, inEvent.y - kBusRowMouseEventProbe,
                   inEvent.x + kBusRowMouseEventProbe, inEvent.y + kBusRowMouseEventProbe};
  const int y = (mute.top + mute.bottom) / 2;
  const int from = std::max<int>(std::min(event.right, client.right) + kBusCursorDragBandInset, client.right / 2);
  const int to = from + kBusCursorDragDistance;
  ASSERT_LT(to, client.right) << "no room right of the event";
  const RECT band{from + kBusCursorDragBandInset, y - 2, to - kBusCursorDragBandInset, y + 2};

  std::vector<uint32_t> plainEvent, rowBefore;
  ASSERT_STEP(program.WaitUntil([&] {
    plainEvent = BusRowMousePicture(program, strip, probe);
    rowBefore = BusRowMousePicture(program, strip, band);
    return !plainEvent.empty() && !rowBefore.empty();
  }), program);
  program.Click(strip, inEvent);
  std::vector<uint32_t> selectedEvent;
  ASSERT_STEP(program.WaitUntil([&] {
    selectedEvent = BusRowMousePicture(program, strip, probe);
    return !selectedEvent.empty() && selectedEvent != plainEvent;
  }), program) << "the clicked event does not show as selected";

  program.MoveMouse(strip, POINT{from, y});
  INPUT down = MouseInputAt(strip, POINT{from, y}, MOUSEEVENTF_RIGHTDOWN);
  SendInput(1, &down, sizeof(INPUT));
  for (int x = from + kBusCursorDragDistance / 4; x <= to; x += kBusCursorDragDistance / 4) program.MoveMouse(strip, POINT{x, y});
  INPUT up = MouseInputAt(strip, POINT{to, y}, MOUSEEVENTF_RIGHTUP);
  SendInput(1, &up, sizeof(INPUT));
  ASSERT_STEP(program.WaitUntil([] { return FindWindowW(L"#32768", nullptr) != nullptr; }), program)
      << "no menu at the right button's release";
  TapKeys({VK_ESCAPE});
  ASSERT_STEP(program.WaitUntil([] { return FindWindowW(L"#32768", nullptr) == nullptr; }), program);

  std::vector<uint32_t> eventAfter, rowAfter;
  EXPECT_TRUE(program.WaitUntil([&] {
    eventAfter = BusRowMousePicture(program, strip, probe);
    rowAfter = BusRowMousePicture(program, strip, band);
    return eventAfter == plainEvent && !rowAfter.empty() && rowAfter != rowBefore;
  }, kBusCursorDragSelectionWaitMs)) << (eventAfter == plainEvent ? "no time selection shows on the row"
                                                                  : "the event still shows as selected");
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(BusRowMouseJourney, ASelectionDrawnPastTheEdgeOfABusRowGoesOnWithTheScrollingView) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot kept;
  StoreNumber(kBusCursorDragRowsShown, 1);
  StoreNumber(kBusCursorDragSnapping, 0);
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(Quoted(MediaFolder() + L"ramp.png"))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND strip = program.FindChild(kBusCursorDragStripClass);
  ASSERT_NE(strip, nullptr);
  SetForegroundWindow(program.Frame());
  RECT mute{kBusCursorDragFirstMute, 0, 0, 0};
  ASSERT_TRUE(program.AskRect(strip, kMsgPaneItemRect, kPaneBusRows, &mute)) << "no audio bus row shown";
  // The horizontal bar's zoom-in button until the view shows a part of the project.
  RECT zoomIn{kBarZoomIn, 0, 0, 0}, page{};
  ASSERT_TRUE(program.AskRect(strip, kMsgPaneItemRect, kPaneHorizontalBar, &zoomIn)) << "no zoom-in button";
  const POINT zoomAt{(zoomIn.left + zoomIn.right) / 2, (zoomIn.top + zoomIn.bottom) / 2};
  // Each click is waited for by the image's event growing on screen.
  auto eventBox = [&] {
    RECT box{kBusRowMouseFirstEventBox, 0, 0, 0};
    if (!program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &box)) box = RECT{};
    return box;
  };
  int past = -1;
  for (int click = 0; click < kBusRowMouseZoomClicksMost && past < kBusRowMouseZoomClicksPast; ++click) {
    const RECT before = eventBox();
    program.Click(strip, zoomAt);
    ASSERT_STEP(program.WaitUntil([&] {
      const RECT now = eventBox();
      return !EqualRect(&before, &now);
    }), program) << "the click did not zoom";
    page = RECT{kBarPageForward, 0, 0, 0};
    if (past >= 0 || program.AskRect(strip, kMsgPaneItemRect, kPaneHorizontalBar, &page)) ++past;
  }
  ASSERT_GE(past, kBusRowMouseZoomClicksPast) << "the view stays whole";
  RECT areaEnd{kBarZoomIn, 0, 0, 0};
  ASSERT_TRUE(program.AskRect(strip, kMsgPaneItemRect, kPaneVerticalBar, &areaEnd)) << "no vertical bar";
  RECT client{};
  GetClientRect(strip, &client);
  const int y = (mute.top + mute.bottom) / 2;
  const int from = client.right / 2;
  const RECT leftOfPress{from - kBusRowMouseScrolledBy, y - 2, from - kBusRowMouseScrolledBy + kBusRowMouseProbeWidth, y + 2};
  const RECT atTheEdge{areaEnd.left - 2 * kBusRowMouseProbeWidth, y - 2, areaEnd.left - kBusRowMouseProbeWidth, y + 2};
  ASSERT_GT(leftOfPress.left, mute.right) << "the strip is too narrow";
  std::vector<uint32_t> leftBefore, edgeBefore;
  ASSERT_STEP(program.WaitUntil([&] {
    leftBefore = BusRowMousePicture(program, strip, leftOfPress);
    edgeBefore = BusRowMousePicture(program, strip, atTheEdge);
    return !leftBefore.empty() && !edgeBefore.empty();
  }), program);

  const POINT past_edge{client.right + kBusRowMousePastTheEdge, y};
  program.Drag(strip, POINT{from, y}, past_edge, false);
  // Once the view went on far enough that the row left of the press lies in
  // the selection, the row at the edge is still in it.
  std::vector<uint32_t> leftNow, edgeNow;
  const bool followed = program.WaitUntil([&] {
    leftNow = BusRowMousePicture(program, strip, leftOfPress);
    edgeNow = BusRowMousePicture(program, strip, atTheEdge);
    return !leftNow.empty() && leftNow != leftBefore && !edgeNow.empty() && edgeNow != edgeBefore;
  }, kBusCursorDragSelectionWaitMs);
  program.LetGo(strip, past_edge);
  EXPECT_TRUE(followed) << (leftNow != leftBefore ? "the selection stayed behind the scrolling view"
                                                  : "the view did not scroll");
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(BusRowMouseJourney, TheMuteKeyMutesTheBusRowThatHasTheKeys) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot kept;
  StoreNumber(kBusCursorDragRowsShown, 1);
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(Quoted(MediaFolder() + L"ramp.png"))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND strip = program.FindChild(kBusCursorDragStripClass);
  ASSERT_NE(strip, nullptr);
  SetForegroundWindow(program.Frame());
  RECT mute{kBusCursorDragFirstMute, 0, 0, 0};
  ASSERT_TRUE(program.AskRect(strip, kMsgPaneItemRect, kPaneBusRows, &mute)) << "no audio bus row shown";
  RECT client{};
  GetClientRect(strip, &client);
  std::vector<uint32_t> unmuted;
  ASSERT_STEP(program.WaitUntil([&] {
    unmuted = BusRowMousePicture(program, strip, mute);
    return !unmuted.empty();
  }), program);
  program.Click(strip, POINT{client.right / 2, (mute.top + mute.bottom) / 2});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
  program.PressKeys({'Z'});
  std::vector<uint32_t> muted;
  EXPECT_TRUE(program.WaitUntil([&] {
    muted = BusRowMousePicture(program, strip, mute);
    return !muted.empty() && muted != unmuted;
  }, kBusCursorDragSelectionWaitMs)) << "Z did not mute the bus row that has the keys";
  program.PressKeys({'Z'});
  EXPECT_TRUE(program.WaitUntil([&] { return BusRowMousePicture(program, strip, mute) == unmuted; }))
      << "Z again did not unmute it";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
