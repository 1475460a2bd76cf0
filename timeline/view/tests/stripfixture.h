// A real strip window for the tests: a top-level parent, a context with a
// ruler pane on top, a horizontal bar at the bottom and an event area whose
// table selects time by dragging (as the selection tool does), a transport
// and host that record their calls, a fake millisecond clock, and helpers
// that deliver mouse, wheel, key and timer messages to the window (the
// mouse and key messages as strip_input gives them).
#pragma once

#include <windows.h>
#include <windowsx.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "model/core/project.h"
#include "model/services/timelineview.h"
#include "timeline/modelservices/timelineviewmodelservice.h"
#include "timeline/timequantize.h"
#include "timeline/view/tests/stripinput.h"
#include "timeline/view/trackviewautoscroll.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/layout/trackviewsettings.h"
#include "timeline/view/trackviewwindow.h"
#include "model/lifecycle/projectlifecycle.h"

namespace strip_test {

constexpr int kClientWidth = 640;
constexpr int kClientHeight = 240;
constexpr int kRulerHeight = 20;
constexpr int kBarHeight = 16;
// Times are in units of 100 ns.
constexpr int64_t kSecond = 10000000;

// What the callbacks of kTransport and kHost leave for a test to check. playing is also state: the
// play callback sets it, and the stop callback reads and clears it.
struct Recorder {
  std::vector<std::string> calls;
  std::vector<UINT> editMessages;
  std::vector<WPARAM> editWParams;
  int cursorSets = 0;
  int loopChanges = 0;
  bool playing = false;
};

// The callbacks are plain function pointers that cannot capture the fixture, so they reach its
// recorder through this global. It is set from SetUp() until the end of TearDown().
inline Recorder* g_recorder = nullptr;
// Time stands still unless a test moves it, usually through Tick(), so timing does not depend on
// the machine's speed.
inline uint32_t g_now = 1000;
inline uint32_t FakeClock() { return g_now; }

// Each layout callback places its pane and cuts the space it used from free. In a client area 240
// high, the ruler takes rows 0 to 19 and the bar rows 224 to 239, which leaves 204 rows between
// them.
inline void RulerLayout(TrackViewContext*, TrackViewPane* pane, RECT* free) {
  pane->rect.left = free->left;
  pane->rect.top = free->top;
  pane->width = free->right - free->left;
  pane->height = kRulerHeight;
  free->top += kRulerHeight;
}
inline uint32_t RulerHitTest(TrackViewContext*, TrackViewPane*, int, int) { return 7; }

inline void BarLayout(TrackViewContext*, TrackViewPane* pane, RECT* free) {
  pane->rect.left = free->left;
  pane->rect.top = free->bottom - kBarHeight;
  pane->width = free->right - free->left;
  pane->height = kBarHeight;
  free->bottom -= kBarHeight;
}

inline LRESULT PassOn(TrackViewContext* ctx, TrackViewPane*, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(ctx->window, message, wparam, lparam);
}
inline void NoPaint(TrackViewContext*, TrackViewPane*, HDC, const RECT*) {}

// Event area: drag to select, with edge auto-scroll while the mouse is out.
inline LRESULT SelectOnMessage(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM wparam,
                               LPARAM lparam) {
  // The macros keep the sign, so a captured mouse left of or above the window gives negative
  // coordinates. The auto-scroll tick reads its point from lparam in the same way.
  const int x = GET_X_LPARAM(lparam);
  const int y = GET_Y_LPARAM(lparam);
  switch (message) {
    case WM_LBUTTONDOWN:
      // With the capture, moves and the button release still arrive when the mouse is outside the
      // window, which dragging past the edge relies on.
      SetCapture(ctx->window);
      // 1 marks a drag of this table; the other cases do nothing to the selection unless it is
      // set.
      ctx->dragMode = 1;
      ctx->dragStartX = x;
      ctx->dragStartY = y;
      TrackView_BeginDragSelect(ctx, 0, x, 0);
      return 0;
    case WM_MOUSEMOVE:
      if (ctx->dragMode == 1) {
        ctx->lastDragX = x;
        ctx->lastDragY = y;
        TrackView_DragSelectTo(ctx, x, y, 0);
        // Checked on every move against the pane's rectangle, and for horizontal scrolling only.
        TrackView_CheckAutoScroll(ctx, x, y, &pane->rect, nullptr, kAutoHorizontal);
      }
      return 0;
    case kMsgAutoScrollTick:
      // During auto-scroll the mouse may rest while the view moves under it, so the selection is
      // extended again to the same point.
      if (ctx->dragMode == 1) TrackView_DragSelectTo(ctx, x, y, 0);
      return 0;
    case WM_LBUTTONUP:
      if (ctx->dragMode == 1) {
        // Scrolling stops first, so the view no longer moves while the selection is being
        // finished.
        TrackView_StopAutoScroll(ctx);
        TrackView_EndDragSelect(ctx, x, y);
        // Cleared before ReleaseCapture(), which sends WM_CAPTURECHANGED at once: by then the drag
        // already counts as over.
        ctx->dragMode = 0;
        ReleaseCapture();
      }
      return 0;
    // Same clean-up as for the button release, but the selection is cancelled and not completed.
    case WM_CANCELMODE:
      if (ctx->dragMode == 1) {
        TrackView_StopAutoScroll(ctx);
        TrackView_CancelDragSelect(ctx);
        ctx->dragMode = 0;
        ReleaseCapture();
      }
      return 0;
    default:
      return DefWindowProcW(ctx->window, message, wparam, lparam);
  }
}
inline uint32_t SelectHitTest(TrackViewContext*, TrackViewPane*, int, int) { return 1; }
// Leaves free untouched: the event area claims no slice of its own.
inline void AreaLayout(TrackViewContext*, TrackViewPane*, RECT*) {}

inline int Record(const char* what) {
  if (g_recorder) g_recorder->calls.push_back(what);
  return 0;
}

inline const TrackViewPaneHandlers kRulerTable = {nullptr, RulerLayout, RulerHitTest, PassOn, NoPaint,
                                                  nullptr, nullptr, nullptr, nullptr};
inline const TrackViewPaneHandlers kBarTable = {nullptr, BarLayout, nullptr, PassOn, NoPaint,
                                                nullptr, nullptr, nullptr, nullptr};
inline const TrackViewPaneHandlers kSelectTable = {nullptr, AreaLayout, SelectHitTest, SelectOnMessage, NoPaint,
                                                   nullptr, nullptr, nullptr, nullptr};

// Only the first callback sets playing. After "play range" or "play from" alone, a stop is
// therefore logged as "stop idle" and returns 0.
inline const TrackViewTransport kTransport = {
    [](TrackViewContext*, int mode) { Record(mode ? "play shift" : "play"); g_recorder->playing = true; },
    [](TrackViewContext*, int64_t, int64_t, int64_t, int64_t, int, double rate) {
      Record(rate < 0 ? "play range back" : "play range");
    },
    [](TrackViewContext*, int) -> int {
      // Read before it is cleared, since both the logged text and the result tell whether anything
      // was playing.
      const bool was = g_recorder->playing;
      g_recorder->playing = false;
      Record(was ? "stop" : "stop idle");
      return was ? 1 : 0;
    },
    [](TrackViewContext*, int64_t) { Record("play from"); },
    [](TrackViewContext*, int) { Record("step"); },
    [](TrackViewContext*) { Record("step end"); },
    [](TrackViewContext*, int) {},
    [](TrackViewContext* ctx) -> int64_t { return ctx->playPosition; },
    nullptr};

// Edit messages are logged with their wparam and answered with 1; cursor and loop changes are only
// counted. The remaining callbacks are null.
inline const TrackViewHost kHost = {
    nullptr, nullptr, nullptr, nullptr,
    [](TrackViewContext*, UINT message, WPARAM wparam, LPARAM) -> LRESULT {
      g_recorder->editMessages.push_back(message);
      g_recorder->editWParams.push_back(wparam);
      return 1;
    },
    nullptr, nullptr, nullptr, nullptr, nullptr,
    [](TrackViewContext*, uint32_t) { ++g_recorder->cursorSets; },
    [](TrackViewContext*, int) { ++g_recorder->loopChanges; },
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

using strip_input::ScopedModifiers;

// Each test gets its own parent window, project, context and strip. A derived fixture that
// overrides SetUp() or TearDown() must call these, adding its own set-up after this one and
// undoing it before this TearDown().
class StripTest : public strip_input::StripWindowTest {
 protected:
  void SetUp() override {
    // The globals that a test may change are saved before anything else runs, so TearDown() can
    // put them back for the next test.
    savedSettings_ = g_trackViewSettings;
    savedEditing_ = g_appPrefs.editing;
    savedDefeatTimelock_ = g_appPrefs.editing.ignoreEventGrouping;
    savedCurrent_ = TrackView_Current;
    // Set before any window exists, so a callback that runs during creation already finds a
    // recorder.
    g_recorder = &recorder;
    g_now = 1000;
    instance_ = GetModuleHandleW(nullptr);
    ASSERT_NE(TrackView_RegisterClass(instance_), 0);
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance_;
    wc.lpszClassName = L"TavroStripTestParent";
    RegisterClassW(&wc);
    parent_ = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 400, nullptr,
                              nullptr, instance_, nullptr);
    ASSERT_NE(parent_, nullptr);
    project = Project_Create(TRUE, 0);
    ASSERT_NE(project, nullptr);
    ASSERT_EQ(TrackView_AllocContext(&ctx), S_OK);
    TrackView_InitContext(ctx, &parent_);
    // The pane tables, transport, host and clock are all in place before TrackView_CreateWindow(),
    // because creating a window already sends it messages.
    ctx->panes[kPaneRuler]->handlers = &kRulerTable;
    ctx->panes[kPaneHorizontalBar]->handlers = &kBarTable;
    ctx->panes[kPaneVerticalBar]->handlers = TrackView_DefaultPaneHandlers();  // this strip has no vertical bar
    // Slots 0, 2 and 3 share one table, so dragging selects time whichever of these tools is
    // active.
    ctx->panes[kPaneEventArea]->data.eventArea.toolTables[0] = &kSelectTable;
    ctx->panes[kPaneEventArea]->data.eventArea.toolTables[2] = &kSelectTable;
    ctx->panes[kPaneEventArea]->data.eventArea.toolTables[3] = &kSelectTable;
    ctx->panes[kPaneEventArea]->handlers = &kSelectTable;
    ctx->panes[kPaneEventArea]->flags &= ~kPaneFlagRunPastEnd;
    ctx->rightMargin = kMainTimelineRightMargin;
    ctx->transport = &kTransport;
    ctx->host = &kHost;
    ctx->project = project;
    ctx->clock = FakeClock;
    // A minute of timeline against the 10 s shown below leaves room to scroll and zoom.
    ctx->panes[kPaneHorizontalBar]->data.horizontal.timelineLength = 60 * kSecond;
    window = TrackView_CreateWindow(ctx, parent_, 100, 0);
    ASSERT_NE(window, nullptr);
    // The size is set before the visible range, so the range is applied to a strip that already
    // has its final width.
    MoveWindow(window, 0, 0, kClientWidth, kClientHeight, TRUE);
    TrackView_SetVisibleRange(ctx, 0, 10 * kSecond, kRangeKeepFollowing);
    Pump();
  }

  void TearDown() override {
    // GoogleTest runs TearDown() even when an ASSERT ended SetUp() early, so the window may not
    // exist. It goes before the context it works on, and the context before its project.
    if (window) DestroyWindow(window);
    Pump();
    TrackView_FreeContext(ctx);
    Project_Destroy(project, TRUE, TRUE);
    DestroyWindow(parent_);
    // A window class can be unregistered only once its windows are gone, so this follows
    // DestroyWindow(parent_).
    UnregisterClassW(L"TavroStripTestParent", instance_);
    TrackView_ModuleShutdown(instance_);
    // Undoes BecomeMainTimeline() and is done whether or not the test called it.
    ModelServices_SetTimelineView(nullptr);
    Timeline_SetTimeSelection(0, 0);
    TrackView_Current = savedCurrent_;
    g_trackViewSettings = savedSettings_;
    g_appPrefs.editing = savedEditing_;
    g_appPrefs.editing.ignoreEventGrouping = savedDefeatTimelock_;
    TrackView_LastScrubPosition = 0;
    // Cleared last, so callbacks during the destruction above still reach a live recorder.
    g_recorder = nullptr;
  }

  // Makes this strip the main timeline, whose selection the model reads.
  void BecomeMainTimeline() {
    TrackView_Current = ctx;
    ModelServices_SetTimelineView(TimelineView_ModelService());
  }

  void Wheel(int delta, WPARAM keys = 0, int x = 300, int y = 100) {
    // WM_MOUSEWHEEL carries screen coordinates, unlike the other mouse messages, so the client
    // point is converted first.
    POINT p = {x, y};
    ClientToScreen(window, &p);
    // The delta travels as a signed 16-bit value in the high word: -120 is sent as 0xFF88.
    Post(WM_MOUSEWHEEL, MAKEWPARAM(keys, static_cast<WORD>(static_cast<short>(delta))), MAKELPARAM(p.x, p.y));
  }
  void Tick(UINT_PTR id, uint32_t advanceMs = 0) {
    // The clock moves first, so the timer handler sees the new time. The message is sent, not
    // posted, so the handler has finished when Tick() returns, and no real timer has to fire.
    g_now += advanceMs;
    SendMessageW(window, WM_TIMER, id, 0);
  }
  int AreaLeft() const { return ctx->panes[kPaneEventArea]->rect.left; }
  int AreaRight() const { return ctx->panes[kPaneEventArea]->rect.right; }
  int AreaTop() const { return ctx->panes[kPaneEventArea]->rect.top; }
  int64_t SelStart() const {
    int64_t s, l;
    TrackView_GetSelection(ctx, &s, &l);
    return s;
  }
  int64_t SelLength() const {
    int64_t s, l;
    TrackView_GetSelection(ctx, &s, &l);
    return l;
  }

  // GoogleTest builds a new fixture for each test, so the records start empty.
  Recorder recorder;
  TrackViewContext* ctx = nullptr;
  QZPROJECT* project = nullptr;

 private:
  TrackViewSettings savedSettings_;
  AppEditingPrefs savedEditing_;
  int32_t savedDefeatTimelock_ = 0;
  void* savedCurrent_ = nullptr;
  HINSTANCE instance_ = nullptr;
  HWND parent_ = nullptr;
};

}  // namespace strip_test
