// The strip window driven by real mouse, wheel, key and timer messages; the
// checks read the cursor, selection and loop region the strip keeps and the
// time selection the model sees.
#include <gtest/gtest.h>

#include "framework/appprefs.h"
#include "timeline/view/tests/stripfixture.h"
#include "timeline/view/trackviewplayback.h"
#include "timeline/view/layout/trackviewservices.h"

#include <commctrl.h>

#include "kernel/ui/qzmenumanager.h"

using namespace strip_test;

namespace {

// The hit checks go through real mouse moves, so they test the code the window stores in hitCode.
// That code holds the part in its low 16 bits, TrackView_HitPane takes the pane out of it, and
// zero means the pointer is on no pane.
TEST_F(StripTest, LayoutCutsHalfOpenPanesAndIgnoresEmptySizes) {
  EXPECT_EQ(ctx->panes[kPaneRuler]->rect.top, 0);
  EXPECT_EQ(ctx->panes[kPaneRuler]->rect.bottom, kRulerHeight);
  EXPECT_EQ(AreaTop(), kRulerHeight);
  EXPECT_EQ(ctx->panes[kPaneEventArea]->rect.bottom, kClientHeight - kBarHeight);
  EXPECT_EQ(ctx->width, kClientWidth - kMainTimelineRightMargin);
  // Hidden panes stay empty; 7 and 13 never get a rectangle.
  EXPECT_EQ(ctx->panes[7]->height, 0);
  EXPECT_EQ(ctx->panes[13]->height, 0);

  struct Case {
    int x, y;
    int pane;
    uint32_t part;
  };
  // The points sit on both sides of the edges. x = kClientWidth - 1 still hits the event area,
  // although ctx->width is smaller by the right margin, and x = kClientWidth hits nothing.
  const Case cases[] = {{5, 0, kPaneRuler, 7},
                        {5, kRulerHeight - 1, kPaneRuler, 7},
                        {5, kRulerHeight, kPaneEventArea, 1},  // the bottom edge belongs to the next pane
                        {kClientWidth - 1, 100, kPaneEventArea, 1},
                        {5, kClientHeight - kBarHeight, kPaneHorizontalBar, 0},
                        {kClientWidth, 100, -1, 0}};
  for (const Case& c : cases) {
    Mouse(WM_MOUSEMOVE, c.x, c.y);
    if (c.pane < 0) {
      EXPECT_EQ(ctx->hitCode, 0u) << c.x << "," << c.y;
    } else {
      EXPECT_EQ(TrackView_HitPane(ctx->hitCode), c.pane) << c.x << "," << c.y;
      EXPECT_EQ(ctx->hitCode & 0xffff, c.part) << c.x << "," << c.y;
    }
  }
  // A copy, because a new layout would overwrite the rectangle in place. Both messages carry sizes
  // that must not cut new panes: 10 by 10 while minimised, and 0 by 0.
  const RECT before = ctx->panes[kPaneEventArea]->rect;
  SendMessageW(window, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(10, 10));
  SendMessageW(window, WM_SIZE, SIZE_RESTORED, 0);
  EXPECT_TRUE(EqualRect(&before, &ctx->panes[kPaneEventArea]->rect));
}

// The selection is stored as a cursor and a signed length that leads from the cursor back to the
// anchor. The cursor stays at the end the mouse moves, so a drag from 2 s to 6 s leaves cursor 6 s
// and length -4 s, which SelStart and SelLength turn into 2 s and 4 s.
TEST_F(StripTest, DragSelectsTimeAndTheModelSeesIt) {
  BecomeMainTimeline();
  const int y = 100;
  const int64_t from = TrackView_XToTime(ctx, 100);
  const int64_t to = TrackView_XToTime(ctx, 300);
  Mouse(WM_LBUTTONDOWN, 100, y, MK_LBUTTON);
  EXPECT_EQ(ctx->cursor, from);
  EXPECT_EQ(GetCapture(), window);
  Mouse(WM_MOUSEMOVE, 200, y, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, 300, y, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 300, y);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(ctx->cursor, to);
  EXPECT_EQ(ctx->selectionLength, from - to);
  EXPECT_EQ(SelStart(), from);
  EXPECT_EQ(SelLength(), to - from);
  // The loop region follows a non-empty selection.
  EXPECT_EQ(ctx->loopStart, from);
  EXPECT_EQ(ctx->loopLength, to - from);
  int64_t modelStart = -1, modelLength = -1;
  Timeline_GetTimeSelection(&modelStart, &modelLength);
  EXPECT_EQ(modelStart, to);
  EXPECT_EQ(modelLength, from - to);
  EXPECT_TRUE(project->changeWord & 0x20000000 || (RefreshFlags[0] & 0x20000000));

  // A right-to-left drag gives the same normalised selection.
  Mouse(WM_LBUTTONDOWN, 300, y, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, 100, y, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 100, y);
  EXPECT_EQ(SelStart(), from);
  EXPECT_EQ(SelLength(), to - from);
  EXPECT_EQ(ctx->cursor, from);
}

TEST_F(StripTest, EscapeCancelsADragAndRestoresTheLoop) {
  TrackView_SetLoopRegion(ctx, kSecond, kSecond);
  Mouse(WM_LBUTTONDOWN, 100, 100, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, 400, 100, MK_LBUTTON);
  // Proves that the drag had already replaced the loop; otherwise the checks after Escape could
  // not tell a restore from a loop never touched.
  EXPECT_NE(ctx->loopStart, kSecond);
  // Escape arrives with the button still down and no release follows, so the key alone has to give
  // up the capture, empty the selection and put the loop back.
  Key(VK_ESCAPE);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(ctx->selectionLength, 0);
  EXPECT_EQ(ctx->loopStart, kSecond);
  EXPECT_EQ(ctx->loopLength, kSecond);
}

TEST_F(StripTest, DraggingPastTheRightEdgeScrollsUntilTheTimelineEnds) {
  const int64_t length = TrackView_GetTimelineLengthOf(ctx);
  Mouse(WM_LBUTTONDOWN, 100, 100, MK_LBUTTON);
  // The press puts the cursor under the pointer, so this is the time the selection is anchored at.
  // The anchor has to survive as a time, since its pixel scrolls out of the view below.
  const int64_t anchor = ctx->cursor;
  Mouse(WM_MOUSEMOVE, AreaRight() + 40, 100, MK_LBUTTON);
  ASSERT_TRUE(TrackView_IsAutoScrolling(ctx));
  Tick(kTimerAutoScroll, 0);  // no time passed: nothing moves
  EXPECT_EQ(ctx->visibleStart, 0);
  int64_t previous = 0;
  for (int i = 0; i < 3; ++i) {
    // The second argument is the time passed since the last tick, and the scroll step depends on
    // it: 0 moved nothing above, 100 has to move the view.
    Tick(kTimerAutoScroll, 100);
    EXPECT_GT(ctx->visibleStart, previous) << "tick " << i;
    previous = ctx->visibleStart;
    // The selection end follows the scrolled view (clamped to the timeline).
    EXPECT_EQ(ctx->cursor, std::min(length, TrackView_XToTime(ctx, AreaRight() + 40)));
  }
  // Further out scrolls faster.
  Mouse(WM_MOUSEMOVE, AreaRight() + 200, 100, MK_LBUTTON);
  const int64_t before = ctx->visibleStart;
  Tick(kTimerAutoScroll, 100);
  // previous holds the way scrolled by three ticks at 40 pixels out, so a third of it is one
  // average tick. If those three covered 300 units, a single tick at 200 pixels out has to cover
  // more than 100.
  EXPECT_GT(ctx->visibleStart - before, previous / 3);
  // The count bounds the loop, so a scroll that never ends fails the next check instead of hanging
  // the test run.
  for (int i = 0; i < 10000 && TrackView_IsAutoScrolling(ctx); ++i) Tick(kTimerAutoScroll, 100);
  EXPECT_FALSE(TrackView_IsAutoScrolling(ctx));
  EXPECT_EQ(ctx->visibleStart + ctx->visibleDuration, length);
  Mouse(WM_LBUTTONUP, AreaRight() + 200, 100);
  EXPECT_EQ(ctx->cursor, length);
  EXPECT_EQ(SelStart(), anchor);
  EXPECT_EQ(SelLength(), length - anchor);
}

TEST_F(StripTest, DraggingPastTheLeftEdgeStopsAtZero) {
  TrackView_SetVisibleRange(ctx, 5 * kSecond, ctx->visibleDuration, kRangeKeepFollowing);
  Mouse(WM_LBUTTONDOWN, 300, 100, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, AreaLeft() - 30, 100, MK_LBUTTON);
  for (int i = 0; i < 10000 && TrackView_IsAutoScrolling(ctx); ++i) Tick(kTimerAutoScroll, 50);
  EXPECT_FALSE(TrackView_IsAutoScrolling(ctx));
  EXPECT_EQ(ctx->visibleStart, 0);
  Mouse(WM_LBUTTONUP, AreaLeft() - 30, 100);
  EXPECT_EQ(SelStart(), 0);
  // Back inside, the scrolling stops at once.
  Mouse(WM_LBUTTONDOWN, 300, 100, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, AreaRight() + 10, 100, MK_LBUTTON);
  EXPECT_TRUE(TrackView_IsAutoScrolling(ctx));
  Mouse(WM_MOUSEMOVE, 300, 100, MK_LBUTTON);
  EXPECT_FALSE(TrackView_IsAutoScrolling(ctx));
  Mouse(WM_LBUTTONUP, 300, 100);
}

TEST_F(StripTest, WheelZoomsAroundTheCursorAndScrollsWithShift) {
  // The zoom has to centre on the edit cursor at 20 s, wherever the pointer is; the pointer merely
  // rests at x = 300 over the event area.
  TrackView_MoveCursor(ctx, 20 * kSecond, 0);
  Mouse(WM_MOUSEMOVE, 300, 100);
  const int level = ctx->panes[kPaneHorizontalBar]->data.horizontal.zoomLevel;
  struct Case {
    int delta;
    int levelChange;
  };
  // One notch is 120. Negative deltas, toward the user, raise the level and widen the view;
  // positive ones lower it. A message with several notches counts them all, so 360 goes three
  // levels down.
  const Case cases[] = {{-120, 1}, {-240, 2}, {120, -1}, {360, -3}};
  for (const Case& c : cases) {
    TrackView_SetVisibleRange(ctx, 15 * kSecond, TrackView_ZoomDuration(ctx, level), kRangeKeepFollowing);
    Wheel(c.delta);
    const int64_t want = std::max<int64_t>(TrackView_ZoomDuration(ctx, level + c.levelChange), ctx->width);
    // The narrowest view is 11 time units a pixel, so a deep zoom ends at that floor and not at
    // the level's own duration.
    EXPECT_EQ(ctx->visibleDuration, std::max<int64_t>(want, ctx->width * 11)) << c.delta;
    EXPECT_EQ(ctx->visibleStart, 20 * kSecond - ctx->visibleDuration / 2) << c.delta;
  }
  // A fine wheel step (below 120) keeps the level and centres on the cursor.
  TrackView_SetVisibleRange(ctx, 0, TrackView_ZoomDuration(ctx, level), kRangeKeepFollowing);
  Wheel(-60);
  EXPECT_EQ(ctx->visibleStart, 20 * kSecond - ctx->visibleDuration / 2);

  // Shift scrolls a tenth of the view per notch, later toward the user.
  const int64_t start = ctx->visibleStart;
  // Subtracting nine tenths rounds the step up where a plain division by ten rounds it down: for a
  // duration of 101 this gives 101 - 90 = 11, not 10. The exact comparisons below need the same
  // rounding as the strip.
  const int64_t tenth = ctx->visibleDuration - ctx->visibleDuration * 9 / 10;
  {
    ScopedModifiers shift(true, false);
    Wheel(-240, MK_SHIFT);
    EXPECT_EQ(ctx->visibleStart, start + 2 * tenth);
    Wheel(120, MK_SHIFT);
    EXPECT_EQ(ctx->visibleStart, start + tenth);
    Wheel(-60, MK_SHIFT);  // fine step: nothing
    EXPECT_EQ(ctx->visibleStart, start + tenth);
  }
  EXPECT_EQ(ctx->cursor, 20 * kSecond);
}

TEST_F(StripTest, CursorKeysMoveTheCursorAndExtendWithShift) {
  TrackView_SetVisibleRange(ctx, 2 * kSecond, 10 * kSecond, kRangeKeepFollowing);
  TrackView_MoveCursor(ctx, 5 * kSecond, 0);
  const int64_t pixel = ctx->visibleDuration / ctx->width;
  Key(VK_RIGHT);
  EXPECT_EQ(ctx->cursor, 5 * kSecond + pixel);
  Key(VK_LEFT);
  Key(VK_LEFT);
  EXPECT_EQ(ctx->cursor, 5 * kSecond - pixel);
  {
    // The guard takes Shift first and Ctrl second and holds them until the block ends. The
    // cursor's place before the first Shift step, 5 s less one pixel, becomes the anchor; three
    // steps to the right end at 5 s plus two pixels.
    ScopedModifiers shift(true, false);
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    Key(VK_RIGHT);
  }
  EXPECT_EQ(ctx->cursor, 5 * kSecond + 2 * pixel);
  EXPECT_EQ(SelStart(), 5 * kSecond - pixel);
  EXPECT_EQ(SelLength(), 3 * pixel);

  // Home and End go to the selection's ends first, then the view's.
  Key(VK_HOME);
  EXPECT_EQ(ctx->cursor, 5 * kSecond - pixel);
  EXPECT_EQ(SelLength(), 3 * pixel);
  // Moving the cursor drops the selection, so End and Home now go by the view. It runs from 2 s to
  // 12 s and is half-open, so its last time is 12 s less one unit.
  TrackView_MoveCursor(ctx, 5 * kSecond, 0);
  Key(VK_END);
  EXPECT_EQ(ctx->cursor, 12 * kSecond - 1);
  Key(VK_HOME);
  EXPECT_EQ(ctx->cursor, 2 * kSecond);
  {
    // With Ctrl the keys go to the ends of the project instead of the view; Shift added to that
    // selects the way between, here the whole project.
    ScopedModifiers ctrl(false, true);
    Key(VK_END);
  }
  EXPECT_EQ(ctx->cursor, project->length);
  {
    ScopedModifiers shiftCtrl(true, true);
    Key(VK_HOME);
  }
  EXPECT_EQ(ctx->cursor, 0);
  EXPECT_EQ(SelLength(), project->length);
  // A cursor moved off screen pulls the view along.
  TrackView_MoveCursor(ctx, 40 * kSecond, 0);
  Key(VK_RIGHT);
  EXPECT_LE(ctx->visibleStart, ctx->cursor);
  EXPECT_GE(ctx->visibleStart + ctx->visibleDuration, ctx->cursor);
}

TEST_F(StripTest, ZoomKeys) {
  TrackView_SetVisibleRange(ctx, 0, 50 * kSecond, kRangeKeepFollowing);
  TrackView_MoveCursor(ctx, 30 * kSecond, 0);
  // Ctrl+Up goes through two fixed scales, 58049 and then 11 time units a pixel, and Ctrl+Down
  // goes from there straight to the whole timeline. The cast makes the product 64 bits wide.
  const int64_t wide = int64_t(ctx->width) * 58049;
  {
    ScopedModifiers ctrl(false, true);
    Key(VK_UP);
    EXPECT_EQ(ctx->visibleDuration, wide);
    Key(VK_UP);
    EXPECT_EQ(ctx->visibleDuration, int64_t(ctx->width) * 11);
    Key(VK_DOWN);
    EXPECT_EQ(ctx->visibleDuration, TrackView_GetTimelineLengthOf(ctx));
  }
  const int level = ctx->panes[kPaneHorizontalBar]->data.horizontal.zoomLevel;
  Key(VK_UP);
  EXPECT_EQ(ctx->panes[kPaneHorizontalBar]->data.horizontal.zoomLevel, level - 1);
  EXPECT_LE(ctx->visibleStart, 30 * kSecond);
  EXPECT_GE(ctx->visibleStart + ctx->visibleDuration, 30 * kSecond);
}

TEST_F(StripTest, TransportAndClipboardKeys) {
  // Starting playback takes two calls, a stop that finds nothing playing and the play itself,
  // while stopping takes one. The two Return keys thus give calls 0 to 2, and Space gives 3 and 4.
  Key(VK_RETURN);
  Key(VK_RETURN);
  Post(WM_KEYDOWN, VK_RETURN, 0x40000001);  // auto-repeat: ignored
  Key(VK_SPACE);
  ASSERT_GE(recorder.calls.size(), 5u);
  EXPECT_EQ(recorder.calls[0], "stop idle");
  EXPECT_EQ(recorder.calls[1], "play");
  EXPECT_EQ(recorder.calls[2], "stop");
  EXPECT_EQ(recorder.calls[3], "stop idle");
  EXPECT_EQ(recorder.calls[4], "play");
  EXPECT_EQ(recorder.calls.size(), 5u);

  struct Case {
    UINT key;
    bool shift, ctrl;
    UINT message;
    WPARAM wparam;
  };
  // Shift turns Ctrl+V into the inserting paste and Delete into a cut. Ctrl+Shift+Z and Ctrl+Y
  // send the same message, WM_UNDO with wParam 1, where plain Ctrl+Z sends 0.
  const Case cases[] = {{'C', false, true, WM_COPY, 0},        {'X', false, true, WM_CUT, 0},
                        {'V', false, true, WM_PASTE, 0},       {'V', true, true, kMsgPasteInsert, 0},
                        {'Z', false, true, WM_UNDO, 0},        {'Z', true, true, WM_UNDO, 1},
                        {'Y', false, true, WM_UNDO, 1},        {VK_DELETE, false, false, WM_CLEAR, 0},
                        {VK_DELETE, true, false, WM_CUT, 0},   {VK_INSERT, true, false, WM_PASTE, 0},
                        {'A', true, true, kMsgSelectAll, 1}};
  for (const Case& c : cases) {
    recorder.editMessages.clear();
    recorder.editWParams.clear();
    ScopedModifiers modifiers(c.shift, c.ctrl);
    Key(c.key);
    ASSERT_EQ(recorder.editMessages.size(), 1u) << c.key;
    EXPECT_EQ(recorder.editMessages[0], c.message) << c.key;
    EXPECT_EQ(recorder.editWParams[0], c.wparam) << c.key;
  }
}

TEST_F(StripTest, BackspaceWalksTheSelectionHistory) {
  Key(VK_BACK);  // empty history: nothing
  EXPECT_EQ(ctx->selectionLength, 0);
  TrackView_SetSelection(ctx, 1 * kSecond, kSecond);
  TrackView_SetSelection(ctx, 3 * kSecond, kSecond);
  TrackView_SetSelection(ctx, 5 * kSecond, kSecond);
  // The newest entry is the current selection, so the first Backspace leads to the one before it:
  // from 5 s to 3 s, then to 1 s.
  Key(VK_BACK);
  EXPECT_EQ(SelStart(), 3 * kSecond);
  Key(VK_BACK);
  EXPECT_EQ(SelStart(), 1 * kSecond);
  // The ring never holds one selection twice.
  for (int i = 0; i < ctx->historyCount; ++i)
    for (int j = i + 1; j < ctx->historyCount; ++j)
      EXPECT_FALSE(ctx->history[i].cursor == ctx->history[j].cursor && ctx->history[i].length == ctx->history[j].length);
}

TEST_F(StripTest, SettingTheSameSelectionStillTellsTheHost) {
  TrackView_SetSelection(ctx, kSecond, kSecond);
  const int before = recorder.cursorSets;
  const int loops = recorder.loopChanges;
  TrackView_SetSelection(ctx, kSecond, kSecond);
  // The host hears of the cursor again although nothing changed, but an unchanged loop brings no
  // second report.
  EXPECT_EQ(recorder.cursorSets, before + 1);
  EXPECT_EQ(recorder.loopChanges, loops);
  // Past the end and before zero the selection is cut at the timeline.
  TrackView_SetSelection(ctx, -kSecond, 3 * kSecond);
  EXPECT_EQ(SelStart(), 0);
  EXPECT_EQ(SelLength(), 2 * kSecond);
  TrackView_SetSelection(ctx, 59 * kSecond, 5 * kSecond);
  // 59 s to 64 s is cut at the end of the 60 s timeline, which leaves one second.
  EXPECT_EQ(SelStart(), 59 * kSecond);
  EXPECT_EQ(SelLength(), kSecond);
}

TEST_F(StripTest, LoopFollowsSelectionSettings) {
  struct Case {
    int setting;
    int64_t length;
    int64_t wantLoopLength;
  };
  // Setting 0 leaves the loop alone, 1 lets it follow a selection that is not empty, and 2 lets it
  // follow an empty one too, which empties the loop.
  const Case cases[] = {{0, kSecond, 7}, {1, kSecond, kSecond}, {1, 0, 7}, {2, 0, 0}, {2, kSecond, kSecond}};
  for (const Case& c : cases) {
    g_appPrefs.editing.loopRegionLink = c.setting;
    // 7 is a length none of the selections has, so finding it afterwards means the loop was not
    // touched.
    TrackView_SetLoopRegion(ctx, 0, 7);
    // Adding the setting to the start makes every call differ from the one before in cursor or
    // length, so none repeats the current selection.
    TrackView_SetCursorAndSelection(ctx, 4 * kSecond + c.setting, c.length, 0);
    EXPECT_EQ(ctx->loopLength, c.wantLoopLength) << c.setting << " " << c.length;
  }
  g_appPrefs.editing.loopRegionLink = AppPrefs{}.editing.loopRegionLink;
}

TEST_F(StripTest, ScrubPreviewPlaysTheLastStretchInTheDirectionOfTheMove) {
  TrackView_SetCursorAndSelection(ctx, 5 * kSecond, 0, kSelectScrub);
  // Of the calls a scrubbed move makes, the second tells the direction: the move to 5 s plays
  // forward, the one back to 4 s plays backward.
  TrackView_SetCursorAndSelection(ctx, 4 * kSecond, 0, kSelectScrub);
  ASSERT_GE(recorder.calls.size(), 4u);
  EXPECT_EQ(recorder.calls[1], "play range");
  EXPECT_EQ(recorder.calls[3], "play range back");
  recorder.calls.clear();
  Tick(kTimerScrubEnd);
  ASSERT_EQ(recorder.calls.size(), 1u);
}

TEST_F(StripTest, EditToolsCycleAndTheTransientToolGoesBackToZoom) {
  const TrackViewPaneHandlers* tables[5] = {&kSelectTable, nullptr, &kSelectTable, &kSelectTable, &kSelectTable};
  for (int i = 0; i < 5; ++i) ctx->panes[kPaneEventArea]->data.eventArea.toolTables[i] = tables[i];
  TrackView_SetEditTool(ctx, 4);
  EXPECT_EQ(TrackView_GetEditTool(ctx), 4);
  // 0 steps backward and 1 steps forward: from tool 4 that gives 3, or 0 by wrapping round the
  // five slots.
  TrackView_CycleEditTool(ctx, 0);
  EXPECT_EQ(TrackView_GetEditTool(ctx), 3);
  TrackView_SetEditTool(ctx, 4);
  TrackView_CycleEditTool(ctx, 1);
  EXPECT_EQ(TrackView_GetEditTool(ctx), 0);
  TrackView_CycleEditTool(ctx, 1);  // tool 1 has no table: nothing changes
  EXPECT_EQ(TrackView_GetEditTool(ctx), 0);
  TrackView_SetEditTool(ctx, 9);
  EXPECT_EQ(TrackView_GetEditTool(ctx), 0);
}

TEST_F(StripTest, GrowingTheTimelineAnimatesOnTimerTicksUntilAZoom) {
  TrackView_SetVisibleRange(ctx, 0, TrackView_GetTimelineLengthOf(ctx), kRangeKeepFollowing);
  const int64_t oldLength = TrackView_GetTimelineLengthOf(ctx);
  TrackView_SetTimelineLength(ctx, 4 * oldLength);
  EXPECT_EQ(ctx->visibleDuration, oldLength);
  int ticks = 0;
  int64_t previous = ctx->visibleDuration;
  while (ctx->visibleDuration < 4 * oldLength && ticks < 100) {
    Tick(kTimerLengthAnimation);
    EXPECT_GT(ctx->visibleDuration, previous);
    previous = ctx->visibleDuration;
    ++ticks;
  }
  EXPECT_EQ(ctx->visibleDuration, 4 * oldLength);
  // At least two ticks show that the view does not jump, and at most six that the widening stays
  // short.
  EXPECT_GE(ticks, 2);
  EXPECT_LE(ticks, 6);

  // A zoom while the view widens ends the widening: the ticks still queued
  // keep the zoomed view. A scroll lets it go on.
  TrackView_SetTimelineLength(ctx, 8 * oldLength);
  Tick(kTimerLengthAnimation);
  const int64_t widened = ctx->visibleDuration;
  ASSERT_GT(widened, 4 * oldLength);
  TrackView_ScrollBy(ctx, kSecond, 0);
  Tick(kTimerLengthAnimation);
  EXPECT_GT(ctx->visibleDuration, widened) << "a scroll ended the widening";
  TrackView_MoveCursor(ctx, 0, 0);
  Mouse(WM_MOUSEMOVE, 300, 100);
  Wheel(2 * 120);  // away from the user: in
  const int64_t zoomed = ctx->visibleDuration;
  const int64_t start = ctx->visibleStart;
  ASSERT_LT(zoomed, widened);
  // The first widening was allowed six ticks at most, so six more would show one that is still
  // running.
  for (int i = 0; i < 6; ++i) Tick(kTimerLengthAnimation);
  EXPECT_EQ(ctx->visibleDuration, zoomed) << "the widening undid the zoom";
  EXPECT_EQ(ctx->visibleStart, start);
}

TEST_F(StripTest, PagedFollowingJumpsWhenThePlayLineLeavesThePage) {
  TrackView_SetVisibleRange(ctx, 0, 10 * kSecond, kRangeKeepFollowing);
  TrackView_OnPlaybackStarted(ctx, 0);
  ASSERT_TRUE(TrackView_IsPlaying(ctx));
  TrackView_SetPlayPosition(ctx, 5 * kSecond);
  EXPECT_EQ(ctx->visibleStart, 0);
  // Two pixels before the right edge counts as leaving the page. The view then jumps so that the
  // play line stands kMainTimelineRightMargin pixels from the left edge, which keeps a little of
  // the old page in sight.
  const int64_t t = TrackView_XToTime(ctx, AreaRight() - 2);
  TrackView_SetPlayPosition(ctx, t);
  EXPECT_GT(ctx->visibleStart, 0);
  EXPECT_EQ(TrackView_TimeToX(ctx, t) - AreaLeft(), kMainTimelineRightMargin);
  // Home jumps playback to the new cursor and keeps following; a cursor set
  // without asking to follow suspends it.
  recorder.calls.clear();
  Key(VK_HOME);
  EXPECT_FALSE(ctx->state & kStateFollowSuspended);
  TrackView_MoveCursor(ctx, 3 * kSecond, 0);
  EXPECT_TRUE(ctx->state & kStateFollowSuspended);
  ASSERT_EQ(recorder.calls.size(), 2u);
  EXPECT_EQ(recorder.calls[0], "play from");
  EXPECT_EQ(recorder.calls[1], "play from");
  TrackView_OnPlaybackStopped(ctx);
  EXPECT_FALSE(TrackView_IsPlaying(ctx));
}

// The handler below is a plain function that cannot reach the test's local variables, so it leaves
// the point here. -1, -1 means no menu was asked for.
POINT g_menuPoint = {-1, -1};

TEST_F(StripTest, ContextMenuFromTheKeyboardStaysInsideTheEventArea) {
  struct Seen {
    static LRESULT OnMessage(TrackViewContext* c, TrackViewPane* p, UINT message, WPARAM w, LPARAM l) {
      if (message == WM_CONTEXTMENU) {
        POINT pt = {GET_X_LPARAM(l), GET_Y_LPARAM(l)};
        ScreenToClient(c->window, &pt);
        g_menuPoint = pt;
        return 0;
      }
      return SelectOnMessage(c, p, message, w, l);
    }
  };
  // Static because the pane keeps a pointer to the table, and the fixture's teardown runs after
  // this function has returned.
  static const TrackViewPaneHandlers table = {nullptr, AreaLayout, SelectHitTest, Seen::OnMessage, NoPaint,
                                              nullptr, nullptr, nullptr, nullptr};
  ctx->panes[kPaneEventArea]->handlers = &table;
  // The cursor at 0 lies left of a view that begins at 30 s, so the menu cannot open at it and
  // goes to 16 pixels inside the area's corner.
  TrackView_MoveCursor(ctx, 0, 0);
  TrackView_SetVisibleRange(ctx, 30 * kSecond, 10 * kSecond, kRangeKeepFollowing);
  Key(VK_APPS);
  EXPECT_EQ(g_menuPoint.x, AreaLeft() + 16);
  EXPECT_EQ(g_menuPoint.y, AreaTop() + 16);
}

}  // namespace

namespace {

TEST_F(StripTest, MiddleButtonPansTowardThePointer) {
  // Everything visible: a middle click does nothing.
  TrackView_SetVisibleRange(ctx, 0, TrackView_GetTimelineLengthOf(ctx), kRangeKeepFollowing);
  Mouse(WM_MOUSEMOVE, 300, 100);
  Mouse(WM_MBUTTONDOWN, 300, 100, MK_MBUTTON);
  EXPECT_FALSE(ctx->state & kStateMiddleScrolling);

  TrackView_SetVisibleRange(ctx, 20 * kSecond, 10 * kSecond, kRangeKeepFollowing);
  Mouse(WM_MBUTTONDOWN, 300, 100, MK_MBUTTON);
  Mouse(WM_MBUTTONUP, 300, 100);  // released in the origin: stays armed
  ASSERT_TRUE(ctx->state & kStateMiddleScrolling);
  Mouse(WM_MOUSEMOVE, 305, 100);  // still inside the origin area
  EXPECT_FALSE(TrackView_IsAutoScrolling(ctx));
  // The pointer's side of the origin at x = 300 sets the direction: 400 scrolls to later times,
  // 100 to earlier ones.
  Mouse(WM_MOUSEMOVE, 400, 100);
  ASSERT_TRUE(TrackView_IsAutoScrolling(ctx));
  EXPECT_EQ(ctx->dragMode, kDragModeMiddleScroll);
  Tick(kTimerAutoScroll, 100);
  EXPECT_GT(ctx->visibleStart, 20 * kSecond);
  const int64_t right = ctx->visibleStart;
  Mouse(WM_MOUSEMOVE, 100, 100);
  Tick(kTimerAutoScroll, 100);
  EXPECT_LT(ctx->visibleStart, right);
  // Any key but Shift ends the panning.
  Key(VK_SHIFT);
  EXPECT_TRUE(ctx->state & kStateMiddleScrolling);
  Key('Q');
  EXPECT_FALSE(ctx->state & kStateMiddleScrolling);
  EXPECT_FALSE(TrackView_IsAutoScrolling(ctx));
  EXPECT_EQ(ctx->dragMode, 0);
  EXPECT_EQ(GetCapture(), nullptr);
}

// The strip's popups get their item images from the program's menu manager:
// the popup's opening marks the items with an image, the manager measures
// and draws them and the
// closing takes the marks away.
class ImageCommands final : public CQzMenuManager {
 public:
  int MenuMan_GetImageIndex(UINT command) override { return command == kWithImage ? 0 : -1; }
  static constexpr UINT kWithImage = 40001, kWithout = 40002;
};
// ManagerMessage gets no context argument, so it finds the manager here. The pointer is set only
// while the test has the services installed.
ImageCommands* g_manager = nullptr;
BOOL ManagerMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITMENUPOPUP:
      g_manager->AddButtons(reinterpret_cast<HMENU>(wparam), FALSE);
      return FALSE;
    case WM_UNINITMENUPOPUP:
      g_manager->FreeButtons(reinterpret_cast<HMENU>(wparam), FALSE);
      return FALSE;
    case WM_MEASUREITEM:
      return g_manager->OnMeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lparam));
    // Whatever is left is taken for WM_DRAWITEM, so the strip must pass on no message but these
    // four; another one's lParam would be read as a draw structure.
    default:
      return g_manager->OnDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
  }
}

TEST_F(StripTest, PopupItemsTakeTheirImagesFromTheMenuManager) {
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32, 1, 0);
  ASSERT_NE(images, nullptr);
  HBITMAP picture = CreateBitmap(16, 16, 1, 32, nullptr);
  ImageList_Add(images, picture, nullptr);
  ImageCommands manager;
  ASSERT_EQ(manager.MenuMan_Init(window, images), S_OK);
  g_manager = &manager;
  const TrackViewWindowServices services = {ManagerMessage, nullptr};
  TrackView_InstallWindowServices(&services);
  HMENU popup = CreatePopupMenu();
  AppendMenuW(popup, MF_STRING, ImageCommands::kWithImage, L"Cut");
  AppendMenuW(popup, MF_STRING, ImageCommands::kWithout, L"Properties");

  SendMessageW(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
  EXPECT_TRUE(manager.IsMarked(popup, ImageCommands::kWithImage));
  EXPECT_FALSE(manager.IsMarked(popup, ImageCommands::kWithout));
  MEASUREITEMSTRUCT measure{ODT_MENU, 0, ImageCommands::kWithImage, 0, 0, 0};
  EXPECT_TRUE(SendMessageW(window, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure)));
  EXPECT_GE(measure.itemWidth, 16u);
  SendMessageW(window, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
  EXPECT_FALSE(manager.IsMarked(popup, ImageCommands::kWithImage));

  // The services go first, so that no later message reaches the manager, and the manager is shut
  // down before the image list it was given is destroyed.
  TrackView_InstallWindowServices(nullptr);
  g_manager = nullptr;
  DestroyMenu(popup);
  manager.MenuMan_DeInit();
  ImageList_Destroy(images);
  DeleteObject(picture);
}

}  // namespace
