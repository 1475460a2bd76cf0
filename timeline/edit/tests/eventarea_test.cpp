// The event area of the main timeline driven as a user drives it: mouse and
// key messages to the strip window, then the model checked. Every edit is
// one undo step, and undoing it restores the project's stored form byte for
// byte.
#include "kernel/vocabulary/commandids.h"
#include "model/core/envelope.h"
#include "model/core/eventgroups.h"
#include "model/edit/eventedit.h"
#include "model/edit/ripple.h"
#include "model/services/undorecordkinds.h"
#include "timeline/edit/eventareahit.h"
#include "timeline/edit/eventmove.h"
#include "timeline/edit/eventselection.h"
#include "timeline/edit/normaltool.h"
#include "skins/skincolours.h"
#include "timeline/edit/snapping/snapping.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/edit/timelinerouting.h"
#include "timeline/headers/trackgroup.h"
#include "timeline/headers/trackheight.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "ui/skinlook.h"
#include "timeline/view/paint/trackcolours.h"
#include "timeline/view/paint/drawhelpers.h"
#include "timeline/edit/eventareapaint.h"
#include "timeline/view/paint/eventpaintsettings.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/trackviewwindow.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using namespace edit_test;

class EventAreaTest : public MainTimelineTest {
 protected:
  // Row 0 audio: a [1 s, 2 s], b [3 s, 4 s]; row 1 audio: c [1 s, 2 s]; row 2 video: v [5 s, 6 s].
  void SetUp() override {
    MainTimelineTest::SetUp();
    MakeTimeline({QZTRACK_AUDIO, QZTRACK_AUDIO, QZTRACK_VIDEO});
    a = AddEvent(0, 1 * kSecond, kSecond);
    b = AddEvent(0, 3 * kSecond, kSecond);
    c = AddEvent(1, 1 * kSecond, kSecond);
    v = AddEvent(2, 5 * kSecond, kSecond);
    MainTimeline_InvalidateEvents(ctx);
    Pump();
  }

  bool Selected(const QZEVENT* e) const { return (e->flags & kEventSelected) != 0; }
  int Mid(const QZEVENT* e) { return X(e->start + e->length / 2); }

  // What the hit test finds at each point, and the event it records.
  struct HitCase {
    const char* name;
    int x, y;
    uint32_t part;
    const QZEVENT* event;
  };
  template <size_t N>
  void ExpectHits(const HitCase (&cases)[N]) {
    for (const HitCase& k : cases) {
      EXPECT_EQ(TrackView_EventAreaHitTest(ctx, ctx->panes[kPaneEventArea], k.x, k.y), k.part) << k.name;
      EXPECT_EQ(TrackView_GetHitRecord(ctx)->event, k.event) << k.name;
    }
  }

  QZEVENT *a = nullptr, *b = nullptr, *c = nullptr, *v = nullptr;
};

TEST_F(EventAreaTest, HitTestFindsBodiesEdgesRowsAndEmptySpace) {
  const HitCase cases[] = {
      {"body", Mid(a), RowY(0), kPartEventBody, a},
      {"left edge", X(a->start) + 1, RowY(0), kPartEventLeftEdge, a},
      {"right edge", X(a->start + a->length) - 1, RowY(0), kPartEventRightEdge, a},
      {"just right of the end", X(a->start + a->length) + 3, RowY(0), kPartEventRightEdge, a},
      {"empty row", X(25 * kSecond / 10), RowY(0), kPartTrackRow, nullptr},
      {"below the tracks", X(kSecond), RowY(2) + RowY(2) - RowY(1), kPartNoTrack, nullptr},
  };
  ExpectHits(cases);
  a->flags |= QZEVENT_F_LOCKED;
  EXPECT_EQ(TrackView_EventAreaHitTest(ctx, ctx->panes[kPaneEventArea], X(a->start) + 1, RowY(0)), kPartLockedEvent);
  a->flags &= ~QZEVENT_F_LOCKED;
  EXPECT_EQ(TrackView_TrackIndexAtY(ctx, ctx->panes[kPaneEventArea]->rect.top - 1), kTrackAbove);
}

// Rows 0 and 1 as a track group: the header band over row 0 shows no
// events, so a point there is the band even over an event, and a press there
// selects nothing.
TEST_F(EventAreaTest, TheGroupHeaderBandOverTheFirstRowHitsNoEvent) {
  const int pitch = RowY(1) - RowY(0);
  for (int i = 0; i < project->tracks->count; ++i) Track(i)->height = pitch;
  TrackHeight_InstallRows(ctx, true);
  ASSERT_EQ(TrackGroup_MakeRange(project, 0, 1), S_OK);
  TrackRowLayout row{};
  ASSERT_TRUE(TrackView_LayoutTrackRow(ctx, 0, &row));
  ASSERT_GT(row.groupHeader.bottom, row.groupHeader.top);
  const HitCase cases[] = {
      {"band over a body", Mid(a), row.groupHeader.top, kPartGroupHeader, nullptr},
      {"band's last line over an edge", X(a->start) + 1, row.groupHeader.bottom - 1, kPartGroupHeader, nullptr},
      {"band over empty time", X(25 * kSecond / 10), row.groupHeader.top, kPartGroupHeader, nullptr},
      {"just below the band", Mid(a), row.groupHeader.bottom, kPartEventBody, a},
      {"the second member has no band", Mid(c), RowY(1), kPartEventBody, c},
  };
  ExpectHits(cases);
  Click(Mid(a), row.groupHeader.top);
  EXPECT_FALSE(Selected(a));
  TrackHeight_InstallRows(ctx, false);
}

TEST_F(EventAreaTest, ClickSelectsAloneAndMovesTheCursorCtrlClickToggles) {
  Click(Mid(a), RowY(0));
  EXPECT_TRUE(Selected(a));
  EXPECT_FALSE(Selected(b) || Selected(c));
  EXPECT_EQ(TrackView_GetSelectedEventCount(ctx), 1);
  EXPECT_EQ(ctx->cursor, TrackView_XToTime(ctx, Mid(a)));
  const int64_t cursor = ctx->cursor;
  {
    ScopedModifiers ctrl(false, true);
    Click(Mid(c), RowY(1), MK_CONTROL);
    EXPECT_TRUE(Selected(a) && Selected(c));
    Click(Mid(a), RowY(1 - 1), MK_CONTROL);
  }
  EXPECT_FALSE(Selected(a));
  EXPECT_TRUE(Selected(c));
  EXPECT_EQ(ctx->cursor, cursor);  // Ctrl-clicks leave the cursor
  // A click on empty space clears the selection.
  Click(X(25 * kSecond / 10), RowY(1));
  EXPECT_EQ(TrackView_GetSelectedEventCount(ctx), 0);
  EXPECT_EQ(UndoSteps(), 0);
}

TEST_F(EventAreaTest, ShiftClickSelectsTheRangeFromTheAnchor) {
  Click(Mid(a), RowY(0));
  {
    ScopedModifiers shift(true, false);
    Click(Mid(b), RowY(0), MK_SHIFT);
  }
  EXPECT_TRUE(Selected(a) && Selected(b));
  EXPECT_FALSE(Selected(c));
  {
    ScopedModifiers shift(true, false);
    Click(X(18 * kSecond / 10), RowY(1), MK_SHIFT);
  }
  // From the anchor in a's middle on row 0 to 1.8 s on row 1.
  EXPECT_TRUE(Selected(a) && Selected(c));
  EXPECT_FALSE(Selected(b));
}

// With the delayed click on, a click that no second click follows leaves the
// edit cursor a zero-length time selection: once the double-click time has
// gone by, its sides are the selection's edges (left of it the start, at and
// right of it the end, within the edge slop), and a drag from there, over an
// event, makes a time selection from the cursor instead of moving the event.
// Off, or before that time is up, the same drag moves the event.
TEST_F(EventAreaTest, TheDelayedClickMakesTheCursorAZeroLengthSelectionOnceNoSecondClickCanFollow) {
  struct Case {
    const char* name;
    int delayed;
    bool wait;
    bool edges;
  };
  const Case cases[] = {{"on, after the double-click time", 1, true, true},
                        {"on, within the double-click time", 1, false, false},
                        {"off", 0, true, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    g_appPrefs.editing.delayedClick = k.delayed;
    const int64_t start = a->start;
    Click(Mid(a), RowY(0));
    const int64_t cursor = ctx->cursor;
    ASSERT_EQ(ctx->selectionLength, 0);
    EXPECT_EQ(KillTimer(window, kTimerDeferredCursor) != FALSE, k.delayed != 0)
        << "the pointer's look is found again after the double-click time";
    if (k.wait) Sleep(GetDoubleClickTime() + 50);
    const int x = X(cursor);
    const uint32_t left = TrackView_EventAreaHitTest(ctx, ctx->panes[kPaneEventArea], x - 2, RowY(0));
    const uint32_t at = TrackView_EventAreaHitTest(ctx, ctx->panes[kPaneEventArea], x, RowY(0));
    const uint32_t right = TrackView_EventAreaHitTest(ctx, ctx->panes[kPaneEventArea], x + 2, RowY(0));
    const uint32_t away = TrackView_EventAreaHitTest(ctx, ctx->panes[kPaneEventArea], x + 10, RowY(0));
    EXPECT_EQ(left, k.edges ? kPartSelectionStart : kPartEventBody);
    EXPECT_EQ(at, k.edges ? kPartSelectionEnd : kPartEventBody);
    EXPECT_EQ(right, k.edges ? kPartSelectionEnd : kPartEventBody);
    EXPECT_EQ(away, kPartEventBody);
    Drag(x + 2, RowY(0), x + 62, RowY(0));
    if (k.edges) {
      EXPECT_EQ(a->start, start) << "the event stays";
      EXPECT_EQ(std::min(ctx->cursor, ctx->cursor + ctx->selectionLength), cursor) << "the selection starts at the cursor";
      EXPECT_GT(std::llabs(ctx->selectionLength), PixelTime(50));
      EXPECT_EQ(UndoSteps(), 0);
    } else {
      EXPECT_GT(a->start, start) << "the drag moved the event";
      Undo();
    }
    TrackView_SetCursorAndSelection(ctx, 0, 0, 0);
  }
}

TEST_F(EventAreaTest, RubberBandFromAnEventSelectsEverythingItCrosses) {
  Click(Mid(a), RowY(0));
  ScopedModifiers shift(true, false);
  Mouse(WM_LBUTTONDOWN, Mid(a), RowY(0), MK_SHIFT | MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, X(35 * kSecond / 10), RowY(1), MK_SHIFT | MK_LBUTTON);
  EXPECT_FALSE(IsRectEmpty(&timeline->band));
  Mouse(WM_MOUSEMOVE, X(45 * kSecond / 10), RowY(1), MK_SHIFT | MK_LBUTTON);
  Mouse(WM_LBUTTONUP, X(45 * kSecond / 10), RowY(1), MK_SHIFT);
  EXPECT_TRUE(Selected(a) && Selected(b) && Selected(c));
  EXPECT_FALSE(Selected(v));
  EXPECT_TRUE(IsRectEmpty(&timeline->band));
}

struct DragCase {
  const char* name;
  int snapping, allEvents, ripple;
  int pixels;  // pointer travel
  int toRow;
};

TEST_F(EventAreaTest, DragsMoveTheSelectionAsOneUndoStepThatRestoresTheProject) {
  const DragCase cases[] = {
      {"in the row, snapping off", 0, 0, 0, 120, 0},
      {"in the row, left past zero stops at zero", 0, 0, 0, -400, 0},
      {"in the row, ripple followers", 0, 0, 1, 60, 0},
      {"across tracks", 0, 0, 0, 40, 1},
  };
  for (const DragCase& k : cases) {
    SCOPED_TRACE(k.name);
    g_appPrefs.editing.enableSnapping = k.snapping;
    g_appPrefs.editing.snapToAllEvents = k.allEvents;
    g_appPrefs.editing.autoRipple = k.ripple;
    Click(Mid(a), RowY(0));
    const std::string before = Stored();
    const int steps = UndoSteps();
    const int x0 = Mid(a);
    const int x1 = x0 + k.pixels;
    const int64_t delta =
        std::max(TrackView_XToTime(ctx, std::max<int>(x1, ctx->panes[kPaneEventArea]->rect.left)) -
                     TrackView_XToTime(ctx, x0),
                 -a->start);
    const int64_t aStart = a->start, bStart = b->start;
    Drag(x0, RowY(0), x1, RowY(k.toRow));
    EXPECT_EQ(UndoSteps(), steps + 1);
    EXPECT_EQ(a->track, Track(k.toRow));
    EXPECT_EQ(a->start, aStart + delta);
    EXPECT_EQ(b->start, k.ripple ? bStart + delta : bStart);
    EXPECT_EQ(c->start, 1 * kSecond);
    EXPECT_EQ(a->flags & kEventMoving, 0u);
    Undo();
    EXPECT_TRUE(Stored() == before);
    TrackView_SyncSelectedEvents(ctx);
    a = EventOf(0, 0);
    b = EventOf(0, 1);
    c = EventOf(1, 0);
  }
}

TEST_F(EventAreaTest, DraggingAnEdgeNearAnotherEventSnapsOntoIt) {
  g_appPrefs.editing.snapToAllEvents = 1;
  Click(Mid(a), RowY(0));
  const std::string before = Stored();
  // Move a's end to within a few pixels of b's start at 3 s.
  const int x0 = Mid(a);
  const int travel = X(3 * kSecond) - X(2 * kSecond) - 3;
  Drag(x0, RowY(0), x0 + travel, RowY(0));
  EXPECT_EQ(a->start + a->length, 3 * kSecond);
  Undo();
  EXPECT_TRUE(Stored() == before);
  // Shift held turns snapping off for the drag.
  TrackView_SyncSelectedEvents(ctx);
  a = EventOf(0, 0);
  const int x1 = Mid(a);
  Mouse(WM_LBUTTONDOWN, x1, RowY(0), MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, x1 + 8, RowY(0), MK_LBUTTON);
  {
    ScopedModifiers shift(true, false);
    Mouse(WM_MOUSEMOVE, x1 + travel, RowY(0), MK_LBUTTON | MK_SHIFT);
    Mouse(WM_LBUTTONUP, x1 + travel, RowY(0), MK_SHIFT);
  }
  EXPECT_EQ(a->start + a->length, 2 * kSecond + TrackView_XToTime(ctx, x1 + travel) - TrackView_XToTime(ctx, x1));
}

TEST_F(EventAreaTest, DropOnATrackOfAnotherKindOrEscapeMovesNothing) {
  Click(Mid(a), RowY(0));
  const std::string before = Stored();
  const int steps = UndoSteps();
  Drag(Mid(a), RowY(0), Mid(a) + 30, RowY(2));  // the video row
  EXPECT_TRUE(Stored() == before);
  EXPECT_EQ(UndoSteps(), steps);
  a = EventOf(0, 0);
  Mouse(WM_LBUTTONDOWN, Mid(a), RowY(0), MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, Mid(a) + 20, RowY(0), MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, Mid(a) + 60, RowY(0), MK_LBUTTON);
  EXPECT_NE(a->start, 1 * kSecond);
  Key(VK_ESCAPE);
  Mouse(WM_LBUTTONUP, Mid(a), RowY(0));
  EXPECT_TRUE(Stored() == before);
  EXPECT_EQ(UndoSteps(), steps);
  a = EventOf(0, 0);
  a->flags |= QZEVENT_F_LOCKED;
  Drag(X(a->start) + 20, RowY(0), X(a->start) + 80, RowY(0));
  EXPECT_EQ(a->start, 1 * kSecond);
  a->flags &= ~QZEVENT_F_LOCKED;
}

TEST_F(EventAreaTest, KeyboardNudgesInARowAreOneUndoStep) {
  Click(Mid(a), RowY(0));
  const std::string before = Stored();
  const int steps = UndoSteps();
  const int64_t pixel = PixelTime(1);
  // Joining a nudge to the one before undoes that one: events are found afresh.
  auto nudged = [&] {
    TrackView_SyncSelectedEvents(ctx);
    return TrackView_SelectedEventAt(ctx, 0);
  };
  for (int i = 0; i < 3; ++i) Key(VK_NUMPAD6);
  ASSERT_NE(nudged(), nullptr);
  EXPECT_EQ(nudged()->start, 1 * kSecond + 3 * pixel);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_TRUE(Stored() == before);
  // Frames with the keypad's 3; down a row with its 2.
  ctx->frameDuration = 400000.0;
  Key(VK_NUMPAD3);
  EXPECT_EQ(nudged()->start, 1 * kSecond + 400000);
  Key(VK_NUMPAD2);
  EXPECT_EQ(nudged()->track, Track(1));
  // Nudging left stops at 0.
  for (int i = 0; i < 3; ++i) TrackView_NudgeSelectedEvents(ctx, -1, kNudgeEventLength);
  EXPECT_EQ(nudged()->start, 0);
}

// A nudge moves what a drag of the selection moves: with auto ripple the
// events after it on its track follow, and the members of its group (one
// whose members a click does not select) come along; locked events refuse.
TEST_F(EventAreaTest, KeyboardNudgesMoveRippleFollowersAndGroupMembersAsADragDoes) {
  struct Case {
    const char* name;
    int ripple, grouped, locked;
  };
  const Case cases[] = {
      {"alone", 0, 0, 0},
      {"ripple followers", 1, 0, 0},
      {"group members", 0, 1, 0},
      {"locked", 0, 0, 1},
  };
  const int64_t pixel = PixelTime(1);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    g_appPrefs.editing.autoRipple = k.ripple;
    QZEVENTGROUP* group = nullptr;
    if (k.grouped) {
      ASSERT_EQ(Project_CreateEventGroup(project, 1, &group, nullptr), S_OK);
      ASSERT_EQ(EventGroup_AddEvent(project, group, a), S_OK);
      ASSERT_EQ(EventGroup_AddEvent(project, group, c), S_OK);
    }
    if (k.locked) a->flags |= QZEVENT_F_LOCKED;
    Click(Mid(a), RowY(0));
    ASSERT_TRUE(Selected(a));
    ASSERT_EQ(TrackView_GetSelectedEventCount(ctx), 1);
    const std::string before = Stored();
    const int steps = UndoSteps();
    for (int i = 0; i < 2; ++i) Key(VK_NUMPAD6);
    const int64_t moved = k.locked ? 0 : 2 * pixel;
    EXPECT_EQ(a->start, 1 * kSecond + moved);
    EXPECT_EQ(b->start, 3 * kSecond + (k.ripple ? moved : 0));
    EXPECT_EQ(c->start, 1 * kSecond + (k.grouped ? moved : 0));
    EXPECT_EQ(a->flags & kEventMoving, 0u);
    EXPECT_EQ(UndoSteps(), steps + (k.locked ? 0 : 1));
    if (!k.locked) Undo();
    EXPECT_TRUE(Stored() == before);
    TrackView_SyncSelectedEvents(ctx);
    a = EventOf(0, 0);
    b = EventOf(0, 1);
    c = EventOf(1, 0);
    a->flags &= ~QZEVENT_F_LOCKED;
    if (group) Project_DeleteEventGroup(project, Project_FindGroupOfEvent(project, nullptr, a));
  }
}

// Moving an event to another track, by the mouse or by the keypad's 2: with
// Lock Envelopes to Events the volume points under it go to the new track,
// shifted as the event is; with auto ripple the gap it leaves closes on its
// track (on every track in the ripple mode of all tracks), the points after
// the gap moving up with the events. Without the lock a drag in the row
// leaves the points too. One undo step gives everything back.
TEST_F(EventAreaTest, MovesToAnotherTrackCarryTheirEnvelopePointsAndCloseTheGapInTheRippleModes) {
  struct Case {
    const char* name;
    bool keypad;
    int toRow, pixels;
    int ripple, mode, lock;
    int64_t bStart, vStart;
    std::vector<int64_t> sourcePoints, targetPoints;  // after the first point; target empty: no envelope
  };
  const int64_t ms = kSecond / 1000;
  const std::vector<int64_t> untouched = {1250 * ms, 1750 * ms, 5 * kSecond};
  const std::vector<int64_t> carried = {1250 * ms, 1750 * ms};
  const Case cases[] = {
      {"drag, no ripple, points locked", false, 1, 0, 0, QZCMD_RIPPLE_AFFECTED, 1, 3 * kSecond, 5 * kSecond,
       {5 * kSecond}, carried},
      {"drag, no ripple, points not locked", false, 1, 0, 0, QZCMD_RIPPLE_AFFECTED, 0, 3 * kSecond, 5 * kSecond,
       untouched, {}},
      {"drag, ripple of the affected tracks", false, 1, 0, 1, QZCMD_RIPPLE_AFFECTED, 1, 1 * kSecond, 5 * kSecond,
       {3 * kSecond}, carried},
      {"drag, ripple of all tracks", false, 1, 0, 1, QZCMD_RIPPLE_ALL, 1, 1 * kSecond, 3 * kSecond, {3 * kSecond},
       carried},
      {"keypad 2, ripple of the affected tracks", true, 1, 0, 1, QZCMD_RIPPLE_AFFECTED, 1, 1 * kSecond, 5 * kSecond,
       {3 * kSecond}, carried},
      {"drag in the row, points not locked", false, 0, 40, 0, QZCMD_RIPPLE_AFFECTED, 0, 3 * kSecond, 5 * kSecond,
       untouched, {}},
  };
  auto pointsAfterFirst = [](QZTRACK* track) {
    std::vector<int64_t> times;
    const Envelope* e = EnvelopeList_Find(&track->envelopes, kEnvVolume);
    for (int32_t i = 1; e && i < Envelope_PointCount(e); ++i) times.push_back(Envelope_Points(e)[i].time);
    return times;
  };
  tQZENVELOPE_PT points[4]{};
  const int64_t times[4] = {0, 1250 * ms, 1750 * ms, 5 * kSecond};
  for (int i = 0; i < 4; ++i) points[i] = tQZENVELOPE_PT{times[i], 0.5f + 0.25f * static_cast<float>(i), kCurveLinear};
  ASSERT_EQ(EnvelopeList_Add(&Track(0)->envelopes, 0, kEnvelopeEndless, 0, 2, 1, kEnvVolume, 4, points), S_OK);
  g_appPrefs.editing.enableSnapping = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    g_appPrefs.editing.autoRipple = k.ripple;
    g_appPrefs.autoPostEditRippleCommand = k.mode;
    g_appPrefs.editing.lockEnvelopesToEvents = k.lock;
    Click(Mid(a), RowY(0));
    const std::string before = Stored();
    const int steps = UndoSteps();
    const int64_t delta = TrackView_XToTime(ctx, Mid(a) + k.pixels) - TrackView_XToTime(ctx, Mid(a));
    if (k.keypad) Key(VK_NUMPAD2);
    else Drag(Mid(a), RowY(0), Mid(a) + k.pixels, RowY(k.toRow));
    EXPECT_EQ(UndoSteps(), steps + 1);
    EXPECT_EQ(a->track, Track(k.toRow));
    EXPECT_EQ(a->start, 1 * kSecond + delta);
    EXPECT_EQ(b->start, k.bStart);
    EXPECT_EQ(c->start, 1 * kSecond);
    EXPECT_EQ(v->start, k.vStart);
    EXPECT_EQ(pointsAfterFirst(Track(0)), k.sourcePoints);
    EXPECT_EQ(pointsAfterFirst(Track(1)), k.targetPoints);
    EXPECT_EQ(a->flags & kEventMoving, 0u);
    Undo();
    EXPECT_TRUE(Stored() == before);
    TrackView_SyncSelectedEvents(ctx);
    a = EventOf(0, 0);
    b = EventOf(0, 1);
    c = EventOf(1, 0);
    v = EventOf(2, 0);
  }
}

// The keypad's 2 and 8 move the selection among the tracks of its kind: past
// the video row below the last audio track the event goes to a new audio
// track; above the first it stays and no step is made. While envelopes are
// locked to events the nudges in a row are one undo step.
TEST_F(EventAreaTest, RowNudgesSkipTracksOfAnotherKindAddATrackBelowTheLastAndMergeIntoOneStep) {
  struct Case {
    const char* name;
    int lock;
    std::vector<UINT> keys;
    int row;    // a's row after the keys
    int added;  // tracks added
    int steps;  // undo steps made
  };
  const Case cases[] = {
      {"down twice, envelopes locked", 1, {VK_NUMPAD2, VK_NUMPAD2}, 3, 1, 1},
      {"down twice, envelopes not locked", 0, {VK_NUMPAD2, VK_NUMPAD2}, 3, 1, 2},
      {"down and up again, envelopes locked", 1, {VK_NUMPAD2, VK_NUMPAD8}, 0, 0, 0},
      {"up from the first track", 1, {VK_NUMPAD8}, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    g_appPrefs.editing.lockEnvelopesToEvents = k.lock;
    Click(Mid(a), RowY(0));
    const std::string before = Stored();
    const int steps = UndoSteps();
    for (UINT key : k.keys) Key(key);
    TrackView_SyncSelectedEvents(ctx);
    QZEVENT* moved = TrackView_SelectedEventAt(ctx, 0);
    ASSERT_NE(moved, nullptr);
    ASSERT_EQ(project->tracks->count, 3 + k.added);
    EXPECT_EQ(moved->track, Track(k.row));
    EXPECT_EQ(moved->track->type, QZTRACK_AUDIO);
    EXPECT_EQ(moved->start, 1 * kSecond);
    EXPECT_EQ(UndoSteps(), steps + k.steps);
    for (int i = 0; i < k.steps; ++i) Undo();
    EXPECT_TRUE(Stored() == before);
    TrackView_SyncSelectedEvents(ctx);
    a = EventOf(0, 0);
    b = EventOf(0, 1);
    c = EventOf(1, 0);
    v = EventOf(2, 0);
  }
}

// A row nudge joins the step of the one before only while that step is the
// newest: after an undo of the nudge and another edit (the step count and the
// event's start the same again) the next nudge is a step of its own, and the
// other edit stays.
TEST_F(EventAreaTest, ARowNudgeAfterAnUndoAndAnotherEditKeepsThatEdit) {
  g_appPrefs.editing.lockEnvelopesToEvents = 1;
  Click(Mid(a), RowY(0));
  const int steps = UndoSteps();
  Key(VK_NUMPAD2);
  ASSERT_EQ(a->track, Track(1));
  Undo();
  TrackView_SyncSelectedEvents(ctx);
  a = EventOf(0, 0);
  ASSERT_EQ(a->track, Track(0));
  // Another edit, of an event not selected.
  ASSERT_EQ(UndoBegin(project, kUndoOpMoveEvent, nullptr), S_OK);
  ASSERT_EQ(UndoRecordTrack(project, Track(2), kUndoKindEventList, 0), S_OK);
  ASSERT_EQ(Event_Move(project, v, 7 * kSecond, nullptr, FALSE), S_OK);
  UndoMarkModified(project);
  ASSERT_EQ(UndoEnd(project, FALSE), S_OK);
  ASSERT_EQ(UndoSteps(), steps + 1);
  Key(VK_NUMPAD2);
  TrackView_SyncSelectedEvents(ctx);
  QZEVENT* moved = TrackView_SelectedEventAt(ctx, 0);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->track, Track(1)) << "one row down from where the undo left it";
  EXPECT_EQ(EventOf(2, 0)->start, 7 * kSecond) << "the other edit undone by the nudge";
  EXPECT_EQ(UndoSteps(), steps + 2);
}

// The keypad's 2 and 8 while an event is dragged carry the pointer to the
// same height in the next or previous row (up from the first it stays), and
// the drag follows it: the release drops the event on the row reached.
TEST_F(EventAreaTest, RowNudgesDuringADragCarryThePointerToTheNextRow) {
  Click(Mid(a), RowY(0));
  const int x = Mid(a);
  const int below = 3;  // a little below the middle of the row
  Mouse(WM_MOUSEMOVE, x, RowY(0) + below);
  Mouse(WM_LBUTTONDOWN, x, RowY(0) + below, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, x + 12, RowY(0) + below, MK_LBUTTON);
  ASSERT_EQ(ctx->dragMode, static_cast<int>(kModeMove));
  const struct {
    UINT key;
    int row;
  } steps[] = {{VK_NUMPAD2, 1}, {VK_NUMPAD8, 0}, {VK_NUMPAD8, 0}, {VK_NUMPAD2, 1}};
  for (const auto& step : steps) {
    Key(step.key);
    // Rows of unequal heights keep the height within them in proportion: a pixel either way.
    EXPECT_NEAR(ctx->lastDragY, RowY(step.row) + below, 1) << "after the key the pointer should be on row " << step.row;
    EXPECT_EQ(TrackView_TrackIndexNearY(ctx, ctx->lastDragY), step.row);
  }
  Mouse(WM_LBUTTONUP, ctx->lastDragX, ctx->lastDragY);
  EXPECT_EQ(a->track, Track(1));
  EXPECT_EQ(a->flags & kEventMoving, 0u);
}

// With auto ripple a drag in the row takes along the events that start at or
// after the dragged one on its track, and in the ripple mode of all tracks
// those of every track. A follower's group members come along, and then the
// events after the dragged one on their tracks.
TEST_F(EventAreaTest, ADragInTheRowTakesTheFollowersOfEveryTrackInTheRippleModeOfAllTracks) {
  struct Case {
    const char* name;
    int mode;
    bool grouped;    // b grouped with c on the second track
    bool secondRow;  // c and d on the second track follow
    bool videoRow;   // v follows
  };
  const Case cases[] = {
      {"affected tracks", QZCMD_RIPPLE_AFFECTED, false, false, false},
      {"all tracks", QZCMD_RIPPLE_ALL, false, true, true},
      {"affected tracks, a follower grouped with an event of the second track", QZCMD_RIPPLE_AFFECTED, true, true,
       false},
  };
  QZEVENT* d = AddEvent(1, 6 * kSecond, kSecond);
  g_appPrefs.editing.enableSnapping = 0;
  g_appPrefs.editing.autoRipple = 1;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    g_appPrefs.autoPostEditRippleCommand = k.mode;
    QZEVENTGROUP* group = nullptr;
    if (k.grouped) {
      ASSERT_EQ(Project_CreateEventGroup(project, 1, &group, nullptr), S_OK);
      ASSERT_EQ(EventGroup_AddEvent(project, group, b), S_OK);
      ASSERT_EQ(EventGroup_AddEvent(project, group, c), S_OK);
    }
    Click(Mid(a), RowY(0));
    ASSERT_EQ(TrackView_GetSelectedEventCount(ctx), 1);
    const std::string before = Stored();
    const int64_t delta = TrackView_XToTime(ctx, Mid(a) + 40) - TrackView_XToTime(ctx, Mid(a));
    Drag(Mid(a), RowY(0), Mid(a) + 40, RowY(0));
    EXPECT_EQ(a->start, 1 * kSecond + delta);
    EXPECT_EQ(b->start, 3 * kSecond + delta);
    EXPECT_EQ(c->start, 1 * kSecond + (k.secondRow ? delta : 0));  // starts with the dragged one
    EXPECT_EQ(d->start, 6 * kSecond + (k.secondRow ? delta : 0));
    EXPECT_EQ(v->start, 5 * kSecond + (k.videoRow ? delta : 0));
    Undo();
    EXPECT_TRUE(Stored() == before);
    TrackView_SyncSelectedEvents(ctx);
    a = EventOf(0, 0);
    b = EventOf(0, 1);
    c = EventOf(1, 0);
    d = EventOf(1, 1);
    v = EventOf(2, 0);
    if (group) Project_DeleteEventGroup(project, Project_FindGroupOfEvent(project, nullptr, b));
  }
}

// The ghost of a move to another track dragged to the right edge of a view
// that ends with the timeline makes the timeline longer, up to the ghost's
// end: the event dropped there lies inside the timeline.
TEST_F(EventAreaTest, AGhostPastTheEndOfTheTimelineLengthensIt) {
  g_appPrefs.editing.enableSnapping = 0;
  TrackView_SetTimelineLength(ctx, ctx->visibleStart + ctx->visibleDuration);
  const int64_t length = TrackView_GetTimelineLengthOf(ctx);
  Click(Mid(a), RowY(0));
  const TrackViewPane& area = *ctx->panes[kPaneEventArea];
  const int edge = area.rect.left + area.width - 1;
  Mouse(WM_MOUSEMOVE, Mid(a), RowY(0));
  Mouse(WM_LBUTTONDOWN, Mid(a), RowY(0), MK_LBUTTON);
  for (int x = Mid(a), y = RowY(0); x < edge; x = std::min(x + 40, edge), y = RowY(1))
    Mouse(WM_MOUSEMOVE, x, y, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, edge, RowY(1), MK_LBUTTON);
  const int64_t ghostEnd = TrackView_XToTime(ctx, edge) - TrackView_XToTime(ctx, Mid(a)) + a->start + a->length;
  EXPECT_GT(ghostEnd, length);
  EXPECT_GE(TrackView_GetTimelineLengthOf(ctx), ghostEnd - PixelTime(1));
  Mouse(WM_LBUTTONUP, edge, RowY(1));
  EXPECT_EQ(a->track, Track(1));
  EXPECT_LE(a->start + a->length, TrackView_GetTimelineLengthOf(ctx));
}

TEST_F(EventAreaTest, CommandsSelectAllAndSwitchTools) {
  SendMessageW(window, WM_COMMAND, kCmdSelectAll, 0);
  EXPECT_EQ(TrackView_GetSelectedEventCount(ctx), 4);
  SendMessageW(window, WM_COMMAND, static_cast<WPARAM>(kCmdToolNormal) + kToolSelection, 0);
  EXPECT_EQ(TrackView_GetEditTool(ctx), kToolSelection);
  EXPECT_EQ(ctx->panes[kPaneEventArea]->handlers, MainTimeline_ToolTable(kToolSelection));
  SendMessageW(window, WM_COMMAND, kCmdToolNormal, 0);
  EXPECT_EQ(TrackView_GetEditTool(ctx), kToolNormal);
}

// The switches of the selected events: a mixed selection is switched on (the
// lock unlocks all when any is locked), each is one undo step that restores
// the project, and with nothing selected nothing happens.
TEST_F(EventAreaTest, EventSwitchCommandsFlipTheSelectionAsOneUndoStep) {
  struct Case {
    const char* name;
    UINT id;
    uint32_t flag;
    bool aHasIt;    // a carries the flag before, b does not
    bool expected;  // both afterwards
  };
  const Case cases[] = {
      {"mute, mixed: on", CMD_EDIT_EVENT_MUTE, QZEVENT_F_MUTE, true, true},
      {"loop, mixed: on", CMD_EDIT_EVENT_LOOP, QZEVENT_F_LOOP, true, true},
      {"lock, mixed: off", CMD_EDIT_EVENT_LOCK, QZEVENT_F_LOCKED, true, false},
      {"lock, none: on", CMD_EDIT_EVENT_LOCK, QZEVENT_F_LOCKED, false, true},
      {"lock position, mixed: on", CMD_EDIT_EVENT_LOCK_POSITION, QZEVENT_F_POSITION_LOCK, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    a = EventOf(0, 0);
    b = EventOf(0, 1);
    a->flags = k.aHasIt ? a->flags | k.flag : a->flags & ~k.flag;
    b->flags &= ~k.flag;
    Click(Mid(a), RowY(0));
    {
      ScopedModifiers ctrl(false, true);
      Click(Mid(b), RowY(0), MK_CONTROL);
    }
    ASSERT_EQ(TrackView_GetSelectedEventCount(ctx), 2);
    const std::string before = Stored();
    const int steps = UndoSteps();
    const uint32_t cHad = c->flags & k.flag;
    SendMessageW(window, WM_COMMAND, k.id, 0);
    EXPECT_EQ(UndoSteps(), steps + 1);
    EXPECT_EQ((a->flags & k.flag) != 0, k.expected);
    EXPECT_EQ((b->flags & k.flag) != 0, k.expected);
    EXPECT_EQ(c->flags & k.flag, cHad);  // not selected
    Undo();
    EXPECT_TRUE(Stored() == before);
    TrackView_SyncSelectedEvents(ctx);
    a = EventOf(0, 0);
    a->flags &= ~k.flag;
  }
  TrackView_ClearSelection(ctx);
  const int steps = UndoSteps();
  SendMessageW(window, WM_COMMAND, CMD_EDIT_EVENT_MUTE, 0);
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_TRUE(MainTimeline_RunsCommand(CMD_EDIT_EVENT_MUTE));
  EXPECT_TRUE(MainTimeline_RunsCommand(CMD_TRACK_VERTICAL_METERS));   // the headers' meters
  EXPECT_FALSE(MainTimeline_RunsCommand(CMD_EDIT_TRIM));  // the menu's Trim is not claimed yet
  EXPECT_TRUE(MainTimeline_RunsCommand(CMD_OPTIONS_RULER_FORMAT_CD_TIME));  // the ruler's time formats
}

TEST_F(EventAreaTest, ThePaneShowsRowsEventsTheSelectionAndTheSnapLine) {
  Click(Mid(a), RowY(0));
  // Hold a drag so that the snap line to b's start shows.
  g_appPrefs.editing.snapToAllEvents = 1;
  const int x0 = Mid(a);
  const int x1 = x0 + X(3 * kSecond) - X(2 * kSecond) - 2;
  Mouse(WM_LBUTTONDOWN, x0, RowY(0), MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, x0 + 20, RowY(0), MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, x1, RowY(0), MK_LBUTTON);
  ASSERT_EQ(TrackView_SnapKind(ctx), kSnapEventStart);
  // The event snap colour as the Display page sets it in the colour set.
  int eventSnap = -1;
  for (int i = 0; i < kEnvelopeColourCount; ++i)
    if (lstrcmpW(SkinColors_EnvelopeKey(i), L"SnapEvent") == 0) eventSnap = i;
  ASSERT_GE(eventSnap, 0);
  const COLORREF savedSnap = SkinColors_ActiveSet().envelope.colours[eventSnap];
  const COLORREF picked = RGB(1, 200, 3);
  SkinColors_ActiveSet().envelope.colours[eventSnap] = picked;
  SkinColors_SelectState(Skin_IsSchemeOn(), kColourStateToLive);  // the page's OK makes the set live
  timeline->snap.kind = 0;  // the next drag step draws the line anew
  Mouse(WM_MOUSEMOVE, x1 + 1, RowY(0), MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, x1, RowY(0), MK_LBUTTON);
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
  const std::vector<uint32_t> pixels = Capture(window, L"-eventarea");
  SkinColors_ActiveSet().envelope.colours[eventSnap] = savedSnap;
  SkinColors_SelectState(Skin_IsSchemeOn(), kColourStateToLive);
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * kStripWidth + x] & 0xffffff; };
  auto rgb = [](COLORREF c) {
    return static_cast<uint32_t>(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c));
  };
  // The event-area painter's colours: event bodies, the selection tint, empty
  // rows and the area below the last row.
  const EventPaintSettings& paint = g_eventPaintSettings;
  TrackRowLayout rows[3]{};
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(TrackView_LayoutTrackRow(ctx, i, &rows[i]));
  const struct {
    const char* what;
    int x, y;
    COLORREF colour;
  } points[] = {
      {"video event body", Mid(v), rows[2].row.top + 4, paint.eventBodyColor},
      // Drawn with data inversion: the track's colour at 0.6 of its saturation.
      {"selected event body", Mid(a), rows[0].row.top + 4,
       EventArea_ScaleSaturation(TrackColor_Get(a->track->colorIndex), 0.6)},
      {"empty row", X(45 * kSecond / 10), RowY(1), paint.emptyTrackColor},
      {"below the rows", X(45 * kSecond / 10), rows[2].row.bottom + 8, paint.emptyAreaColor},
  };
  for (const auto& p : points) {
    ASSERT_LT(p.y, kStripHeight) << p.what;
    EXPECT_EQ(at(p.x, p.y), rgb(p.colour)) << p.what << " at (" << p.x << ", " << p.y << ")";
  }
  // The snap line stands at b's start over b's row.
  const TrackRowLayout& row = rows[0];
  EXPECT_EQ(timeline->snap.time, 3 * kSecond);
  EXPECT_EQ(timeline->snap.top, row.row.top);
  EXPECT_EQ(timeline->snap.bottom, row.row.bottom);
  EXPECT_EQ(at(X(3 * kSecond), row.row.bottom - 1), rgb(picked));
  Mouse(WM_LBUTTONUP, x1, RowY(0));
  EXPECT_EQ(a->start + a->length, 3 * kSecond);
}

}  // namespace
