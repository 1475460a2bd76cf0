// Shuttle, jog and scrub keys on a real main timeline: the key commands sent
// to the strip window, then the rate controls, the transport rate and the
// cursor checked; and the event snap-offset marker dragged with the mouse.
#include <gtest/gtest.h>

#include <vector>

#include "model/core/projectlength.h"
#include "model/services/transport.h"
#include "model/tests/servicefakes.h"
#include "timeline/edit/eventareahit.h"
#include "timeline/edit/eventkeys.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/rulers/shuttle.h"
#include "timeline/edit/snapping/snapoffset.h"
#include "timeline/headers/tracklist.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/trackviewwindow.h"

namespace {

using edit_test::kSecond;

// Keeps each rate in call order, repeats included, so a test can compare the whole sequence. A key
// press that sends the same rate again at the top of the ladder still adds an entry.
struct RecordingRate : ITimelineRate {
  std::vector<double> rates;
  HRESULT SetRate(double rate) override {
    rates.push_back(rate);
    return S_OK;
  }
};

// Installs a fake transport and a recording rate sink ahead of a timeline with a rate of 0 and
// active rate controls. Both are handed over by address and live in the fixture, so TearDown
// uninstalls them before the members go away.
class ShuttleKeysTest : public edit_test::MainTimelineTest {
 protected:
  void SetUp() override {
    MainTimelineTest::SetUp();
    ModelServices_SetTransport(&transport_);
    Shuttle_InstallRate(&rate_);
    MakeTimeline({2, 2}, 10 * kSecond);
    state_ = TrackList_GetState(ctx);
    ASSERT_NE(state_, nullptr);
    state_->flags &= ~kListRateInactive;
    state_->rate = 0;
    // The hold and the scrub key are not kept per context, so they are cleared before and after
    // each test. A key left over would turn ladder presses into quarter steps.
    TrackView_ShuttleClearHold();
    TrackView_SetScrubKey(0);
  }
  void TearDown() override {
    Shuttle_InstallRate(nullptr);
    ModelServices_SetTransport(nullptr);
    TrackView_SetScrubKey(0);
    TrackView_ShuttleClearHold();
    MainTimelineTest::TearDown();
  }
  // SendMessageW returns after the window has handled the command, so the rate or cursor can be
  // checked on the next line.
  void Command(UINT id) { SendMessageW(window, WM_COMMAND, id, 0); }

  FakeTransport transport_;
  RecordingRate rate_;
  TrackListState* state_ = nullptr;

 private:
};

// Each press moves one rung up in its direction. Against a running rate the first press falls to
// speed 1 the other way: 1, 1.5, then left gives -1 and not 1 or -1.5.
TEST_F(ShuttleKeysTest, ScrubKeysClimbTheLadderAndReverseAtNormalSpeed) {
  struct Row {
    const char* what;
    int speedRow;
    std::vector<UINT> keys;
    std::vector<double> rates;
  };
  const Row rows[] = {
      {"forward climbs to 20 and stays", 2,
       {kCmdScrubRight, kCmdScrubRight, kCmdScrubRight, kCmdScrubRight, kCmdScrubRight, kCmdScrubRight,
        kCmdScrubRight},
       {1, 1.5, 2, 4, 10, 20, 20}},
      {"the slowest row stops at 2", 0, {kCmdScrubLeft, kCmdScrubLeft, kCmdScrubLeft, kCmdScrubLeft},
       {-1, -1.5, -2, -2}},
      {"against the running direction reverses at 1", 2, {kCmdScrubRight, kCmdScrubRight, kCmdScrubLeft},
       {1, 1.5, -1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    g_appPrefs.editing.shuttleSpeedRow = row.speedRow;
    // Each row starts from standstill; a rate left by the row before would change the first rung.
    state_->rate = 0;
    rate_.rates.clear();
    for (UINT key : row.keys) Command(key);
    EXPECT_EQ(rate_.rates, row.rates);
    EXPECT_DOUBLE_EQ(state_->rate, row.rates.back());
  }
}

// With the scrub key held, presses change the rate by a quarter and pass over zero, so the strip
// never stops midway: 0.5, 0.25, -0.25, -0.5.
TEST_F(ShuttleKeysTest, HeldScrubKeyStepsByQuartersOverZero) {
  g_appPrefs.editing.shuttleSpeedRow = 2;
  TrackView_SetScrubKey(VK_F9);
  BYTE keys[256];
  GetKeyboardState(keys);
  const BYTE saved = keys[VK_F9];
  // The high bit of a key state means the key is down. SetKeyboardState changes the table of the
  // calling thread, so the old byte is put back before the check.
  keys[VK_F9] = 0x80;
  SetKeyboardState(keys);
  state_->rate = 0.5;
  Command(kCmdScrubLeft);
  Command(kCmdScrubLeft);
  Command(kCmdScrubLeft);
  keys[VK_F9] = saved;
  SetKeyboardState(keys);
  EXPECT_EQ(rate_.rates, (std::vector<double>{0.25, -0.25, -0.5}));
}

// Step keys pick a fixed fraction of the speed row, jog keys nudge the running rate by quarters. A
// jog from 1.1 lands on 1.25, not on 1.35, and one at the maximum of 4 stays there.
TEST_F(ShuttleKeysTest, StepAndJogKeysSetRatesOnlyWhileTheControlsAreActive) {
  struct Row {
    const char* what;
    bool playing;
    bool inactive;
    double before;
    UINT key;
    double after;
  };
  const Row rows[] = {
      {"step 3 of the middle row", false, false, 0, kCmdStepForwardFirst + 3, 1.5},
      {"step 5 reversed", false, false, 0, kCmdStepReverseFirst + 5, -3.0},
      {"step 8 gives the row's maximum", false, false, 0, kCmdStepForwardFirst + 8, 4.0},
      {"jog rounds to the nearest quarter", true, false, 1.1, kCmdJogForward, 1.25},
      {"jog back", true, false, 1.0, kCmdJogReverse, 0.75},
      {"jog stops at the row's maximum", true, false, 4.0, kCmdJogForward, 4.0},
      {"inactive controls ignore steps", false, true, 0.5, kCmdStepForwardFirst + 3, 0.5},
      {"inactive controls ignore jogs", true, true, 0.5, kCmdJogForward, 0.5},
  };
  g_appPrefs.editing.shuttleSpeedRow = 1;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Jog rows need a running transport, because a jog while stopped moves the cursor and sends no
    // rate.
    transport_.playing = row.playing;
    // The flag is written both ways for each row, so an inactive row does not affect the next one.
    state_->flags = row.inactive ? (state_->flags | kListRateInactive) : (state_->flags & ~kListRateInactive);
    state_->rate = row.before;
    Command(row.key);
    EXPECT_DOUBLE_EQ(state_->rate, row.after);
  }
}

TEST_F(ShuttleKeysTest, JogWhileStoppedMovesTheCursorAndCdJumpsFindTheNextItem) {
  TrackView_SetCursorAndSelection(ctx, 2 * kSecond, 0, 0);
  Command(kCmdJogForward);
  EXPECT_GT(ctx->cursor, 2 * kSecond);
  Command(kCmdJogReverse);
  EXPECT_EQ(ctx->cursor, 2 * kSecond);
  EXPECT_TRUE(rate_.rates.empty());

  // The event gives the project an end at 12 s, which is where a jump goes when no item is left.
  AddEvent(0, 0, 12 * kSecond);
  Project_UpdateLength(project, TRUE, FALSE);
  for (double at : {1.0, 4.0}) {
    _qzmarker* m = nullptr;
    ASSERT_EQ(Marker_Create(&m, static_cast<int64_t>(at * kSecond), kSecond, QZMARKER_F_REGION, nullptr, nullptr), S_OK);
    ASSERT_EQ(QzList_InsertList(project->cdTracks, project->cdTracks->count, &m, 1), S_OK);
  }
  // From 2 s the jump passes over the item at 1 s and takes the one at 4 s. The next jump goes
  // from 4 s to 12 s, so the end of that item at 5 s is not a stop.
  TrackView_CursorToCDMarker(ctx, 1, false, true);
  EXPECT_EQ(ctx->cursor, 4 * kSecond);
  TrackView_CursorToCDMarker(ctx, 1, false, true);
  EXPECT_EQ(ctx->cursor, 12 * kSecond) << "past the last item: the project's end";
  // Going back with extend moves the cursor from 12 s to 4 s and leaves 8 s selected, so the far
  // end of the selection is still 12 s.
  TrackView_CursorToCDMarker(ctx, -1, true, true);
  EXPECT_EQ(ctx->cursor, 4 * kSecond);
  EXPECT_EQ(ctx->cursor + ctx->selectionLength, 12 * kSecond) << "extend keeps the anchor";
}

TEST_F(ShuttleKeysTest, ScrubPauseRemembersItsKeyAndJogsTrimTheFocusedEdge) {
  // The scrub-pause command remembers its key ("K"): held, scrub keys step by quarters.
  Command(kCmdScrubPause);
  g_appPrefs.editing.shuttleSpeedRow = 2;
  BYTE keys[256];
  GetKeyboardState(keys);
  const BYTE saved = keys['K'];
  // The virtual key code of a letter is its capital character, so 'K' indexes the table directly.
  keys['K'] = 0x80;
  SetKeyboardState(keys);
  state_->rate = 0.5;
  Command(kCmdScrubLeft);
  Command(kCmdScrubLeft);
  keys['K'] = saved;
  SetKeyboardState(keys);
  EXPECT_EQ(rate_.rates, (std::vector<double>{0.25, -0.25}));

  // Stopped, with an event edge holding the key focus, a jog trims it as one undo step.
  QZEVENT* event = AddEvent(0, 2 * kSecond, 4 * kSecond);
  TrackView_SetCursorAndSelection(ctx, 3 * kSecond, 0, 0);
  ASSERT_EQ(TrackView_SelectEdgeForKeys(ctx, 1), 1);
  QZEVENT* focused = nullptr;
  // A positive result stands for the right edge. The checks below handle either edge, since the
  // test does not fix which one takes the focus.
  const int edge = TrackView_GetFocusEvent(ctx, &focused);
  ASSERT_EQ(focused, event);
  // The stored form taken here is compared again after Undo, which shows that the whole trim goes
  // back in one step.
  const std::string before = Stored();
  const int steps = UndoSteps();
  const int64_t start = event->start, end = event->start + event->length;
  Command(kCmdJogForward);
  if (edge > 0) {
    EXPECT_GT(event->start + event->length, end);
    EXPECT_EQ(event->start, start);
  } else {
    EXPECT_GT(event->start, start);
  }
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_EQ(Stored(), before);
}

class SnapOffsetTest : public ShuttleKeysTest {
 protected:
  void SetUp() override {
    ShuttleKeysTest::SetUp();
    // With snapping off a dragged marker follows the mouse, so the result can be checked to within
    // one pixel of time.
    g_appPrefs.editing.enableSnapping = 0;
    MainTimeline_ApplyGridSettings(ctx);
    event_ = AddEvent(0, 2 * kSecond, 4 * kSecond);
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
  }
  // Finds a point on the marker from the present offset: one pixel right of its time and two above
  // the bottom of its rectangle. Call it again after changing the offset.
  POINT Marker() {
    RECT r;
    EXPECT_TRUE(EventSnapOffset_EventRect(ctx, event_, &r));
    return {X(event_->start + event_->snapOffset) + 1, r.bottom - 2};
  }
  QZEVENT* event_ = nullptr;
};

TEST_F(SnapOffsetTest, DraggingTheMarkerSetsTheOffsetWithinTheEventAsOneUndoStep) {
  // At offset 0 the marker lies on the event's edge, which keeps its trims.
  POINT m = Marker();
  // The low word of a hit result is the part, so the rest is masked off before comparing.
  EXPECT_EQ(TrackView_HitTestPoint(ctx, m.x, m.y) & 0xffff, kPartEventLeftEdge);
  event_->snapOffset = kSecond;
  m = Marker();
  EXPECT_EQ(TrackView_HitTestPoint(ctx, m.x, m.y) & 0xffff, kPartSnapOffset);
  struct Row {
    const char* what;
    double to;
    int64_t offset;
  };
  // The event runs from 2 s to 6 s and offsets count from its start. A drop at 4 s gives 2 s, one
  // at 0.5 s is held at 0 and one at 9 s at the length of 4 s.
  const Row rows[] = {
      {"inside", 4.0, 2 * kSecond}, {"left of the start", 0.5, 0}, {"right of the end", 9.0, 4 * kSecond}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Starting from 1 s keeps the marker off the left edge, where the press would begin a trim.
    // Writing the field directly adds no undo step, so Undo must return to this value.
    event_->snapOffset = kSecond;
    const int steps = UndoSteps();
    const POINT from = Marker();
    Drag(from.x, from.y, X(static_cast<int64_t>(row.to * kSecond)) + 1, from.y);
    EXPECT_NEAR(static_cast<double>(event_->snapOffset), static_cast<double>(row.offset),
                static_cast<double>(PixelTime(1)));
    EXPECT_EQ(UndoSteps(), steps + 1);
    EXPECT_EQ(GetCapture(), nullptr);
    Undo();
    EXPECT_EQ(event_->snapOffset, kSecond);
  }
}

TEST_F(SnapOffsetTest, AClickMovesTheCursorToTheMarkerAndEscapeRestoresTheOffset) {
  event_->snapOffset = kSecond;
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
  const POINT m = Marker();
  Click(m.x, m.y);
  // The event starts at 2 s and the offset is 1 s, so the marker stands at 3 s.
  EXPECT_EQ(ctx->cursor, 3 * kSecond);
  EXPECT_EQ(event_->snapOffset, kSecond);

  const int steps = UndoSteps();
  Mouse(WM_MOUSEMOVE, m.x, m.y);
  Mouse(WM_LBUTTONDOWN, m.x, m.y, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, m.x + 40, m.y, MK_LBUTTON);
  EXPECT_NE(event_->snapOffset, kSecond);
  // WM_CANCELMODE ends the drag while the button is still down: the offset goes back, no undo step
  // is added and the capture is released.
  SendMessageW(window, WM_CANCELMODE, 0, 0);
  Pump();
  EXPECT_EQ(event_->snapOffset, kSecond);
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(EventSnapOffset_DraggedEvent(), nullptr);
}

// The marker takes a press only where it is drawn: while "Show Snap Marks"
// is on and the event is as high as "Min Track Height for Envelopes".
TEST_F(SnapOffsetTest, NoMarkerTakesAPressWhereNoneIsDrawn) {
  event_->snapOffset = kSecond;
  RECT r;
  ASSERT_TRUE(EventSnapOffset_EventRect(ctx, event_, &r));
  const EventPaintSettings saved = g_appPrefs.eventPaint;
  // The height limit is inclusive: a minimum equal to the event's height still takes the press,
  // one pixel more does not.
  const struct {
    const char* what;
    int32_t shown, minimumHeight;
    bool takes;
  } rows[] = {
      {"shown, the event high enough", 1, r.bottom - r.top, true},
      {"\"Show Snap Marks\" off", 0, 0, false},
      {"the event lower than the minimum height", 1, r.bottom - r.top + 1, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    g_appPrefs.eventPaint.showSnapMarks = row.shown;
    g_appPrefs.eventPaint.minHeightForEnvelopes = row.minimumHeight;
    const POINT m = Marker();
    EXPECT_EQ((TrackView_HitTestPoint(ctx, m.x, m.y) & 0xffff) == kPartSnapOffset, row.takes);
    // The item number goes in through the left field, and a nonzero result says that the item has
    // a rectangle.
    RECT item{kSnapOffsetItemBase, 0, 0, 0};
    EXPECT_EQ(EventSnapOffset_ItemRect(ctx, &item) != 0, row.takes);
  }
  g_appPrefs.eventPaint = saved;
}

TEST_F(SnapOffsetTest, TheTipNamesTheOffset) {
  wchar_t text[kSnapOffsetTextChars + 1];
  const int n = TrackView_FormatSnapOffset(ctx, text, kSnapOffsetTextChars + 1, kSecond);
  EXPECT_GT(n, 0);
  // A reverse search limited to position 0 finds the text only when the tip starts with it.
  EXPECT_EQ(std::wstring(text).rfind(L"Snap offset: ", 0), 0u) << text;
}

}  // namespace
