// Scrubbing from the edit cursor's line: a Ctrl press on the line in empty
// space pulls the shuttle by the pointer's distance from the line, the
// release lets it go, and nothing of the project changes; a Ctrl press on an
// event, or a press without Ctrl, does not scrub.
#include <vector>

#include "timeline/edit/cursorscrub.h"
#include "timeline/edit/eventareahit.h"
#include "timeline/edit/normaltool.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/headers/playrate.h"
#include "timeline/view/layout/trackviewcursor.h"

namespace {

using namespace edit_test;

std::vector<double> g_rates;
struct RecordRate final : ITimelineRate {
  HRESULT SetRate(double rate) override {
    g_rates.push_back(rate);
    return S_OK;
  }
} g_recordRate;

class CursorScrubTest : public MainTimelineTest {
 protected:
  void SetUp() override {
    MainTimelineTest::SetUp();
    MakeTimeline({QZTRACK_AUDIO});
    AddEvent(0, 1 * kSecond, 2 * kSecond);
    TrackView_SetCursorAndSelection(ctx, 5 * kSecond, 0, 0);
    Pump();
    g_rates.clear();
    PlayRate_InstallRate(&g_recordRate);
  }
  void TearDown() override {
    PlayRate_InstallRate(nullptr);
    MainTimelineTest::TearDown();
  }
};

TEST_F(CursorScrubTest, ACtrlPressOnTheCursorLinePullsTheShuttleByTheDistance) {
  const std::string before = Stored();
  const int steps = UndoSteps();
  const int line = X(5 * kSecond), y = RowY(0);
  ScopedModifiers held(false, true);
  Mouse(WM_MOUSEMOVE, line + 2, y, MK_CONTROL);
  Mouse(WM_LBUTTONDOWN, line + 2, y, MK_LBUTTON | MK_CONTROL);
  ASSERT_EQ(ctx->dragMode, kModeCursorScrub);
  const PlayRateMapping& mapping = PlayRate_Mapping();
  const struct {
    int dx;
    int32_t position;
  } steps_[] = {{20, 20 * kScrubStepsPerPixel}, {-40, -40 * kScrubStepsPerPixel}, {300, kShuttleRange},
                {-300, -kShuttleRange}};
  for (const auto& k : steps_) {
    SCOPED_TRACE(k.dx);
    Mouse(WM_MOUSEMOVE, line + k.dx, y, MK_LBUTTON | MK_CONTROL);
    ASSERT_FALSE(g_rates.empty());
    EXPECT_DOUBLE_EQ(g_rates.back(), Rate_FromSliderPosition(k.position, mapping));
  }
  // An unchanged position sets nothing.
  const size_t calls = g_rates.size();
  Mouse(WM_MOUSEMOVE, line - 300, y, MK_LBUTTON | MK_CONTROL);
  EXPECT_EQ(g_rates.size(), calls);
  Mouse(WM_LBUTTONUP, line - 300, y, MK_CONTROL);
  EXPECT_EQ(ctx->dragMode, kModeIdle);
  EXPECT_NE(GetCapture(), window);
  EXPECT_EQ(ctx->cursor, 5 * kSecond);
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_TRUE(Stored() == before);
}

// The pointer tells where a press would scrub: Ctrl on the line away from
// the events; elsewhere, on an event or without Ctrl the usual cursor.
TEST_F(CursorScrubTest, TheCursorShowsWhereACtrlPressWouldScrub) {
  const int line = X(5 * kSecond), y = RowY(0);
  const struct {
    const char* name;
    int x;
    bool ctrl, shift;
    bool scrubs;
  } cases[] = {
      {"Ctrl on the line", line + 2, true, false, true},
      {"Ctrl off the line", line + 40, true, false, false},
      {"the line without Ctrl", line, false, false, false},
      {"Ctrl+Shift on the line", line, true, true, false},
      {"Ctrl on an event", X(2 * kSecond), true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedModifiers held(c.shift, c.ctrl);
    Mouse(WM_MOUSEMOVE, c.x, y, c.ctrl ? MK_CONTROL : 0);
    const LPCWSTR cursor = TrackView_EventAreaCursor(ctx, ctx->panes[kPaneEventArea], ctx->hitCode);
    EXPECT_EQ(cursor == IDC_SIZEWE, c.scrubs);
  }
}

TEST_F(CursorScrubTest, PressesOffTheLineOrOnAnEventOrWithoutCtrlDoNotScrub) {
  const struct {
    const char* name;
    int64_t at;
    bool ctrl;
  } cases[] = {
      {"Ctrl away from the line", 7 * kSecond, true},
      {"Ctrl on an event", 2 * kSecond, true},
      {"on the line without Ctrl", 5 * kSecond, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    if (k.at == 2 * kSecond) TrackView_SetCursorAndSelection(ctx, 2 * kSecond, 0, 0);
    const int x = X(k.at), y = RowY(0);
    ScopedModifiers held(false, k.ctrl);
    const WPARAM keys = k.ctrl ? MK_CONTROL : 0;
    Mouse(WM_MOUSEMOVE, x, y, keys);
    Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON | keys);
    EXPECT_NE(ctx->dragMode, kModeCursorScrub);
    Mouse(WM_MOUSEMOVE, x + 30, y, MK_LBUTTON | keys);
    Mouse(WM_LBUTTONUP, x + 30, y, keys);
    EXPECT_TRUE(g_rates.empty());
    TrackView_SetCursorAndSelection(ctx, 5 * kSecond, 0, 0);
  }
}

}  // namespace
