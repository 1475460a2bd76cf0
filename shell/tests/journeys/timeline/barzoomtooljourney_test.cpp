// The tool buttons of the timeline's scroll bars as a user meets them: a
// sound opened alone lies at 0. A click on the zoom-tool button in the
// corner of the horizontal bar turns the zoom tool on (the button shows
// pressed); a box dragged over the middle half of the sound zooms the view
// to it and gives the normal tool back (the button shows up again, and the
// next click on the sound does not zoom). A double click on the button zooms
// fully out (the thumb fills the bar) and minimises the track rows, which
// the saved project keeps. The marker-tool box at the top of the vertical
// bar shows pressed until the next click in the tracks, which still moves the
// edit cursor. The bars' zoom buttons, thumb and arrows zoom and scroll the
// view and the rows. What's This over the bars names their topics.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "model/core/track.h"
#include "shell/tests/journeys/harness/cursorbox.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "timeline/view/layout/trackviewbars.h"
#include "timeline/view/layout/trackviewtypes.h"
#include "timeline/view/trackviewwindow.h"

namespace journey {
namespace barzoomtool {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kBarToolStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kBarToolOpenLastProject[] = L"10004";
// The event-area item of the first event's box.
constexpr LONG kBarToolFirstEventBox = 0x20000;
// The pixels of rounding in an edge of the sound's box at the first zoom.
constexpr double kBarToolEdgeSlack = 2.0;
// Track rows minimised are this high (the event box fills the row at most).
constexpr LONG kBarToolMinimizedRow = 23;
constexpr double kBarToolFrameRate = 30000.0 / 1001.0;  // the new project's frames a second
// Clicks on the time zoom-in button, and how far the thumb is dragged.
constexpr int kBarToolZoomSteps = 4;
constexpr int kBarToolThumbDrag = 30;
// Where the click in the tracks lands, right of the sound, from the bar's left.
constexpr int kBarToolClickPastTheSound = 40;


bool BarToolPart(RunningProgram& program, HWND strip, int pane, uint32_t part, RECT* rect) {
  *rect = RECT{static_cast<LONG>(part), 0, 0, 0};
  return program.AskRect(strip, kMsgPaneItemRect, static_cast<WPARAM>(pane), rect);
}

POINT BarToolMiddle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

bool BarToolBox(RunningProgram& program, HWND strip, RECT* box) {
  *box = RECT{kBarToolFirstEventBox, 0, 0, 0};
  return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, box);
}

// What the screen shows of a part of the strip, as the program paints it.
std::vector<uint32_t> BarToolPicture(RunningProgram& program, HWND strip, RECT part) {
  MapWindowPoints(strip, program.Frame(), reinterpret_cast<POINT*>(&part), 2);
  return program.AskFramePart(part);
}

struct BarToolLayout {
  RECT corner, markerBox;
  LONG areaLeft = 0;
  LONG areaWidth = 0;  // of the time mapping: the area's width less its right margin
};

::testing::AssertionResult BarToolFindLayout(RunningProgram& program, HWND strip, BarToolLayout* layout) {
  RECT arrow{}, zoomIn{};
  if (!BarToolPart(program, strip, kPaneHorizontalBar, kBarCorner, &layout->corner))
    return ::testing::AssertionFailure() << "the horizontal bar shows no zoom-tool button";
  if (!BarToolPart(program, strip, kPaneVerticalBar, kBarMarkerBox, &layout->markerBox))
    return ::testing::AssertionFailure() << "the vertical bar shows no marker-tool box";
  if (!BarToolPart(program, strip, kPaneHorizontalBar, kBarArrowBack, &arrow) ||
      !BarToolPart(program, strip, kPaneVerticalBar, kBarZoomIn, &zoomIn))
    return ::testing::AssertionFailure() << "the bars show no arrow or zoom button";
  // The horizontal bar begins where the event area does; the vertical bar
  // stands right of it.
  layout->areaLeft = arrow.left;
  layout->areaWidth = zoomIn.left - arrow.left - kMainTimelineRightMargin;
  return ::testing::AssertionSuccess();
}

// A project of the sound alone, made before the program that opens it runs
// (the maker runs a program of its own), that program told not to open the
// last project (a setting the caller's StoreSnapshot puts back).
std::wstring BarToolMakeProject(const wchar_t* work) {
  StoreNumber(kBarToolOpenLastProject, 0);
  const std::wstring saved = WorkFolder(work) + L"bartool.tav";
  MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), saved);
  return saved;
}

// The project opened, the timeline found and its bars laid out.
void BarToolOpen(RunningProgram& program, const std::wstring& saved, HWND* strip, BarToolLayout* layout) {
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  *strip = program.FindChild(kBarToolStripClass);
  ASSERT_NE(*strip, nullptr);
  program.PressKeys({VK_HOME});
  ASSERT_TRUE(BarToolFindLayout(program, *strip, layout));
}


// Waits until the sound's box (put in `box`) is as `wanted` asks.
bool BarToolBoxBecomes(RunningProgram& program, HWND strip, RECT* box, const std::function<bool(const RECT&)>& wanted) {
  return program.WaitUntil([&] { return BarToolBox(program, strip, box) && wanted(*box); });
}

// A click in the middle of a part of the bars, the pointer then moved away
// (two clicks on one place make a double click; a pressed tool shows with
// the pointer away).
void BarToolClickPart(RunningProgram& program, HWND strip, const RECT& part, POINT away) {
  program.Click(strip, BarToolMiddle(part));
  program.MoveMouse(strip, away);
}

TEST(BarZoomToolJourney, TheCornerButtonZoomsToADraggedBoxAndItsDoubleClickZoomsAllOut) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  std::wstring made;
  ASSERT_NO_FATAL_FAILURE(made = BarToolMakeProject(L"barzoomtool"));
  RunningProgram program;
  HWND strip = nullptr;
  BarToolLayout layout;
  ASSERT_NO_FATAL_FAILURE(BarToolOpen(program, made, &strip, &layout));
  RECT before{};
  ASSERT_STEP(program.WaitUntil([&] { return BarToolBox(program, strip, &before); }), program)
      << "the sound shows no box";
  const LONG w = before.right - before.left;
  ASSERT_GE(w, 40) << "the sound is too narrow to drag a box over";
  ASSERT_EQ(before.left, layout.areaLeft) << "the sound does not lie at the view's start";

  const POINT away{before.right + kBarToolClickPastTheSound, (before.top + before.bottom) / 2};
  program.MoveMouse(strip, away);
  const std::vector<uint32_t> up = BarToolPicture(program, strip, layout.corner);
  ASSERT_FALSE(up.empty()) << "the program showed no picture of the button";

  // The button turns the zoom tool on: it stays pressed with the pointer away.
  BarToolClickPart(program, strip, layout.corner, away);
  ASSERT_STEP(program.WaitUntil([&] { return BarToolPicture(program, strip, layout.corner) != up; }), program)
      << "the zoom-tool button does not show pressed";

  // A box over the middle half of the sound (times a quarter and three
  // quarters in) becomes the view: the sound now runs from half the view's
  // width before its left to half after its right.
  const POINT from{before.left + w / 4, before.top + 2};
  const POINT to{before.left + 3 * w / 4, before.bottom - 2};
  program.Drag(strip, from, to);
  const double slack = kBarToolEdgeSlack * (1.0 + static_cast<double>(layout.areaWidth) / w);
  RECT zoomed{};
  ASSERT_STEP(BarToolBoxBecomes(program, strip, &zoomed, [&](const RECT& b) { return b.right > before.right + w; }),
              program)
      << "the box did not zoom in";
  const double scale = static_cast<double>(layout.areaWidth) / (to.x - from.x);
  EXPECT_NEAR(zoomed.left, layout.areaLeft - (from.x - before.left) * scale, slack) << "the view does not start at the box";
  EXPECT_NEAR(zoomed.right, layout.areaLeft + (before.right - from.x) * scale, slack) << "the view does not end at the box";
  ASSERT_STEP(program.WaitUntil([&] { return BarToolPicture(program, strip, layout.corner) == up; }), program)
      << "the zoom-tool button still shows pressed after the box";

  // The normal tool is back: a click in the sound selects, it zooms nothing
  // (the zoom tool's click zooms fully out).
  program.Click(strip, POINT{layout.areaLeft + layout.areaWidth / 2, (zoomed.top + zoomed.bottom) / 2});
  RECT clicked{};
  ASSERT_TRUE(BarToolBox(program, strip, &clicked));
  EXPECT_EQ(clicked.left, zoomed.left) << "a click after the box zoomed";
  EXPECT_EQ(clicked.right, zoomed.right) << "a click after the box zoomed";

  // The double click: the whole timeline in view (no page part is left
  // beside the thumb) and the rows minimised.
  program.DoubleClick(strip, BarToolMiddle(layout.corner));
  RECT out{};
  ASSERT_STEP(program.WaitUntil([&] {
                return BarToolBox(program, strip, &out) && out.right - out.left < zoomed.right - zoomed.left &&
                       out.bottom - out.top <= kBarToolMinimizedRow;
              }),
              program)
      << "the double click did not zoom out and minimise the rows: the sound's box is " << out.right - out.left
      << " by " << out.bottom - out.top;
  EXPECT_EQ(out.left, layout.areaLeft) << "the view does not start at 0";
  RECT page{};
  EXPECT_FALSE(BarToolPart(program, strip, kPaneHorizontalBar, kBarPageBack, &page)) << "the view is not whole";
  EXPECT_FALSE(BarToolPart(program, strip, kPaneHorizontalBar, kBarPageForward, &page)) << "the view is not whole";
  program.MoveMouse(strip, away);
  EXPECT_TRUE(program.WaitUntil([&] { return BarToolPicture(program, strip, layout.corner) == up; }))
      << "the double click left the zoom tool on";

  const ProjectSeen saved = SavedWithKeys(program, made);
  ASSERT_EQ(saved.tracks.size(), 1u);
  EXPECT_TRUE(saved.tracks[0].minimized) << "the saved project does not keep the row minimised";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(BarZoomToolJourney, TheMarkerToolBoxShowsPressedUntilTheNextClickInTheTracks) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  std::wstring made;
  ASSERT_NO_FATAL_FAILURE(made = BarToolMakeProject(L"barmarkertool"));
  RunningProgram program;
  HWND strip = nullptr;
  BarToolLayout layout;
  ASSERT_NO_FATAL_FAILURE(BarToolOpen(program, made, &strip, &layout));
  RECT sound{};
  ASSERT_STEP(program.WaitUntil([&] { return BarToolBox(program, strip, &sound); }), program);
  const POINT away{sound.right + kBarToolClickPastTheSound, (sound.top + sound.bottom) / 2};
  program.MoveMouse(strip, away);
  const std::vector<uint32_t> up = BarToolPicture(program, strip, layout.markerBox);
  ASSERT_FALSE(up.empty()) << "the program showed no picture of the box";
  const double cursorBefore = CursorBoxSeconds(program, strip, kBarToolFrameRate);
  ASSERT_GE(cursorBefore, 0.0) << "the cursor box showed no time";

  BarToolClickPart(program, strip, layout.markerBox, away);
  ASSERT_STEP(program.WaitUntil([&] { return BarToolPicture(program, strip, layout.markerBox) != up; }), program)
      << "the marker-tool box does not show pressed";

  // The click in the tracks ends the marker tool and is the normal tool's:
  // it puts the edit cursor there.
  program.Click(strip, away);
  ASSERT_STEP(program.WaitUntil([&] { return BarToolPicture(program, strip, layout.markerBox) == up; }), program)
      << "the marker-tool box still shows pressed after a click in the tracks";
  const double cursorAfter = CursorBoxSeconds(program, strip, kBarToolFrameRate);
  EXPECT_GT(cursorAfter, cursorBefore) << "the click did not move the edit cursor";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The bars as they scroll and zoom: clicks on the time zoom-in button widen
// the sound about the edit cursor (at 0); a drag of the thumb scrolls the
// view later; a click on the left arrow scrolls back a twentieth of the view;
// the zoom-out button gives the width of one step before back. The height
// zoom-in button makes the track taller, which the saved project keeps.
TEST(BarZoomToolJourney, TheBarsButtonsAndThumbZoomAndScrollTheViewAndTheRows) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  std::wstring made;
  ASSERT_NO_FATAL_FAILURE(made = BarToolMakeProject(L"barscroll"));
  RunningProgram program;
  HWND strip = nullptr;
  BarToolLayout layout;
  ASSERT_NO_FATAL_FAILURE(BarToolOpen(program, made, &strip, &layout));
  RECT box{};
  ASSERT_STEP(program.WaitUntil([&] { return BarToolBox(program, strip, &box); }), program);
  const ProjectSeen first = SavedWithKeys(program, made);
  ASSERT_EQ(first.tracks.size(), 1u);

  RECT zoomIn{}, zoomOut{}, arrow{};
  ASSERT_TRUE(BarToolPart(program, strip, kPaneHorizontalBar, kBarZoomIn, &zoomIn));
  ASSERT_TRUE(BarToolPart(program, strip, kPaneHorizontalBar, kBarZoomOut, &zoomOut));
  ASSERT_TRUE(BarToolPart(program, strip, kPaneHorizontalBar, kBarArrowBack, &arrow));
  const POINT away{layout.areaLeft + layout.areaWidth / 2, (box.top + box.bottom) / 2};
  std::vector<LONG> widths{box.right - box.left};
  for (int step = 0; step < kBarToolZoomSteps; ++step) {
    BarToolClickPart(program, strip, zoomIn, away);
    ASSERT_STEP(BarToolBoxBecomes(program, strip, &box, [&](const RECT& b) { return b.right - b.left > widths.back(); }),
                program)
        << "zoom-in click " << step << " did not widen the sound";
    EXPECT_EQ(box.left, layout.areaLeft) << "the zoom did not keep the edit cursor's time (0) in place";
    widths.push_back(box.right - box.left);
  }

  RECT thumb{};
  ASSERT_TRUE(BarToolPart(program, strip, kPaneHorizontalBar, kBarThumbBody, &thumb)) << "the zoomed view shows no thumb";
  const POINT grab = BarToolMiddle(thumb);
  program.Drag(strip, grab, POINT{grab.x + kBarToolThumbDrag, grab.y});
  RECT scrolled{};
  ASSERT_STEP(BarToolBoxBecomes(program, strip, &scrolled, [&](const RECT& b) { return b.left < layout.areaLeft; }),
              program)
      << "the thumb's drag did not scroll the view";
  EXPECT_EQ(scrolled.right - scrolled.left, widths.back()) << "the thumb's drag zoomed";

  BarToolClickPart(program, strip, arrow, away);
  RECT back{};
  ASSERT_STEP(BarToolBoxBecomes(program, strip, &back, [&](const RECT& b) { return b.left > scrolled.left; }), program)
      << "the left arrow did not scroll back";
  EXPECT_NEAR(back.left - scrolled.left, layout.areaWidth / 20.0, 1.0) << "the arrow's step is not a twentieth of the view";

  BarToolClickPart(program, strip, zoomOut, away);
  RECT out{};
  ASSERT_STEP(BarToolBoxBecomes(program, strip, &out, [&](const RECT& b) { return b.right - b.left < widths.back(); }),
              program)
      << "the zoom-out button did not narrow the sound";
  EXPECT_NEAR(out.right - out.left, widths[widths.size() - 2], 1.0) << "the zoom-out is not one step back";

  // The height zoom-in button: a taller track row.
  RECT taller{};
  ASSERT_TRUE(BarToolPart(program, strip, kPaneVerticalBar, kBarZoomIn, &taller));
  const LONG height = out.bottom - out.top;
  BarToolClickPart(program, strip, taller, away);
  ASSERT_STEP(BarToolBoxBecomes(program, strip, &box, [&](const RECT& b) { return b.bottom - b.top > height; }), program)
      << "the height zoom-in did not make the row taller";
  const ProjectSeen saved = SavedWithKeys(program, made);
  ASSERT_EQ(saved.tracks.size(), 1u);
  EXPECT_GT(saved.tracks[0].height, first.tracks[0].height) << "the saved project does not keep the taller row";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

bool BarToolHelpCaptured(RunningProgram& program) {
  const DWORD thread = GetWindowThreadProcessId(program.Frame(), nullptr);
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(thread, &info) && info.hwndCapture == program.Frame();
}

TEST(BarZoomToolJourney, WhatsThisOnTheBarsNamesTheirZoomScrollAndMarkerToolTopics) {
  RunningProgram program;
  ASSERT_STEP(program.StartIdle(L""), program);
  HWND status = program.FindChild(L"QzStatusBar");
  ASSERT_NE(status, nullptr);
  HWND strip = program.FindChild(kBarToolStripClass);
  ASSERT_NE(strip, nullptr);
  const struct {
    const char* part;
    int pane;
    uint32_t code;
    const wchar_t* shown;
  } cases[] = {
      {"time zoom in", kPaneHorizontalBar, kBarZoomIn, L"Help topic 99109"},
      {"zoom tool", kPaneHorizontalBar, kBarCorner, L"Help topic 99109"},
      {"time arrow", kPaneHorizontalBar, kBarArrowBack, L"Help topic 99106"},
      {"height zoom out", kPaneVerticalBar, kBarZoomOut, L"Help topic 99109"},
      {"marker tool", kPaneVerticalBar, kBarMarkerBox, L"Help topic 37555"},
  };
  SetForegroundWindow(program.Frame());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
    RECT part{};
    ASSERT_TRUE(BarToolPart(program, strip, c.pane, c.code, &part));
    const POINT at = BarToolMiddle(part);
    program.PressKeys({VK_SHIFT, VK_F1});
    ASSERT_STEP(program.WaitUntil([&] { return BarToolHelpCaptured(program); }), program) << "What's This did not start";
    program.Click(strip, at);
    ASSERT_STEP(program.WaitUntil([&] { return WindowText(status).rfind(c.shown, 0) == 0; }), program)
        << Narrow(WindowText(status));
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace barzoomtool
}  // namespace journey
