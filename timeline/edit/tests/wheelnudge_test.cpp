// Ctrl+Shift+wheel over the Tracks pane as the user turns it: wheel messages
// with Ctrl and Shift held, then the events, the cursor and the playing rate
// checked. A click selects the event the turns move.
#include "timeline/edit/wheelnudge.h"

#include <vector>

#include "timeline/edit/eventselection.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/headers/playrate.h"
#include "timeline/headers/tracklist.h"
#include "timeline/view/trackviewplayback.h"

namespace {

using namespace edit_test;

constexpr int kNotch = 120;

// The rates the wheel hands the transport.
class RecordedRates final : public ITimelineRate {
 public:
  HRESULT SetRate(double rate) override {
    rates.push_back(rate);
    return S_OK;
  }
  std::vector<double> rates;
};

class WheelNudgeTest : public MainTimelineTest {
 protected:
  // Row 0 audio: a [2 s, 3 s].
  void SetUp() override {
    MainTimelineTest::SetUp();
    MakeTimeline({QZTRACK_AUDIO}, 10 * kSecond);
    a = AddEvent(0, 2 * kSecond, kSecond);
    ctx->frameQuantum = 0.0;
    Pump();
  }
  void TearDown() override {
    PlayRate_InstallRate(nullptr);
    MainTimelineTest::TearDown();
  }
  // Turns of the wheel (negative toward the user) with Ctrl and Shift held.
  void Turn(int delta, bool alt = false) {
    ScopedModifiers held(true, true, alt);
    POINT p{X(25 * kSecond / 10), RowY(0)};
    ClientToScreen(window, &p);
    Post(WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT | MK_CONTROL, static_cast<WORD>(static_cast<short>(delta))),
         MAKELPARAM(p.x, p.y));
    Pump();
  }

  QZEVENT* a = nullptr;
};

TEST_F(WheelNudgeTest, TurnsMoveTheSelectedEventByPixelsOrFramesAndTheCursorWithoutOne) {
  Click(X(25 * kSecond / 10), RowY(0));
  ASSERT_EQ(TrackView_SelectedEventAt(ctx, 0), a);
  const int64_t cursor = ctx->cursor;
  struct Case {
    const char* name;
    int delta;
    bool alt;
    int64_t moved;
  };
  const Case cases[] = {
      {"two notches toward the user: two pixels later", -2 * kNotch, false, PixelTime(2)},
      {"a notch away: a pixel earlier", kNotch, false, -PixelTime(1)},
      {"a fine step below a notch: nothing", -kNotch / 2, false, 0},
      {"Alt: a frame a notch", -kNotch, true, TrackView_Round(ctx->frameDuration)},
  };
  for (const Case& c : cases) {
    const int64_t before = EventOf(0, 0)->start;
    Turn(c.delta, c.alt);
    // A nudge joining the previous one's undo step undoes that step first,
    // which puts a fresh copy of the event on the track: read it again.
    const QZEVENT* moved = EventOf(0, 0);
    EXPECT_EQ(moved->start - before, c.moved) << c.name;
    EXPECT_EQ(moved->length, kSecond) << c.name;
    EXPECT_EQ(ctx->cursor, cursor) << c.name << ": the cursor stays while events are selected";
  }

  // Nothing selected: the cursor moves instead.
  TrackView_ClearSelectionAndRepaint(ctx);
  Pump();
  const int64_t start = EventOf(0, 0)->start;
  Turn(-3 * kNotch);
  EXPECT_EQ(EventOf(0, 0)->start, start);
  // (The cursor steps to the pixels' times as the arrow keys move it.)
  EXPECT_NEAR(static_cast<double>(ctx->cursor - cursor), static_cast<double>(PixelTime(3)),
              static_cast<double>(PixelTime(1)));
}

TEST_F(WheelNudgeTest, WhilePlayingEachTurnStepsTheRateAQuarterWithinTheBound) {
  RecordedRates transport;
  PlayRate_InstallRate(&transport);
  TrackListState* list = TrackList_GetState(ctx);
  ASSERT_NE(list, nullptr);
  Click(X(25 * kSecond / 10), RowY(0));
  TrackView_SetPlaying(ctx, 1);
  list->rate = 1.1;  // off the quarters: the first step lands on one
  const int64_t start = a->start;
  Turn(-kNotch);
  Turn(-3 * kNotch);  // a quarter a turn, whatever its notches
  Turn(kNotch);
  EXPECT_EQ(transport.rates, (std::vector<double>{1.25, 1.5, 1.25}));
  EXPECT_EQ(a->start, start) << "the selected event stays while the rate changes";

  list->rate = PlayRate_Mapping().upperBound;
  Turn(-kNotch);
  EXPECT_EQ(transport.rates.back(), PlayRate_Mapping().upperBound);
  list->rate = -PlayRate_Mapping().upperBound;
  Turn(kNotch);
  EXPECT_EQ(transport.rates.back(), -PlayRate_Mapping().upperBound);
  TrackView_SetPlaying(ctx, 0);
  EXPECT_EQ(TrackList_StepPlayingRate(ctx, 1), S_FALSE) << "no step while nothing plays";
  EXPECT_EQ(TrackList_StepPlayingRate(ctx, 0), E_INVALIDARG);
}

}  // namespace
