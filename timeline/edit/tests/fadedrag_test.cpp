// The fade handles and the gain line of events in the Tracks pane, driven
// with mouse messages: which handle lies under the pointer, drags that change
// fade lengths and gains as one undo step, the fine gain drag with Control,
// the click that moves the cursor, a cancel that restores everything, the
// tooltip of a drag, the curve menu of the right button and the cursors
// over the handles.
#include "timeline/edit/fadedrag.h"

#include "model/core/videoeffectchain.h"
#include "model/tests/recordfakes.h"
#include "timeline/edit/fadecurvemenu.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/view/layout/timerulertext.h"
#include "timeline/edit/eventareapaint.h"
#include "timeline/view/paint/fadetip.h"
#include "ui/skinlook.h"
#include "timeline/view/paint/eventpaintsettings.h"
#include "timeline/view/paint/fadecurves.h"
#include "timeline/view/paint/gainlevels.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/trackviewwindow.h"
#include "timeline/view/paint/visibleitems.h"

namespace {

using namespace edit_test;

// The four events are rebuilt for each test, and their positions are always asked of X, View and
// GainY, not written as pixel numbers. The shared state is the global g_eventPaintSettings, which
// the hit test reads and some tests change, so it is saved and put back around each test.
class FadeDragTest : public MainTimelineTest {
 protected:
  // Row 0 audio: a [1 s, 5 s] with 1 s fades at gain 0.5, b [6 s, 8 s] plain;
  // row 1 audio: c [1 s, 3 s]; row 2 video: v [1 s, 3 s].
  void SetUp() override {
    // The base fixture goes first, because MakeTimeline, AddEvent and ctx below come from it.
    MainTimelineTest::SetUp();
    savedPaint_ = g_eventPaintSettings;
    // The gain line can be hit in mode 2. In mode 1 the same point gives kFadePartNone, so the
    // default setting must not leak into these tests.
    g_eventPaintSettings.showXFadeMode = 2;
    MakeTimeline({QZTRACK_AUDIO, QZTRACK_AUDIO, QZTRACK_VIDEO});
    a = AddEvent(0, 1 * kSecond, 4 * kSecond);
    b = AddEvent(0, 6 * kSecond, 2 * kSecond);
    c = AddEvent(1, 1 * kSecond, 2 * kSecond);
    v = AddEvent(2, 1 * kSecond, 2 * kSecond);
    // These fields are written straight into the event, past any edit command, so the view has to
    // be told of the change and its messages pumped before a test measures or clicks anything.
    a->fade.fadeIn = kSecond;
    a->fade.fadeOut = kSecond;
    a->fade.gain = 0.5f;
    MainTimeline_InvalidateEvents(ctx);
    Pump();
  }
  void TearDown() override {
    // The settings are global and outlive the test. One test leaves a minimum height of 1000
    // behind, which would hide the gain line from the tests after it.
    g_eventPaintSettings = savedPaint_;
    MainTimelineTest::TearDown();
  }

  // The event's box on its row as the hit test and the painter see it.
  EventViewState View(const QZEVENT* e, int row) {
    TrackRowLayout layout{};
    // This is an EXPECT because an ASSERT returns without a value and so does not compile in a
    // function that returns one. If the row has no layout, the test goes on with a zeroed box and
    // fails further down as well.
    EXPECT_TRUE(TrackView_LayoutTrackRow(ctx, row, &layout));
    EventViewState view{};
    Event_LayoutView(e, ctx, 0, 20 * kSecond, &layout.eventArea, &view);
    return view;
  }
  // The height follows the event's current gain. A value taken before a gain drag is the line's
  // old place, which the gain tests use on purpose as the start of the drag.
  int GainY(const QZEVENT* e, int row) {
    const EventViewState view = View(e, row);
    return Event_GainToY(e->fade.gain, &view);
  }
  int Top(const QZEVENT* e, int row) { return View(e, row).visible.top; }
  int Hit(QZEVENT* e, int row, int x, int y) { return TrackView_HitFadeHandle(ctx, e, row, x, y); }
  // A press, two moves (the first past the threshold) and no release.
  void PressAndMove(int x0, int y0, int x1, int y1, WPARAM keys = 0) {
    // The pointer first moves to the spot without a button, as a real one would, and then presses.
    // The button is still down on return, so the caller has to send the release or a cancel. For a
    // gain drag of 4 pixels the first move after the press covers 2 and the second the rest.
    Mouse(WM_MOUSEMOVE, x0, y0, keys);
    Mouse(WM_LBUTTONDOWN, x0, y0, keys | MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, (x0 + x1) / 2, (y0 + y1) / 2, keys | MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, x1, y1, keys | MK_LBUTTON);
  }

  EventPaintSettings savedPaint_{};
  // The tests keep using these pointers after Undo, so they rely on undo restoring the events in
  // place and not replacing them with new objects.
  QZEVENT *a = nullptr, *b = nullptr, *c = nullptr, *v = nullptr;
};

TEST_F(FadeDragTest, HitTestFindsFadeEdgesHandlesAndTheGainLine) {
  // The cases stray at most 4 pixels from the line and still hit it, while 20 pixels lie clear of
  // it. At one x the answer therefore changes from the handle to the plain fade edge with the
  // height alone.
  const int line = GainY(a, 0);
  const int below = line + 20;
  struct Case {
    const char* name;
    QZEVENT* event;
    int x, y, part;
  };
  // Event a runs from 1 s to 5 s with fades of 1 s, so its fade-in ends at 2 s and its fade-out
  // starts at 4 s. Event b has no fades, so its handles sit in the top corners: 3 pixels below the
  // top hits one, 30 pixels below does not.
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
  // The mode goes back to 2 first, so that the row height is the only reason left for the second
  // miss.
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
  // The two fades together never exceed the event's 4 s, and the dragged one wins. With the
  // fade-in's end at 4.5 s the fade-in is 3.5 s long and leaves 0.5 s for the fade-out. With the
  // fade-out's start at 1.5 s it is the other way round. Time 0 lies 1 s before the event, where
  // the fade-in stops at 0 instead of going negative.
  const Case cases[] = {
      {"fade-in longer", 2 * kSecond, 3 * kSecond, 2 * kSecond, kSecond},
      {"fade-in past the fade-out's start shortens the fade-out", 2 * kSecond, 45 * kSecond / 10,
       35 * kSecond / 10, kSecond / 2},
      {"fade-in dragged before the start ends at 0", 2 * kSecond, 0, 0, kSecond},
      {"fade-out longer", 4 * kSecond, 3 * kSecond, kSecond, 2 * kSecond},
      {"fade-out past the fade-in's end shortens the fade-in", 4 * kSecond, 15 * kSecond / 10, kSecond / 2,
       35 * kSecond / 10},
  };
  // One height serves all cases because no case changes the gain. Being 20 pixels off the line,
  // the press takes the fade edge and not the handle on the line.
  const int below = GainY(a, 0) + 20;
  for (const Case& k : cases) {
    const std::string before = Stored();
    const int steps = UndoSteps();
    {
      // Shift turns snapping off, so the fade ends where the pointer is. It is given both as key
      // state and in the messages' flags, and the scope has to span the press, the moves and the
      // release.
      ScopedModifiers noSnap(true, false);
      PressAndMove(X(k.from), below, X(k.to), below, MK_SHIFT);
      Mouse(WM_LBUTTONUP, X(k.to), below, MK_SHIFT);
    }
    // Mouse positions are whole pixels, so a time that went through X can be off by as much as one
    // pixel's duration. The gain, start and length below are compared exactly, since the drag must
    // not write them.
    EXPECT_NEAR(static_cast<double>(a->fade.fadeIn), static_cast<double>(k.fadeIn), PixelTime(1)) << k.name;
    EXPECT_NEAR(static_cast<double>(a->fade.fadeOut), static_cast<double>(k.fadeOut), PixelTime(1)) << k.name;
    EXPECT_EQ(a->fade.gain, 0.5f) << k.name;
    EXPECT_EQ(a->start, 1 * kSecond) << k.name;
    EXPECT_EQ(a->length, 4 * kSecond) << k.name;
    EXPECT_EQ(UndoSteps(), steps + 1) << k.name;
    EXPECT_EQ(ctx->dragMode, 0) << k.name;
    EXPECT_EQ(GetCapture(), nullptr) << k.name;
    // The undo is also the reset between cases: each expects to find both fades at 1 s again.
    Undo();
    EXPECT_TRUE(Stored() == before) << k.name << ": undo leaves another project";
  }
}

// All selected events are scaled by one common factor, and the factor stops growing when the
// loudest of them reaches 1. The ratio between the events therefore survives the limit.
TEST_F(FadeDragTest, GainDragScalesEverySelectedEventUpToTheLimit) {
  a->flags |= QZEVENT_F_SELECTED;
  c->flags |= QZEVENT_F_SELECTED;
  c->fade.gain = 0.8f;
  const std::string before = Stored();
  const int steps = UndoSteps();
  const int line = GainY(a, 0);
  // The box is measured before the drag and gives the mapping from height to gain for all the
  // expected values below.
  const EventViewState view = View(a, 0);
  // Up by 4 pixels (c stays below 1): a follows the pointer and c keeps its ratio to a.
  PressAndMove(X(3 * kSecond), line, X(3 * kSecond), line - 4);
  const double expected = Event_YToGain(&view, line - 4);
  EXPECT_NEAR(a->fade.gain, expected, 1e-6);
  EXPECT_NEAR(c->fade.gain, 0.8 * expected / 0.5, 1e-6);
  // To the top: a stops where c reaches 1.
  Mouse(WM_MOUSEMOVE, X(3 * kSecond), view.visible.top - 5, MK_LBUTTON);
  // The largest factor is 1 / 0.8 = 1.25, set by c. Event a therefore ends at 0.5 * 1.25 = 0.625
  // although the pointer is above the top of the event.
  EXPECT_NEAR(a->fade.gain, 0.5 / 0.8, 1e-6);
  EXPECT_NEAR(c->fade.gain, 1.0, 1e-6);
  EXPECT_EQ(b->fade.gain, 1.0f);
  EXPECT_EQ(a->fade.fadeIn, kSecond);
  Mouse(WM_LBUTTONUP, X(3 * kSecond), view.visible.top - 5);
  // Two events changed over several mouse moves, yet the release leaves a single step, and one
  // Undo has to bring both gains back.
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
  // For audio each pixel is 0.1 dB: from 0.5, about -6 dB, 10 pixels up give about -5 dB and 25
  // pixels down about -8.5 dB. The -600 is the floor of -60 dB in tenths. For video the steps are
  // linear: 0.5 + 10 * 0.001 = 0.51.
  const Case cases[] = {
      {"audio up", a, 0, 0.5f, 10, TenthsDbToGain(GainToTenthsDb(0.5, -600) + 10, -600)},
      {"audio down", a, 0, 0.5f, -25, TenthsDbToGain(GainToTenthsDb(0.5, -600) - 25, -600)},
      {"video steps of 0.001", v, 2, 0.5f, 10, 0.51},
  };
  for (const Case& k : cases) {
    k.event->fade.gain = k.gain;
    const int line = GainY(k.event, k.row);
    // At 2.5 s the pointer is between the fades of a, which run to 2 s and from 4 s, and well
    // inside v, which runs from 1 s to 3 s. The press on the line thus takes the gain line in both
    // events and no fade handle.
    const int x = X(2 * kSecond + kSecond / 2);
    {
      ScopedModifiers fine(false, true);
      Mouse(WM_MOUSEMOVE, x, line, MK_CONTROL);
      Mouse(WM_LBUTTONDOWN, x, line, MK_CONTROL | MK_LBUTTON);
      Mouse(WM_MOUSEMOVE, x, line - k.pixelsUp, MK_CONTROL | MK_LBUTTON);
      // The gain is checked while the button is still down, so the drag has to show its value live
      // and not only at the release. No undo follows, because each case sets its own starting
      // gain.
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
  // A press and release on one spot never passes the drag threshold, so the fade edge acts as a
  // place to click: the cursor goes there and no undo step is made.
  Click(X(4 * kSecond), below);  // the fade-out's start
  EXPECT_EQ(TrackView_GetCursorTime(ctx), 4 * kSecond);
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_TRUE(Stored() == before) << "the project changed";

  // A drag of the fade-in and of the gain line, each cancelled mid-way.
  PressAndMove(X(2 * kSecond), below, X(3 * kSecond), below);
  // This proves that the drag was really changing the event. Without it the comparison after the
  // cancel would also pass if the drag had never begun.
  EXPECT_GT(a->fade.fadeIn, kSecond);
  Post(WM_CANCELMODE, 0, 0);
  EXPECT_TRUE(Stored() == before) << "the project changed";
  const int line = GainY(a, 0);
  PressAndMove(X(3 * kSecond), line, X(3 * kSecond), line + 15);
  EXPECT_LT(a->fade.gain, 0.5f);
  Post(WM_CANCELMODE, 0, 0);
  EXPECT_EQ(a->fade.gain, 0.5f);
  EXPECT_TRUE(Stored() == before) << "the project changed";
  // Neither cancelled drag may leave an entry in the undo list, not even an empty one.
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_EQ(ctx->dragMode, 0);
  // The mouse is free again: a press on the body selects as before.
  Click(X(3 * kSecond), below);
  EXPECT_TRUE(a->flags & QZEVENT_F_SELECTED);
}

TEST_F(FadeDragTest, TheTipNamesTheFadeLengthOrTheGain) {
  wchar_t time[64] = {};
  // The expected time is written with the timeline's own format, so the test holds for whatever
  // format ctx has. Both fades of a are 1 s long, so one text serves the fade-in and the fade-out.
  QzNanoTimeToText(&ctx->timeFormat, kSecond, time, ARRAYSIZE(time));
  const std::wstring fadeText = std::wstring(L"Fade Offset: ") + time;
  struct Case {
    const char* name;
    QZEVENT* event;
    float gain;
    int part;
    std::wstring text;
  };
  // Decibels are cut to one decimal, not rounded: a gain of 0.0011 is -59.17 dB and reads -59.1. A
  // gain of 0.001 is exactly -60 dB and already reads -Inf, as 0 does. Video shows the gain as a
  // percentage and calls it opacity.
  const Case cases[] = {
      {"fade-in edge", a, 0.5f, kFadePartInEdge, fadeText},
      {"fade-in handle", a, 0.5f, kFadePartInHandle, fadeText},
      {"fade-out handle", a, 0.5f, kFadePartOutHandle, fadeText},
      {"audio gain at half", a, 0.5f, kFadePartGainLine, L"Gain: -6.0 dB"},
      {"audio gain at one", a, 1.0f, kFadePartGainLine, L"Gain: 0.0 dB"},
      {"audio gain above -60 dB", a, 0.0011f, kFadePartGainLine, L"Gain: -59.1 dB"},
      {"audio gain at -60 dB", a, 0.001f, kFadePartGainLine, L"Gain: -Inf dB"},
      {"audio gain at 0", a, 0.0f, kFadePartGainLine, L"Gain: -Inf dB"},
      {"video opacity", v, 0.25f, kFadePartGainLine, L"Opacity: 25%"},
      {"no part", a, 0.5f, kFadePartNone, L""},
  };
  for (const Case& k : cases) {
    k.event->fade.gain = k.gain;
    wchar_t buffer[128] = {};
    const int n = FadeHandle_FormatText(ctx, buffer, ARRAYSIZE(buffer), k.event, k.part);
    EXPECT_EQ(std::wstring(buffer), k.text) << k.name;
    EXPECT_EQ(n, static_cast<int>(k.text.size())) << k.name;
  }
  a->fade.gain = 0.5f;
  // A short buffer is cut and terminated.
  wchar_t shortBuffer[5] = {L'x', L'x', L'x', L'x', L'x'};
  // Five characters hold four letters and the terminator. The result is the count really written,
  // 4, and not the 13 characters of the full text.
  EXPECT_EQ(FadeHandle_FormatText(ctx, shortBuffer, ARRAYSIZE(shortBuffer), a, kFadePartGainLine), 4);
  EXPECT_EQ(std::wstring(shortBuffer), L"Gain");
}

TEST_F(FadeDragTest, TheTipFollowsTheDragInsideTheRowAndGoesAtTheRelease) {
  const int below = GainY(a, 0) + 20;
  TrackRowLayout row{};
  ASSERT_TRUE(TrackView_LayoutTrackRow(ctx, 0, &row));
  const TrackViewPane* area = ctx->panes[kPaneEventArea];
  const int areaRight = area->rect.left + area->width;
  struct Case {
    const char* name;
    int x, y;  // where the drag ends
  };
  // The tip's top is wanted 20 pixels below the pointer. In the second case that would be 18
  // pixels below the row's bottom, so the tip is moved up until it just fits.
  const Case cases[] = {
      {"in the middle of the event", X(3 * kSecond), below},
      {"near the row's bottom: pushed up into the row", X(3 * kSecond), row.row.bottom - 2},
  };
  for (const Case& k : cases) {
    ScopedModifiers noSnap(true, false);
    // PressAndMove leaves the button down, which keeps the tip on show while its box is measured
    // and painted.
    PressAndMove(X(2 * kSecond), below, k.x, k.y, MK_SHIFT);
    RECT box{};
    ASSERT_TRUE(TrackView_GetFadeTipRect(ctx, &box)) << k.name;
    EXPECT_GE(box.left, area->rect.left) << k.name;
    EXPECT_LE(box.right, areaRight - 3) << k.name;
    EXPECT_GE(box.top, row.row.top) << k.name;
    EXPECT_LE(box.bottom, row.row.bottom) << k.name;
    EXPECT_EQ(box.left, std::min<int>(k.x, areaRight - 3 - (box.right - box.left))) << k.name;
    EXPECT_EQ(box.top, std::min<int>(k.y + 20, row.row.bottom - (box.bottom - box.top))) << k.name;

    // The event area's paint draws it in the tip colours.
    HDC screen = GetDC(window);
    // A new memory DC holds a monochrome bitmap, so the bitmap for the paint is made from the
    // screen DC. Made from the memory DC, it would lose the colour that is checked below.
    HDC dc = CreateCompatibleDC(screen);
    // The whole client: the tip may reach past the time mapping's width into the right margin.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, ctx->clientWidth, ctx->clientHeight);
    ReleaseDC(window, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, ctx->clientWidth, ctx->clientHeight};
    TrackView_PaintEventArea(ctx, ctx->panes[kPaneEventArea], dc, &all);
    // The right edge of a RECT is exclusive, so the last column that belongs to the tip is right -
    // 1.
    EXPECT_EQ(GetPixel(dc, box.right - 1, box.top), Skin_GetColor(24)) << k.name;
    // GDI does not delete a bitmap while it is selected into a DC, so the old object goes back in
    // first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);

    Mouse(WM_LBUTTONUP, k.x, k.y, MK_SHIFT);
    EXPECT_FALSE(TrackView_GetFadeTipRect(ctx, nullptr)) << k.name;
    Undo();
  }
}

TEST_F(FadeDragTest, TheRightButtonOnAFadeOffersItsCurvesAndAChoiceIsOneUndoStep) {
  // d overlaps the end of b on row 0: b's fade-out crosses into d.
  QZEVENT* d = AddEvent(0, 75 * kSecond / 10, 2 * kSecond);
  // Event b ends at 8 s and d starts at 7.5 s. With fades of 1 s, b fades out from 7 s to 8 s and
  // d fades in from 7.5 s to 8.5 s, so the two fades overlap. The edge pressed in the last case is
  // b's at 7 s.
  b->fade.fadeOut = kSecond;
  d->fade.fadeIn = kSecond;
  MainTimeline_InvalidateEvents(ctx);
  Pump();
  const int below = GainY(a, 0) + 20;
  struct Case {
    const char* name;
    QZEVENT* event;
    int x, y;
    int items, downs;
    int fadeIn, fadeOut, partnerIn, partnerOut;  // the curves after the choice
  };
  // Each Down key moves one item, so the number of presses picks the item. A single fade offers 5
  // curves, and a crossfade offers 5 * 5 = 25 pairs. The expected values are the event's curves in
  // the order 0 to 3, the last two being the partner's side of a crossfade.
  const Case cases[] = {
      {"fade-in edge: the fade-in curves, the first is fast", a, X(2 * kSecond), below, 5, 1, kFadeCurveFast,
       kFadeCurveLinear, 0, 0},
      {"fade-out edge: the fade-out curves, the fifth is sharp", a, X(4 * kSecond), below, 5, 5, kFadeCurveLinear,
       kFadeCurveSharp, 0, 0},
      {"crossfade out of b: the pairs, the third is linear in and slow out", b, X(7 * kSecond), GainY(b, 0) + 20,
       25, 3, kFadeCurveLinear, kFadeCurveSlow, 0, kFadeCurveLinear},
  };
  for (const Case& k : cases) {
    for (QZEVENT* e : {a, b}) {
      e->fade.curves[0] = e->fade.curves[1] = kFadeCurveLinear;
      e->fade.curves[2] = e->fade.curves[3] = 0;
    }
    // d starts with another curve than the one the pair gives it, so the check on its fade-in can
    // only pass if the choice wrote to d as well.
    d->fade.curves[0] = kFadeCurveSmooth;
    TrackView_HitTest(ctx, k.x, k.y);
    const int part = TrackView_HitFadeHandle(ctx, k.event, 0, k.x, k.y);
    ASSERT_NE(part, kFadePartNone) << k.name;
    BOOL crossfade = FALSE;
    // The menu is built once directly, just to count its items and to learn whether it is the
    // crossfade one. It is never shown, so the test destroys it itself.
    HMENU menu = TrackView_BuildFadeCurveMenu(
        ctx, k.event, FadeCurveMenu_TimeForPart(k.event, part, TrackView_XToTime(ctx, k.x) - k.event->start), part,
        &crossfade, nullptr);
    ASSERT_NE(menu, nullptr) << k.name;
    EXPECT_EQ(GetMenuItemCount(menu), k.items) << k.name;
    EXPECT_EQ(crossfade != FALSE, k.items == 25) << k.name;
    DestroyMenu(menu);

    const std::string before = Stored();
    const int steps = UndoSteps();
    Mouse(WM_MOUSEMOVE, k.x, k.y);
    Mouse(WM_RBUTTONDOWN, k.x, k.y, MK_RBUTTON);
    EXPECT_EQ(TrackView_FadeDragState(), kFadeDragRightPressed) << k.name;
    // The release opens a menu that runs its own message loop and returns only when it closes. The
    // release and the keys are therefore posted, so that the keys already wait in the queue for
    // the menu; a sent release would block the test before it could press them.
    PostMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(k.x, k.y));
    for (int i = 0; i < k.downs; ++i) {
      PostMessageW(window, WM_KEYDOWN, VK_DOWN, 1);
      PostMessageW(window, WM_KEYUP, VK_DOWN, 0xC0000001);
    }
    PostMessageW(window, WM_KEYDOWN, VK_RETURN, 1);
    PostMessageW(window, WM_KEYUP, VK_RETURN, 0xC0000001);
    Pump();
    EXPECT_EQ(k.event->fade.curves[0], k.fadeIn) << k.name;
    EXPECT_EQ(k.event->fade.curves[1], k.fadeOut) << k.name;
    EXPECT_EQ(k.event->fade.curves[2], k.partnerIn) << k.name;
    EXPECT_EQ(k.event->fade.curves[3], k.partnerOut) << k.name;
    // A pair sets d's side too: its fade-in plays the pair's incoming curve.
    if (crossfade) EXPECT_EQ(d->fade.curves[0], k.partnerOut) << k.name;
    EXPECT_EQ(UndoSteps(), steps + 1) << k.name;
    EXPECT_EQ(ctx->dragMode, 0) << k.name;
    EXPECT_EQ(GetCapture(), nullptr) << k.name;
    Undo();
    EXPECT_TRUE(Stored() == before) << k.name << ": undo leaves another project";
  }
}

// A curve chosen for a video fade that carries a transition effect replaces
// the effect: that side's chain goes, the other side's stays, in the one
// step of the choice, and undo brings the chain back byte for byte.
TEST_F(FadeDragTest, ACurveChosenOnAVideoFadeRemovesThatSidesTransitionEffect) {
  // The fake effect services are installed before the chains are made, and stay until the last
  // undo has been checked.
  IModelVideoEffects* savedOps = ModelServices_SetVideoEffects(&g_fakePluginStream);
  v->fade.fadeIn = v->fade.fadeOut = kSecond / 2;
  v->video.fadeInChain = new CVideoEffectChain();
  ASSERT_EQ(v->video.fadeInChain->InsertInstance(new FakeInstance(3)), S_OK);
  v->video.fadeOutChain = new CVideoEffectChain();
  ASSERT_EQ(v->video.fadeOutChain->InsertInstance(new FakeInstance(4)), S_OK);
  MainTimeline_InvalidateEvents(ctx);
  Pump();
  struct Case {
    const char* name;
    int64_t at;  // the fade's edge
    bool fadeInGoes;
  };
  // Event v runs from 1 s to 3 s with fades of 0.5 s, so its fade-in ends at 1.5 s and its
  // fade-out starts at 2.5 s.
  const Case cases[] = {{"fade-in", 1 * kSecond + kSecond / 2, true}, {"fade-out", 2 * kSecond + kSecond / 2, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const int x = X(k.at), y = GainY(v, 2) + 20;
    ASSERT_NE(TrackView_HitFadeHandle(ctx, v, 2, x, y), kFadePartNone);
    const std::string before = Stored();
    const int steps = UndoSteps();
    Mouse(WM_MOUSEMOVE, x, y);
    Mouse(WM_RBUTTONDOWN, x, y, MK_RBUTTON);
    PostMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(x, y));
    PostMessageW(window, WM_KEYDOWN, VK_DOWN, 1);
    PostMessageW(window, WM_KEYUP, VK_DOWN, 0xC0000001);
    PostMessageW(window, WM_KEYDOWN, VK_RETURN, 1);
    PostMessageW(window, WM_KEYUP, VK_RETURN, 0xC0000001);
    Pump();
    EXPECT_EQ(UndoSteps(), steps + 1);
    EXPECT_EQ(v->video.fadeInChain == nullptr, k.fadeInGoes);
    EXPECT_EQ(v->video.fadeOutChain == nullptr, !k.fadeInGoes);
    Undo();
    EXPECT_TRUE(Stored() == before) << "undo brings the chain back";
    // The chains are read again through the event, since undo may have made new objects. They are
    // asserted because the next line goes through the pointer.
    ASSERT_NE(v->video.fadeInChain, nullptr);
    ASSERT_NE(v->video.fadeOutChain, nullptr);
    // The two effects carry different ids, so this also shows that the effect came back on its own
    // side.
    EXPECT_EQ(static_cast<FakeInstance*>(v->video.fadeInChain->GetAt(0))->id, 3u);
  }
  ModelServices_SetVideoEffects(savedOps);
}

TEST_F(FadeDragTest, TheCurveMenuChecksTheCurrentCurveAndIsAbsentBetweenTheFades) {
  a->fade.curves[0] = kFadeCurveSmooth;
  // The time counts from the event's start: 0.5 s lies inside the fade-in, and the 2 s used below
  // is on neither fade, which gives no menu at all.
  HMENU menu = TrackView_BuildFadeCurveMenu(ctx, a, kSecond / 2, kFadePartInEdge, nullptr, nullptr);
  ASSERT_NE(menu, nullptr);
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    const UINT id = GetMenuItemID(menu, i);
    const bool checked = (GetMenuState(menu, i, MF_BYPOSITION) & MF_CHECKED) != 0;
    EXPECT_EQ(checked, id == FadeCurveMenu_FindCommand(kFadeCurveSmooth, 0)) << id;
  }
  DestroyMenu(menu);
  EXPECT_EQ(TrackView_BuildFadeCurveMenu(ctx, a, 2 * kSecond, kFadePartGainLine, nullptr, nullptr), nullptr);

  // A right press on the gain line between the fades is the edit tool's: its
  // event menu opens (and is closed), the curves stay.
  const int line = GainY(a, 0);
  const int steps = UndoSteps();
  Mouse(WM_MOUSEMOVE, X(3 * kSecond), line);
  Mouse(WM_RBUTTONDOWN, X(3 * kSecond), line, MK_RBUTTON);
  // Idle after the press means that the fade code did not claim it, so the release goes on to the
  // edit tool.
  EXPECT_EQ(TrackView_FadeDragState(), kFadeDragIdle);
  PostMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(X(3 * kSecond), line));
  PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 1);
  PostMessageW(window, WM_KEYUP, VK_ESCAPE, 0xC0000001);
  Pump();
  EXPECT_EQ(a->fade.curves[0], kFadeCurveSmooth);
  EXPECT_EQ(UndoSteps(), steps);
}

TEST_F(FadeDragTest, ThePointerShowsWhichHandleItIsOver) {
  const int line = GainY(a, 0);
  const int below = line + 20;
  struct Case {
    const char* name;
    int x, y;
    LPCWSTR cursor;
  };
  const Case cases[] = {
      {"fade-in edge", X(2 * kSecond), below, IDC_SIZEWE},
      {"fade-out edge", X(4 * kSecond), below, IDC_SIZEWE},
      {"gain line", X(3 * kSecond), line, IDC_SIZENS},
      {"body away from the handles", X(3 * kSecond), below, IDC_ARROW},
  };
  for (const Case& k : cases) {
    POINT screen{k.x, k.y};
    ClientToScreen(window, &screen);
    // WM_SETCURSOR carries no position, so the real pointer is moved to the spot as well as the
    // simulated one.
    SetCursorPos(screen.x, screen.y);
    Mouse(WM_MOUSEMOVE, k.x, k.y);
    SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    // The system's cursors are shared, so loading one again gives the same handle and the handles
    // can be compared.
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, k.cursor)) << k.name;
  }
}

}  // namespace
