// Panning the Tracks pane with the middle button, by real mouse messages and
// the strip's auto-scroll timer on a clock of the test's: the pan keeps
// scrolling tick after tick whichever edit tool the event area holds (the
// tools' drags follow the scroll, the pan is the strip's own), and a middle
// click stops it.
#include <string>
#include <vector>

#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/view/trackviewautoscroll.h"
#include "timeline/view/trackviewwindow.h"

namespace {

using namespace edit_test;

uint32_t g_panNow = 0;
uint32_t PanClock() { return g_panNow; }

constexpr uint32_t kPanTickMs = 20;
// How far right of the middle click the pointer goes: out of its resting square.
constexpr int kPanReach = 40;
constexpr int kPanTicks = 5;

class MiddlePanTest : public MainTimelineTest {
 protected:
  void SetUp() override {
    MainTimelineTest::SetUp();
    MakeTimeline({QZTRACK_AUDIO}, 10 * kSecond);
    AddEvent(0, 0, 60 * kSecond);
    Project_UpdateLength(project, TRUE, FALSE);
    ctx->clock = PanClock;
    Pump();
  }
  void Tick() {
    g_panNow += kPanTickMs;
    SendMessageW(window, WM_TIMER, kTimerAutoScroll, 0);
  }
};

TEST_F(MiddlePanTest, ThePanKeepsScrollingUnderEveryToolUntilAMiddleClick) {
  // The normal, envelope, selection and zoom tools (the event area's tables).
  for (int tool = 0; tool < 4; ++tool) {
    SCOPED_TRACE("tool " + std::to_string(tool));
    TrackView_SetEditTool(ctx, tool);
    TrackView_SetVisibleRange(ctx, 0, 10 * kSecond, kRangeKeepFollowing);
    Pump();
    const int x = X(2 * kSecond), y = RowY(0);
    Mouse(WM_MOUSEMOVE, x, y);
    Mouse(WM_MBUTTONDOWN, x, y, MK_MBUTTON);
    Mouse(WM_MBUTTONUP, x, y);
    Mouse(WM_MOUSEMOVE, x + kPanReach, y);
    ASSERT_TRUE(TrackView_IsAutoScrolling(ctx));
    std::vector<int64_t> starts;
    for (int i = 0; i < kPanTicks; ++i) {
      Tick();
      starts.push_back(ctx->visibleStart);
    }
    for (int i = 1; i < kPanTicks; ++i) EXPECT_GT(starts[i], starts[i - 1]) << "tick " << i;
    EXPECT_TRUE(TrackView_IsAutoScrolling(ctx));
    Mouse(WM_MBUTTONDOWN, x + kPanReach, y, MK_MBUTTON);
    Mouse(WM_MBUTTONUP, x + kPanReach, y);
    EXPECT_FALSE(TrackView_IsAutoScrolling(ctx));
    const int64_t stopped = ctx->visibleStart;
    Pump();
    UpdateWindow(window);
    Pump();
    Tick();
    EXPECT_EQ(ctx->visibleStart, stopped);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(ctx->dragMode, 0);
  }
}

}  // namespace
