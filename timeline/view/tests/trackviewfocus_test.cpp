// Creation and destruction order of the panes, focus among the panes, the
// caret, stepping while playing, delayed keys and the host timer, all through
// real messages to a strip window.
#include <gtest/gtest.h>

#include "model/video/videocontext.h"
#include "timeline/view/tests/stripfixture.h"
#include "timeline/view/layout/trackviewcaret.h"
#include "timeline/view/trackviewinput.h"
#include "timeline/view/trackviewplayback.h"

using namespace strip_test;

namespace {

std::vector<int> g_initCalls;  // pane * 10 + phase
// The pane whose start is to fail; -1 lets all of them succeed.
int g_failingPane = -1;

// Finds the pane's index from its place in the context's array of records. The call is noted
// before the result is chosen, so a failing pane is itself the last entry.
int RecordingInit(TrackViewContext* ctx, TrackViewPane* pane, int phase) {
  const int index = static_cast<int>(pane - ctx->paneRecords);
  g_initCalls.push_back(index * 10 + phase);
  return index == g_failingPane ? 0 : 1;
}

// Creates one strip per round with recording handlers: once with every pane succeeding, once with
// a pane in the middle of the order failing, and once with the last one failing. Pane 0 is that
// last one, since panes 1 to 16 start before it.
TEST(StripLifetime, PanesStartAndStopInOrderAndAFailingPaneFailsTheStrip) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  ASSERT_NE(TrackView_RegisterClass(instance), 0);
  HWND parent = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, instance, nullptr);
  // A copy of the default table with only Init replaced, so the panes otherwise behave as usual.
  TrackViewPaneHandlers table = *TrackView_DefaultPaneHandlers();
  table.Init = RecordingInit;
  for (int failing : {-1, 5, 0}) {
    g_initCalls.clear();
    g_failingPane = failing;
    TrackViewContext ctx;
    TrackView_InitContext(&ctx, nullptr);
    for (TrackViewPane* pane : ctx.panes) pane->handlers = &table;
    HWND strip = TrackView_CreateWindow(&ctx, parent, 1, 0);
    if (failing >= 0) {
      EXPECT_EQ(strip, nullptr);
      EXPECT_EQ(ctx.window, nullptr);  // the context stays unattached
      // Starting stops at the failing pane. Pane 5 is the fifth to start, which makes 5 calls
      // ending in 50; pane 0 is the seventeenth, which makes 17 calls ending in 0.
      const int starts = failing == 0 ? 17 : failing;
      ASSERT_EQ(static_cast<int>(g_initCalls.size()), starts) << failing;
      EXPECT_EQ(g_initCalls.back(), failing * 10);
      continue;
    }
    ASSERT_NE(strip, nullptr);
    DestroyWindow(strip);
    // Phase 0 runs at creation and phase 1 at destruction, both in the same order and not
    // reversed: 10, 20 to 160, 0, then 11, 21 to 161, 1.
    std::vector<int> want;
    for (int phase : {0, 1}) {
      for (int i = 1; i < 17; ++i) want.push_back(i * 10 + phase);
      want.push_back(phase);
    }
    EXPECT_EQ(g_initCalls, want);
    EXPECT_EQ(ctx.window, nullptr);
  }
  DestroyWindow(parent);
  TrackView_ModuleShutdown(instance);
}

// Host focus notices, coded as pane * 10 + phase like the Init calls above.
std::vector<int> g_focusPhases;
// Names the ruler when asked which pane should take the focus, and answers 0 to any other notice.
LRESULT FocusAsker(TrackViewContext*, TrackViewPane*, UINT code, WPARAM, LPARAM) {
  return code == kNotifyFocusPane ? kPaneRuler : 0;
}

// Clicks first in the ruler, which asks for the focus through its handler, and then in the event
// area, and follows where the pane focus goes. The caret is then checked with the cursor in view
// and out of it.
TEST_F(StripTest, AClickChoosesTheFocusPaneAndTheCaretFollowsTheCursor) {
  // This table and the host below are static because the context keeps pointers to them that
  // outlive the test body, until the fixture has torn the strip down.
  static const TrackViewPaneHandlers ruler = {nullptr, RulerLayout, RulerHitTest, PassOn, NoPaint,
                                              nullptr, nullptr, FocusAsker, nullptr};
  static const TrackViewHost host = [] {
    TrackViewHost h = kHost;
    h.OnFocusPane = [](TrackViewContext*, int pane, int phase) { g_focusPhases.push_back(pane * 10 + phase); };
    return h;
  }();
  ctx->host = &host;
  ctx->panes[kPaneRuler]->handlers = &ruler;
  // FocusAsker alone is not enough: the flag marks the ruler as a pane that asks for the focus.
  ctx->panes[kPaneRuler]->flags |= kPaneFlagAsksFocus;
  g_focusPhases.clear();
  Mouse(WM_LBUTTONDOWN, 50, 5, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 50, 5);
  EXPECT_EQ(TrackView_GetFocusPane(ctx), kPaneRuler);
  EXPECT_EQ(GetFocus(), window);
  ASSERT_GE(g_focusPhases.size(), 2u);
  EXPECT_EQ(g_focusPhases[0], kPaneRuler * 10 + 1);
  EXPECT_EQ(g_focusPhases[1], kPaneRuler * 10 + 2);

  Mouse(WM_LBUTTONDOWN, 200, 100, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 200, 100);
  EXPECT_EQ(TrackView_GetFocusPane(ctx), kPaneEventArea);
  // Another program's window may have taken the focus meanwhile; the caret
  // belongs to the focused window only, so take it back first.
  if (GetFocus() != window) SetFocus(window);
  ASSERT_EQ(GetFocus(), window);
  // The caret shows at the cursor when its blink timer fires.
  TrackView_StartCaretBlink(ctx);
  Tick(kTimerCaret);
  EXPECT_TRUE(ctx->state & kStateCaretShown);
  POINT caret;
  GetCaretPos(&caret);
  EXPECT_EQ(caret.x, TrackView_TimeToX(ctx, ctx->cursor));
  EXPECT_EQ(caret.y, AreaTop());
  // With the cursor off screen no caret shows.
  TrackView_SetVisibleRange(ctx, 30 * kSecond, ctx->visibleDuration, kRangeKeepFollowing);
  Tick(kTimerCaret);
  EXPECT_FALSE(ctx->state & kStateCaretShown);
}

// Five key messages must reach the transport as just two calls. Auto-repeat must not start further
// steps, and the second release finds no step to end.
TEST_F(StripTest, CursorKeysStepThePlayingTransportOnce) {
  TrackView_OnPlaybackStarted(ctx, -1);
  // Starting playback may have been recorded too, so the list is emptied to hold only what the
  // keys cause.
  recorder.calls.clear();
  Post(WM_KEYDOWN, VK_RIGHT, 1);
  // Bit 30 of the parameter says that the key was already down, which marks a repeat. The releases
  // also set bit 31, and the low bits hold a repeat count of 1.
  Post(WM_KEYDOWN, VK_RIGHT, 0x40000001);  // held: auto-repeat
  Post(WM_KEYDOWN, VK_RIGHT, 0x40000001);
  Post(WM_KEYUP, VK_RIGHT, 0xC0000001);
  Post(WM_KEYUP, VK_RIGHT, 0xC0000001);
  ASSERT_EQ(recorder.calls.size(), 2u);
  EXPECT_EQ(recorder.calls[0], "step");
  EXPECT_EQ(recorder.calls[1], "step end");
  EXPECT_FALSE(ctx->state & kStateStepping);
  TrackView_OnPlaybackStopped(ctx);
}

TEST_F(StripTest, AltNudgesByWholeFrames) {
  const double rate = Project_GetVideoFrameRate(project, Project_GetActiveVideoContext(project, FALSE));
  ASSERT_GT(rate, 0.0);
  // The cursor starts 7 units past frame 10. One step right must land exactly on frame 11, so the
  // offset is dropped and not carried along; two steps left then reach frame 9.
  TrackView_MoveCursor(ctx, FrameToTime(10, rate) + 7, 0);
  {
    ScopedModifiers alt(false, false, true);
    Post(WM_SYSKEYDOWN, VK_RIGHT, 1);
    Post(WM_SYSKEYUP, VK_RIGHT, 0xC0000001);
  }
  EXPECT_EQ(ctx->cursor, FrameToTime(11, rate));
  {
    ScopedModifiers alt(false, false, true);
    Post(WM_SYSKEYDOWN, VK_LEFT, 1);
    Post(WM_SYSKEYDOWN, VK_LEFT, 1);
  }
  EXPECT_EQ(ctx->cursor, FrameToTime(9, rate));
}

TEST_F(StripTest, PageKeysStepByGridLines) {
  ctx->gridSpacing = static_cast<double>(kSecond);
  // Starts 300 units past a grid line, with lines one second apart. A key that moved by a fixed
  // second would keep the 300 and fail the remainder check.
  TrackView_MoveCursor(ctx, 2 * kSecond + 300, 0);
  Key(VK_NEXT);
  EXPECT_EQ(ctx->cursor % kSecond, 0);
  EXPECT_GT(ctx->cursor, 2 * kSecond);
  const int64_t after = ctx->cursor;
  Key(VK_PRIOR);
  EXPECT_EQ(ctx->cursor % kSecond, 0);
  EXPECT_LT(ctx->cursor, after);
}

// A single slot holds the delayed key. A second request is refused while it is taken, and an
// ordinary key press empties it.
TEST_F(StripTest, DelayedKeysFireUnlessAnotherKeyCameFirst) {
  TrackView_SetVisibleRange(ctx, 0, 10 * kSecond, kRangeKeepFollowing);
  TrackView_MoveCursor(ctx, 4 * kSecond, 0);
  EXPECT_EQ(TrackView_PostDelayedKey(ctx, VK_HOME, 1, 300), 1);
  EXPECT_EQ(TrackView_PostDelayedKey(ctx, VK_END, 1, 300), 0);  // one at a time
  Tick(kTimerDelayedKey);
  EXPECT_EQ(ctx->cursor, 0);
  EXPECT_EQ(ctx->pendingKey.flags, 0u);

  TrackView_MoveCursor(ctx, 4 * kSecond, 0);
  EXPECT_EQ(TrackView_PostDelayedKey(ctx, VK_HOME, 1, 300), 1);
  Key(VK_RIGHT);  // cancels the pending key
  const int64_t moved = ctx->cursor;
  // The timer still ticks after the cancellation, but it must find nothing to send. The request
  // after it is accepted, which shows that the slot is free again.
  Tick(kTimerDelayedKey);
  EXPECT_EQ(ctx->cursor, moved);
  EXPECT_EQ(TrackView_PostDelayedKey(ctx, VK_HOME, 1, 0), 1);
}

TEST_F(StripTest, HostTimerCallsBackOnEveryTickUntilStopped) {
  // Static, so the lambdas can reach it without a capture and still convert to function pointers.
  // It is set to 0 separately because a static is initialized only once, even if the test is
  // repeated.
  static int calls = 0;
  calls = 0;
  TrackView_StartHostTimer(ctx, [](TrackViewContext*) { ++calls; });
  // A second start must not replace the first callback: if it did, the two ticks would count 200
  // and not 2.
  TrackView_StartHostTimer(ctx, [](TrackViewContext*) { calls += 100; });  // already running
  Tick(kTimerHost);
  Tick(kTimerHost);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(ctx->hostTimerNextPeriod, 0u);
  EXPECT_EQ(TrackView_StopHostTimer(ctx), 1);
  // The result tells whether a timer was running, so a second stop is harmless and returns 0.
  EXPECT_EQ(TrackView_StopHostTimer(ctx), 0);
  Tick(kTimerHost);
  EXPECT_EQ(calls, 2);
}

// The strip normally claims all keys. With the flag set it gives up Tab, so that a dialog can move
// on to its next control, but still keeps the arrow keys.
TEST_F(StripTest, TabLeavesOnlyStripsThatAskForIt) {
  // The dialog-code query carries the key message by pointer, as the dialog manager does it, so
  // the strip can answer for one key.
  MSG tab = {window, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
  EXPECT_EQ(SendMessageW(window, WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&tab)), DLGC_WANTALLKEYS);
  ctx->panes[kPaneEventArea]->flags |= kPaneFlagTabLeaves;
  EXPECT_EQ(SendMessageW(window, WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&tab)), 0);
  MSG right = {window, WM_KEYDOWN, VK_RIGHT, 0, 0, {0, 0}};
  EXPECT_EQ(SendMessageW(window, WM_GETDLGCODE, VK_RIGHT, reinterpret_cast<LPARAM>(&right)), DLGC_WANTALLKEYS);
}

TEST_F(StripTest, CtrlUpZoomsToTheSelection) {
  TrackView_SetVisibleRange(ctx, 0, 40 * kSecond, kRangeKeepFollowing);
  TrackView_SetSelection(ctx, 10 * kSecond, 4 * kSecond);
  {
    ScopedModifiers ctrl(false, true);
    Key(VK_UP);
  }
  EXPECT_EQ(ctx->visibleDuration, 4 * kSecond);
  // Half of the right margin, turned from pixels into time at the new zoom, is left free before
  // the selection. For instance, a margin of 20 pixels in a width of 800 is 0.1 s of the 4 s, so
  // the view would start 0.05 s early.
  const int64_t margin = MulDiv64(kMainTimelineRightMargin, 4 * kSecond, ctx->width) / 2;
  EXPECT_EQ(ctx->visibleStart, 10 * kSecond - margin);
}

}  // namespace
