// The fade handles and the gain line of events in the Tracks pane, driven
// with mouse messages: which handle lies under the pointer, drags that change
// fade lengths and gains as one undo step, the fine gain drag with Control,
// the click that moves the cursor, and a cancel that restores everything.
#include "timeline/edit/fadedrag.h"

#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/view/eventpaintsettings.h"
#include "timeline/view/fadecurves.h"
#include "timeline/view/gainlevels.h"
#include "timeline/view/trackviewcursor.h"
#include "timeline/view/visibleitems.h"

namespace {

using namespace edit_test;

class FadeDragTest : public MainTimelineTest {
 protected:
  // Row 0 audio: a [1 s, 5 s] with 1 s fades at gain 0.5, b [6 s, 8 s] plain;
  // row 1 audio: c [1 s, 3 s]; row 2 video: v [1 s, 3 s].
  void SetUp() override {
    MainTimelineTest::SetUp();
    savedPaint_ = g_eventPaintSettings;
    g_eventPaintSettings.showXFadeMode = 2;
    MakeTimeline({QZTRACK_AUDIO, QZTRACK_AUDIO, QZTRACK_VIDEO});
    a = AddEvent(0, 1 * kSecond, 4 * kSecond);
    b = AddEvent(0, 6 * kSecond, 2 * kSecond);
    c = AddEvent(1, 1 * kSecond, 2 * kSecond);
    v = AddEvent(2, 1 * kSecond, 2 * kSecond);
    a->fade.fadeIn = kSecond;
    a->fade.fadeOut = kSecond;
    a->fade.gain = 0.5f;
    MainTimeline_InvalidateEvents(ctx);
    Pump();
  }
  void TearDown() override {
    g_eventPaintSettings = savedPaint_;
    MainTimelineTest::TearDown();
  }

  // The event's box on its row as the hit test and the painter see it.
  EventViewState View(const QZEVENT* e, int row) {
    TrackRowLayout layout{};
    EXPECT_TRUE(TrackView_LayoutTrackRow(ctx, row, &layout));
    EventViewState view{};
    Event_LayoutView(e, ctx, 0, 20 * kSecond, &layout.eventArea, &view);
    return view;
  }
  int GainY(const QZEVENT* e, int row) {
    const EventViewState view = View(e, row);
    return Event_GainToY(e->fade.gain, &view);
  }
  int Top(const QZEVENT* e, int row) { return View(e, row).visible.top; }
  int Hit(QZEVENT* e, int row, int x, int y) { return TrackView_HitFadeHandle(ctx, e, row, x, y); }
  // A press, two moves (the first past the threshold) and no release.
  void PressAndMove(int x0, int y0, int x1, int y1, WPARAM keys = 0) {
    Mouse(WM_MOUSEMOVE, x0, y0, keys);
    Mouse(WM_LBUTTONDOWN, x0, y0, keys | MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, (x0 + x1) / 2, (y0 + y1) / 2, keys | MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, x1, y1, keys | MK_LBUTTON);
  }

  EventPaintSettings savedPaint_{};
  QZEVENT *a = nullptr, *b = nullptr, *c = nullptr, *v = nullptr;
};

TEST_F(FadeDragTest, HitTestFindsFadeEdgesHandlesAndTheGainLine) {
  const int line = GainY(a, 0);
  const int below = line + 20;
  struct Case {
    const char* name;
    QZEVENT* event;
    int x, y, part;
  };
  const Case cases[] = {
      {"fade-in end away from the line", a, X(2 * kSecond), below, kFadePartInEdge},
      {"fade-in end on the line", a, X(2 * kSecond), line + 3, kFadePartInHandle},
      {"fade-out start away from the line", a, X(4 * kSecond), below, kFadePartOutEdge},
      {"fade-out start on the line", a, X(4 * kSecond), line - 3, kFadePartOutHandle},
      {"gain line between the fades", a, X(3 * kSecond), line + 4, kFadePartGainLine},
      {"body below the line", a, X(3 * kSecond), below, kFadePartNone},
      {"start of an event without fade-in, top corner", b, X(6 * kSecond) + 2, Top(b, 0) + 3, kFadePartInHandle},
      {"end of an event without fade-out, top corner", b, X(8 * kSecond) - 2, Top(b, 0) + 3, kFadePartOutHandle},
      {"start of an event without fade-in, lower down", b, X(6 * kSecond) + 2, Top(b, 0) + 30, kFadePartNone},
  };
  for (const Case& k : cases) EXPECT_EQ(Hit(k.event, 0, k.x, k.y), k.part) << k.name;

  // The gain line is offered only in tall enough rows and with the mode on.
  g_eventPaintSettings.showXFadeMode = 1;
  EXPECT_EQ(Hit(a, 0, X(3 * kSecond), line), kFadePartNone);
  g_eventPaintSettings.showXFadeMode = 2;
  g_eventPaintSettings.minHeightForEnvelopes = 1000;
  EXPECT_EQ(Hit(a, 0, X(3 * kSecond), line), kFadePartNone);
}

TEST_F(FadeDragTest, DraggingAFadeIsOneUndoStepAndNeverTouchesTheGain) {
  struct Case {
    const char* name;
    int64_t from, to;  // handle times
    int64_t fadeIn, fadeOut;
  };
  const Case cases[] = {
      {"fade-in longer", 2 * kSecond, 3 * kSecond, 2 * kSecond, kSecond},
      {"fade-in past the fade-out's start shortens the fade-out", 2 * kSecond, 45 * kSecond / 10,
       35 * kSecond / 10, kSecond / 2},
      {"fade-in dragged before the start ends at 0", 2 * kSecond, 0, 0, kSecond},
      {"fade-out longer", 4 * kSecond, 3 * kSecond, kSecond, 2 * kSecond},
      {"fade-out past the fade-in's end shortens the fade-in", 4 * kSecond, 15 * kSecond / 10, kSecond / 2,
       35 * kSecond / 10},
  };
  const int below = GainY(a, 0) + 20;
  for (const Case& k : cases) {
    const std::string before = Stored();
    const int steps = UndoSteps();
    {
      ScopedModifiers noSnap(true, false);
      PressAndMove(X(k.from), below, X(k.to), below, MK_SHIFT);
      Mouse(WM_LBUTTONUP, X(k.to), below, MK_SHIFT);
    }
    EXPECT_NEAR(static_cast<double>(a->fade.fadeIn), static_cast<double>(k.fadeIn), PixelTime(1)) << k.name;
    EXPECT_NEAR(static_cast<double>(a->fade.fadeOut), static_cast<double>(k.fadeOut), PixelTime(1)) << k.name;
    EXPECT_EQ(a->fade.gain, 0.5f) << k.name;
    EXPECT_EQ(a->start, 1 * kSecond) << k.name;
    EXPECT_EQ(a->length, 4 * kSecond) << k.name;
    EXPECT_EQ(UndoSteps(), steps + 1) << k.name;
    EXPECT_EQ(ctx->dragMode, 0) << k.name;
    EXPECT_EQ(GetCapture(), nullptr) << k.name;
    Undo();
    EXPECT_TRUE(Stored() == before) << k.name << ": undo leaves another project";
  }
}

TEST_F(FadeDragTest, GainDragScalesEverySelectedEventUpToTheLimit) {
  a->flags |= QZEVENT_F_SELECTED;
  c->flags |= QZEVENT_F_SELECTED;
  c->fade.gain = 0.8f;
  const std::string before = Stored();
  const int steps = UndoSteps();
  const int line = GainY(a, 0);
  const EventViewState view = View(a, 0);
  // Up by 4 pixels (c stays below 1): a follows the pointer and c keeps its ratio to a.
  PressAndMove(X(3 * kSecond), line, X(3 * kSecond), line - 4);
  const double expected = Event_YToGain(&view, line - 4);
  EXPECT_NEAR(a->fade.gain, expected, 1e-6);
  EXPECT_NEAR(c->fade.gain, 0.8 * expected / 0.5, 1e-6);
  // To the top: a stops where c reaches 1.
  Mouse(WM_MOUSEMOVE, X(3 * kSecond), view.visible.top - 5, MK_LBUTTON);
  EXPECT_NEAR(a->fade.gain, 0.5 / 0.8, 1e-6);
  EXPECT_NEAR(c->fade.gain, 1.0, 1e-6);
  EXPECT_EQ(b->fade.gain, 1.0f);
  EXPECT_EQ(a->fade.fadeIn, kSecond);
  Mouse(WM_LBUTTONUP, X(3 * kSecond), view.visible.top - 5);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_TRUE(Stored() == before) << "the project changed";
}

TEST_F(FadeDragTest, ControlGainDragStepsATenthOfADecibelPerPixel) {
  struct Case {
    const char* name;
    QZEVENT* event;
    int row;
    float gain;
    int pixelsUp;
    double expected;
  };
  const Case cases[] = {
      {"audio up", a, 0, 0.5f, 10, TenthsDbToGain(GainToTenthsDb(0.5, -600) + 10, -600)},
      {"audio down", a, 0, 0.5f, -25, TenthsDbToGain(GainToTenthsDb(0.5, -600) - 25, -600)},
      {"video steps of 0.001", v, 2, 0.5f, 10, 0.51},
  };
  for (const Case& k : cases) {
    k.event->fade.gain = k.gain;
    const int line = GainY(k.event, k.row);
    const int x = X(2 * kSecond + kSecond / 2);
    {
      ScopedModifiers fine(false, true);
      Mouse(WM_MOUSEMOVE, x, line, MK_CONTROL);
      Mouse(WM_LBUTTONDOWN, x, line, MK_CONTROL | MK_LBUTTON);
      Mouse(WM_MOUSEMOVE, x, line - k.pixelsUp, MK_CONTROL | MK_LBUTTON);
      EXPECT_NEAR(k.event->fade.gain, k.expected, 1e-6) << k.name;
      Mouse(WM_LBUTTONUP, x, line - k.pixelsUp, MK_CONTROL);
    }
    EXPECT_EQ(k.event->fade.fadeIn, k.event == a ? kSecond : 0) << k.name;
  }
}

TEST_F(FadeDragTest, ClickOnAFadeEdgeMovesTheCursorAndCancelRestores) {
  const int below = GainY(a, 0) + 20;
  const std::string before = Stored();
  const int steps = UndoSteps();
  Click(X(4 * kSecond), below);  // the fade-out's start
  EXPECT_EQ(TrackView_GetCursorTime(ctx), 4 * kSecond);
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_TRUE(Stored() == before) << "the project changed";

  // A drag of the fade-in and of the gain line, each cancelled mid-way.
  PressAndMove(X(2 * kSecond), below, X(3 * kSecond), below);
  EXPECT_GT(a->fade.fadeIn, kSecond);
  Post(WM_CANCELMODE, 0, 0);
  EXPECT_TRUE(Stored() == before) << "the project changed";
  const int line = GainY(a, 0);
  PressAndMove(X(3 * kSecond), line, X(3 * kSecond), line + 15);
  EXPECT_LT(a->fade.gain, 0.5f);
  Post(WM_CANCELMODE, 0, 0);
  EXPECT_EQ(a->fade.gain, 0.5f);
  EXPECT_TRUE(Stored() == before) << "the project changed";
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_EQ(ctx->dragMode, 0);
  // The mouse is free again: a press on the body selects as before.
  Click(X(3 * kSecond), below);
  EXPECT_TRUE(a->flags & QZEVENT_F_SELECTED);
}

}  // namespace
