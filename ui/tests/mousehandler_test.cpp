// The mouse handler in a real window, driven by the mouse, key and focus
// messages a user's hand produces; the drag auto-scroll is driven by the
// loop's ticks on a clock the test advances.
#include "ui/mousehandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/wnd.h"

namespace {

constexpr wchar_t kClass[] = L"TavroMouseHandlerTest";

// Registers the window class for as long as one test runs. It is a member of the fixture while the
// windows are locals of the test bodies, so they are gone before the class is unregistered.
class MouseHandlerToolkitClass {
 public:
  MouseHandlerToolkitClass() {
    WNDCLASSW wc{};
    wc.lpszClassName = kClass;
    // Without this style the system sends a second button-down instead of a double-click message.
    wc.style = CS_DBLCLKS;
    registered_ = SUCCEEDED(Toolkit_RegisterWindowClass(&wc));
  }
  ~MouseHandlerToolkitClass() {
    // Unregisters only what this object registered itself.
    if (registered_) Toolkit_UnregisterWindowClass(kClass);
  }
  bool registered_;
};

// One recorded notification. For "down" the last field holds the window message, not a gesture
// state. The others hold the state passed to the callback or, where none is passed, State() at
// that moment. Cancel and focus events have no point and record 0, 0.
struct Event {
  std::string what;
  int x, y;
  DWORD state;
};

// A window that passes its messages through the handler and records every notification.
class GestureWnd : public CQzWnd, public CQzMouseHandler {
 public:
  explicit GestureWnd(DWORD options) : CQzMouseHandler(options) {}
  // Destroyed here, while the object is still a GestureWnd, so that messages sent during the
  // destruction reach the overrides below. In a base destructor those virtual calls would no
  // longer arrive here.
  ~GestureWnd() override { CQzWnd::Destroy(); }

  HRESULT Make(DWORD style = WS_POPUP | WS_VISIBLE, int x = 0, int y = 0, int width = 200, int height = 100) {
    return Create(0, kClass, L"", style, x, y, width, height, nullptr, nullptr);
  }
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    // Noted before the handler sees the message, so a menu request is counted whoever deals with
    // it. The lParam holds the screen point.
    if (message == WM_CONTEXTMENU) contextMenus.push_back(lParam);
    LRESULT result = 0;
    // A message the handler takes ends here with its result; the rest goes on to the ordinary
    // window procedure.
    if (HandleMessage(window, message, wParam, lParam, &result)) return result;
    return CQzWnd::WindowProc(window, message, wParam, lParam);
  }
  // The returned code chooses which gesture the press begins, so a test sets downCode before
  // pressing.
  int OnButtonDown(HWND, UINT message, int x, int y, DWORD) override {
    events.push_back({"down", x, y, message});
    return downCode;
  }
  void OnButtonUp(HWND, UINT, int x, int y, DWORD, DWORD state) override { events.push_back({"up", x, y, state}); }
  void OnMouseMove(HWND, int x, int y, DWORD, DWORD state) override { events.push_back({"move", x, y, state}); }
  // Returning FALSE makes the handler go on to treat the double click as a press.
  BOOL OnDoubleClick(HWND, UINT, int x, int y, DWORD) override {
    events.push_back({"double", x, y, State()});
    return doubleClickHandled;
  }
  // Returning FALSE refuses the drag, which then ends in OnCancelDrag without a move being
  // delivered.
  BOOL OnBeginDrag(HWND, int x, int y, DWORD, DWORD state) override {
    events.push_back({"begin", x, y, state});
    return allowDrag;
  }
  void OnCancelDrag(HWND) override { events.push_back({"cancel", 0, 0, State()}); }
  void OnFocus(HWND, BOOL gained) override { events.push_back({gained ? "focus" : "blur", 0, 0, State()}); }
  BOOL GetToolTip(HWND, int x, int y, QZMOUSETIP* tip) override {
    if (!tipText) return FALSE;
    // The item is a square of ten pixels around the queried point: at 50, 50 it runs from 45 to
    // 55. The tip stays up until the mouse leaves this rectangle.
    tip->item = RECT{x - 5, y - 5, x + 5, y + 5};
    lstrcpyW(tip->text, tipText);
    return TRUE;
  }
  // Replaces the real clock, so the scroll speed depends on the test's ticks alone and not on how
  // fast the machine is.
  DWORD TickNow() override { return now; }

  int Count(const std::string& what) const {
    int n = 0;
    for (const Event& e : events) n += e.what == what;
    return n;
  }
  // Searches from the newest event backwards and gives null if there is none. The pointer leads
  // into the events vector, so it must not be kept past the next recorded event.
  const Event* Last(const std::string& what) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->what == what) return &*it;
    return nullptr;
  }
  // Sends the message as the loop would dispatch it. Taking or releasing the
  // capture makes the system queue a move to where the cursor is; the user's
  // cursor is at the point just sent, so that move is dropped.
  void Send(UINT message, WPARAM wParam, int x, int y) {
    // Each coordinate is packed into 16 bits, so -10 travels as 0xFFF6 and has to be read back as
    // a signed number. The tests that leave the window to the left depend on it.
    SendMessageW(Window(), message, wParam, MAKELPARAM(x, y));
    MSG queued;
    // Only mouse moves are taken out; other queued messages stay. A leftover move would make the
    // handler skip the next one sent, as it gives way to later moves.
    while (PeekMessageW(&queued, Window(), WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
    }
  }
  void Press(int x, int y) { Send(WM_LBUTTONDOWN, MK_LBUTTON, x, y); }
  // The left button counts as held unless a test says otherwise. Hovering and wheel scrolling pass
  // 0.
  void Move(int x, int y, WPARAM keys = MK_LBUTTON) { Send(WM_MOUSEMOVE, keys, x, y); }
  void Release(int x, int y) { Send(WM_LBUTTONUP, 0, x, y); }
  // One loop tick after the tick interval has passed.
  void Tick() {
    now += ScrollSettings().tickInterval;
    OnDragTick(nullptr);
  }

  std::vector<Event> events;
  std::vector<LPARAM> contextMenus;
  // By default each gesture is accepted; a test changes the one answer it is about.
  int downCode = QZGESTURECODE_PRESS;
  BOOL doubleClickHandled = TRUE;
  BOOL allowDrag = TRUE;
  const wchar_t* tipText = nullptr;
  DWORD now = 1000;
};

class MouseHandler : public ::testing::Test {
 protected:
  MouseHandlerToolkitClass class_;
};

TEST_F(MouseHandler, ADragStartsOnlyOnceTheMouseLeavesTheSlopSquare) {
  struct Case {
    int dx, dy;
    bool drags;
  };
  // Around a press at 50 the square covers 48 to 51: its left and top edges belong to it and its
  // right and bottom edges do not. So -2 stays inside while 2 already drags, and -3 is the first
  // step out on the other side.
  const Case cases[] = {{1, 0, false}, {2, 0, true},  {-2, 0, false}, {-3, 0, true}, {0, 1, false},
                        {0, 2, true},  {0, -2, false}, {0, -3, true}, {1, 1, false}, {-2, -2, false}};
  for (const Case& c : cases) {
    // A new window for each case, so the counts start at zero and no gesture is left over.
    GestureWnd wnd(QZMOUSE_CAPTURE);
    ASSERT_EQ(S_OK, wnd.Make());
    wnd.Press(50, 50);
    EXPECT_EQ(static_cast<DWORD>(QZGESTURE_LEFT | QZGESTURE_PRESSED), wnd.State());
    EXPECT_EQ(wnd.Window(), GetCapture());
    wnd.Move(50 + c.dx, 50 + c.dy);
    EXPECT_EQ(c.drags ? 1 : 0, wnd.Count("begin")) << c.dx << "," << c.dy;
    // The message that leaves the square brings both the begin and the first move, so one message
    // yields one of each.
    EXPECT_EQ(c.drags ? 1 : 0, wnd.Count("move")) << "no move is delivered inside the square";
    EXPECT_EQ(c.drags ? static_cast<DWORD>(QZGESTURE_LEFT | QZGESTURE_DRAGGING)
                      : static_cast<DWORD>(QZGESTURE_LEFT | QZGESTURE_PRESSED),
              wnd.State());
    wnd.Release(50 + c.dx, 50 + c.dy);
    ASSERT_NE(nullptr, wnd.Last("up"));
    // The callback is given the state as it was at the release, while State() reads 0 once the
    // release has been handled.
    EXPECT_EQ(c.drags ? static_cast<DWORD>(QZGESTURE_LEFT | QZGESTURE_DRAGGING)
                      : static_cast<DWORD>(QZGESTURE_LEFT | QZGESTURE_PRESSED),
              wnd.Last("up")->state) << "the release reports the gesture it ended";
    EXPECT_EQ(0u, wnd.State());
    EXPECT_EQ(nullptr, GetCapture());
  }
}

TEST_F(MouseHandler, GestureCodesChooseTheKind) {
  struct Case {
    int code;
    DWORD stateAfterPress;
    int movesAfterOnePixel;
  };
  // Without a gesture, moves are delivered at once and the state stays 0. A press holds them back
  // until the square is left, so the step to 51 brings none. Drag and track start immediately and
  // report that same step.
  const Case cases[] = {{QZGESTURECODE_NONE, 0, 1},
                        {QZGESTURECODE_PRESS, QZGESTURE_LEFT | QZGESTURE_PRESSED, 0},
                        {QZGESTURECODE_DRAG, QZGESTURE_LEFT | QZGESTURE_DRAGGING, 1},
                        {QZGESTURECODE_TRACK, QZGESTURE_LEFT | QZGESTURE_TRACKING, 1}};
  for (const Case& c : cases) {
    GestureWnd wnd(QZMOUSE_CAPTURE);
    ASSERT_EQ(S_OK, wnd.Make());
    wnd.downCode = c.code;
    wnd.Press(50, 50);
    EXPECT_EQ(c.stateAfterPress, wnd.State()) << "code " << c.code;
    wnd.Move(51, 50);
    EXPECT_EQ(c.movesAfterOnePixel, wnd.Count("move")) << "code " << c.code;
    // Twenty pixels are far outside the square, enough to turn a plain press into a drag.
    wnd.Move(70, 50);
    if (c.code == QZGESTURECODE_TRACK) {
      EXPECT_EQ(0, wnd.Count("begin")) << "tracking never becomes a drag";
    }
    wnd.Release(70, 50);
  }
}

TEST_F(MouseHandler, AMoveIsSkippedWhileALaterOneIsQueued) {
  GestureWnd wnd(0);
  ASSERT_EQ(S_OK, wnd.Make());
  // Tracking reports moves from the first pixel, so a missing move below cannot be blamed on the
  // slop square.
  wnd.downCode = QZGESTURECODE_TRACK;
  wnd.Press(50, 50);
  // Posted and sent directly instead of through Send, which would throw away the queued move this
  // test needs. The move to 70 waits in the queue while the one to 60 is handled.
  PostMessageW(wnd.Window(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(70, 50));
  SendMessageW(wnd.Window(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 50));
  EXPECT_EQ(0, wnd.Count("move"));
  // Emptying the queue delivers the move to 70. Nothing later is waiting by then, so it is
  // reported, and the point 60 is never seen.
  MSG msg;
  while (PeekMessageW(&msg, wnd.Window(), 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  ASSERT_EQ(1, wnd.Count("move"));
  EXPECT_EQ(70, wnd.Last("move")->x);
  wnd.Release(70, 50);
}

TEST_F(MouseHandler, ARefusedDragCancelsTheGesture) {
  GestureWnd wnd(QZMOUSE_CAPTURE);
  ASSERT_EQ(S_OK, wnd.Make());
  wnd.allowDrag = FALSE;
  wnd.Press(50, 50);
  // Ten pixels leave the square, so the handler asks for permission, is refused, and drops the
  // gesture and the capture within this one message.
  wnd.Move(60, 50);
  EXPECT_EQ(1, wnd.Count("cancel"));
  EXPECT_EQ(0, wnd.Count("move"));
  EXPECT_EQ(0u, wnd.State());
  EXPECT_EQ(nullptr, GetCapture());
}

TEST_F(MouseHandler, ARightReleaseIsFollowedByAContextMenuAtTheReleasePoint) {
  GestureWnd wnd(QZMOUSE_CAPTURE | QZMOUSE_CONTEXTMENU);
  // A popup without a border has its client area at its own corner, so the client point 15, 25 is
  // 30 + 15 = 45 and 40 + 25 = 65 on the screen.
  ASSERT_EQ(S_OK, wnd.Make(WS_POPUP | WS_VISIBLE, 30, 40));
  wnd.Press(10, 10);
  wnd.Release(10, 10);
  EXPECT_TRUE(wnd.contextMenus.empty()) << "a left release brings no menu";
  wnd.Send(WM_RBUTTONDOWN, MK_RBUTTON, 15, 25);
  wnd.Send(WM_RBUTTONUP, 0, 15, 25);
  // Exactly one: the default window procedure also makes a menu message out of a right release, so
  // a release that was both answered and passed on would bring two.
  ASSERT_EQ(1u, wnd.contextMenus.size());
  EXPECT_EQ(MAKELPARAM(45, 65), wnd.contextMenus[0]);
}

TEST_F(MouseHandler, EscapeFocusLossAndCancelModeEndTheDrag) {
  enum How { kEscape, kFocusLoss, kCancelMode };
  for (How how : {kEscape, kFocusLoss, kCancelMode}) {
    // The press has to take the focus, or there would be none to lose to the other window.
    GestureWnd wnd(QZMOUSE_CAPTURE | QZMOUSE_ESCAPECANCELS | QZMOUSE_TAKEFOCUS);
    ASSERT_EQ(S_OK, wnd.Make());
    // Created before the press, because showing a window can take the focus; the press then claims
    // it back.
    HWND other = CreateWindowExW(0, L"Static", L"", WS_POPUP | WS_VISIBLE, 300, 0, 50, 50, nullptr, nullptr,
                                 nullptr, nullptr);
    wnd.Press(50, 50);
    EXPECT_EQ(wnd.Window(), GetFocus()) << "the press took the focus";
    // Thirty pixels make it a real drag before it is interrupted.
    wnd.Move(80, 50);
    if (how == kEscape) wnd.Send(WM_KEYDOWN, VK_ESCAPE, 0, 0);
    if (how == kFocusLoss) SetFocus(other);
    if (how == kCancelMode) wnd.Send(WM_CANCELMODE, 0, 0, 0);
    EXPECT_EQ(1, wnd.Count("cancel")) << "way " << how;
    EXPECT_EQ(0u, wnd.State()) << "way " << how;
    EXPECT_EQ(nullptr, GetCapture()) << "way " << how;
    // The user still lets go of the button after a cancel. The gesture is already over, so no
    // second ending may be reported.
    wnd.Release(80, 50);
    EXPECT_EQ(0, wnd.Count("up")) << "the release after a cancel ends nothing";
    DestroyWindow(other);
  }
}

TEST_F(MouseHandler, EscapeIsLeftAloneWithoutItsOption) {
  GestureWnd wnd(QZMOUSE_CAPTURE);
  ASSERT_EQ(S_OK, wnd.Make());
  wnd.Press(50, 50);
  wnd.Send(WM_KEYDOWN, VK_ESCAPE, 0, 0);
  EXPECT_EQ(0, wnd.Count("cancel"));
  // The gesture is still alive after the key, and the release ends it in the usual way.
  EXPECT_NE(0u, wnd.State());
  wnd.Release(50, 50);
}

TEST_F(MouseHandler, AnUnhandledDoubleClickIsAPress) {
  struct Case {
    DWORD options;
    BOOL handled;
    int doubles, downs;
  };
  // Three ways through: a handled double click stays one, an unhandled one is reported and then
  // followed by a down, and with the option set OnDoubleClick is not asked at all, so its answer
  // makes no difference.
  for (const Case& c : {Case{0, TRUE, 1, 0}, Case{0, FALSE, 1, 1}, Case{QZMOUSE_DBLCLKASPRESS, TRUE, 0, 1}}) {
    GestureWnd wnd(c.options);
    ASSERT_EQ(S_OK, wnd.Make());
    wnd.doubleClickHandled = c.handled;
    wnd.Send(WM_LBUTTONDBLCLK, MK_LBUTTON, 20, 20);
    EXPECT_EQ(c.doubles, wnd.Count("double")) << "options " << c.options << " handled " << c.handled;
    EXPECT_EQ(c.downs, wnd.Count("down")) << "options " << c.options << " handled " << c.handled;
    // Last gives null when no double click was recorded, so the state is looked at only where one
    // is expected.
    if (c.doubles) {
      EXPECT_EQ(static_cast<DWORD>(QZGESTURE_LEFT | QZGESTURE_DOUBLECLICK), wnd.Last("double")->state);
    }
    wnd.Release(20, 20);
  }
}

// A window with a vertical scroll range of 0 to 100, page 11: positions 0 to 90.
void GiveScrollRange(HWND window, int bar = SB_VERT) {
  // The last reachable position is the maximum minus the page plus one: 100 - 11 + 1 = 90.
  SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 11, 0, 0};
  SetScrollInfo(window, bar, &info, TRUE);
}

TEST_F(MouseHandler, ADragHeldBelowTheWindowScrollsFasterFurtherOutAndStopsAtTheEnd) {
  GestureWnd wnd(QZMOUSE_CAPTURE | QZMOUSE_DRAGSCROLL);
  ASSERT_EQ(S_OK, wnd.Make(WS_POPUP | WS_VISIBLE | WS_VSCROLL));
  GiveScrollRange(wnd.Window());
  RECT client;
  // The client area's bottom is exclusive, so a point at y = client.bottom is already one pixel
  // outside.
  GetClientRect(wnd.Window(), &client);
  wnd.Press(50, 50);
  wnd.Move(50, 60);
  EXPECT_FALSE(wnd.DragTickActive()) << "inside the window nothing scrolls";

  wnd.Move(50, client.bottom);  // one pixel below the client area: 0.3 positions a tick
  EXPECT_TRUE(wnd.DragTickActive());
  EXPECT_EQ(0, GetScrollPos(wnd.Window(), SB_VERT)) << "the first tick ran at once";
  // The speed is 0.3 positions a tick for each pixel of distance, and the fraction is carried from
  // tick to tick: 0.3, 0.6, 0.9, 1.2. Rounding down at each tick would leave a slow scroll
  // standing still for ever.
  wnd.Tick();
  wnd.Tick();
  EXPECT_EQ(0, GetScrollPos(wnd.Window(), SB_VERT)) << "three ticks make 0.9";
  wnd.Tick();
  EXPECT_EQ(1, GetScrollPos(wnd.Window(), SB_VERT)) << "the fourth tick moves the first position";
  EXPECT_EQ(50, wnd.Last("move")->x) << "the drag follows the scrolled content";

  // Called directly, not through Tick, so the clock stands still.
  wnd.OnDragTick(nullptr);  // no time has passed: the tick waits
  EXPECT_EQ(1, GetScrollPos(wnd.Window(), SB_VERT));

  wnd.Move(50, client.bottom + 9);  // ten pixels out: three positions a tick
  // Read after the move, so the three positions are those of the one tick, whether or not the move
  // itself scrolled.
  int before = GetScrollPos(wnd.Window(), SB_VERT);
  wnd.Tick();
  EXPECT_EQ(before + 3, GetScrollPos(wnd.Window(), SB_VERT));
  // About 86 positions remain at three a tick, roughly 29 ticks. The limit of 40 leaves room and
  // keeps a tick that never stops from hanging the test.
  for (int i = 0; i < 40 && wnd.DragTickActive(); ++i) wnd.Tick();
  EXPECT_EQ(90, GetScrollPos(wnd.Window(), SB_VERT));
  EXPECT_FALSE(wnd.DragTickActive()) << "the tick stops at the end of the content";
  wnd.Release(50, client.bottom + 9);
}

TEST_F(MouseHandler, HoldingControlOrReleasingStopsTheDragScroll) {
  GestureWnd wnd(QZMOUSE_CAPTURE | QZMOUSE_DRAGSCROLL);
  ASSERT_EQ(S_OK, wnd.Make(WS_POPUP | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL));
  GiveScrollRange(wnd.Window(), SB_HORZ);
  // Starts in the middle, so there is room to scroll to the left.
  SetScrollPos(wnd.Window(), SB_HORZ, 50, TRUE);
  wnd.Press(50, 50);
  // Ten pixels past the left edge at 0.3 each give three positions, and the first tick runs with
  // the move: 50 - 3 = 47.
  wnd.Move(-10, 50);
  EXPECT_EQ(47, GetScrollPos(wnd.Window(), SB_HORZ)) << "ten pixels left: three positions at once";
  ASSERT_TRUE(wnd.DragTickActive());
  // The same point again with Ctrl added, so the key alone is what stops the scrolling.
  wnd.Move(-10, 50, MK_LBUTTON | MK_CONTROL);
  EXPECT_FALSE(wnd.DragTickActive()) << "Ctrl stops it";
  wnd.ScrollSettings().flags |= QZDRAGSCROLLSETTINGS::kWhileControl;
  wnd.Move(-12, 50, MK_LBUTTON | MK_CONTROL);
  EXPECT_TRUE(wnd.DragTickActive()) << "unless Ctrl is allowed";
  wnd.Release(-12, 50);
  EXPECT_FALSE(wnd.DragTickActive());
  // Read after the release, because the move to -12 may have scrolled further.
  const int released = GetScrollPos(wnd.Window(), SB_HORZ);
  wnd.Tick();
  EXPECT_EQ(released, GetScrollPos(wnd.Window(), SB_HORZ)) << "ticks after the release scroll nothing";
}

TEST_F(MouseHandler, AMiddleClickScrollsByTheDistanceFromItUntilTheNextClick) {
  GestureWnd wnd(QZMOUSE_WHEELSCROLL);
  ASSERT_EQ(S_OK, wnd.Make(WS_POPUP | WS_VISIBLE | WS_VSCROLL));
  GiveScrollRange(wnd.Window());
  // The pressed point becomes the origin for the speed, so distance counts from y = 40 and not
  // from the window's edge.
  wnd.Send(WM_MBUTTONDOWN, MK_MBUTTON, 50, 40);
  wnd.Send(WM_MBUTTONUP, 0, 50, 40);
  EXPECT_EQ(static_cast<DWORD>(QZGESTURE_WHEELSCROLL), wnd.State()) << "a click without moving keeps it running";
  // This mode takes the capture although QZMOUSE_CAPTURE is not set, since it has to follow the
  // mouse with no button held.
  EXPECT_EQ(wnd.Window(), GetCapture());
  wnd.Move(50, 60, 0);  // 20 below the origin: 6 positions a tick
  // The distance is 60 - 40 = 20 pixels, and 20 times 0.3 is 6. The move runs the first tick at
  // once.
  EXPECT_EQ(6, GetScrollPos(wnd.Window(), SB_VERT));
  wnd.Tick();
  EXPECT_EQ(12, GetScrollPos(wnd.Window(), SB_VERT));
  // Three pixels from the origin still count as resting, so the tick stops while the mode itself
  // goes on.
  wnd.Move(50, 43, 0);  // back at the origin: it rests
  EXPECT_FALSE(wnd.DragTickActive());
  wnd.Press(50, 43);
  EXPECT_EQ(0u, wnd.State()) << "the next click ends it";
  EXPECT_EQ(0, wnd.Count("down")) << "that click starts nothing else";
  EXPECT_EQ(nullptr, GetCapture());
}

TEST_F(MouseHandler, HoverShowsTheItemsTooltipAndAPressHidesIt) {
  GestureWnd wnd(QZMOUSE_TOOLTIPS);
  ASSERT_EQ(S_OK, wnd.Make());
  // The option alone creates the tooltip window, before any tip is asked for.
  ASSERT_NE(nullptr, wnd.ToolTipWindow());
  wnd.Move(50, 50, 0);
  // Sent by hand in place of the system's hover timer, so the test need not wait.
  wnd.Send(WM_MOUSEHOVER, 0, 50, 50);
  EXPECT_FALSE(wnd.ToolTipShown()) << "no tip for this item";
  wnd.tipText = L"Gain";
  wnd.Send(WM_MOUSEHOVER, 0, 50, 50);
  EXPECT_TRUE(wnd.ToolTipShown());
  EXPECT_STREQ(L"Gain", wnd.CurrentTip().text);
  wnd.Press(50, 50);
  EXPECT_FALSE(wnd.ToolTipShown());
  wnd.Release(50, 50);
  // The press remembers its point: the same hover at 50, 50 stays silent, while 52, 50 counts as a
  // new point and brings the tip back.
  wnd.Send(WM_MOUSEHOVER, 0, 50, 50);
  EXPECT_FALSE(wnd.ToolTipShown()) << "suppressed until the mouse moves to another point";
  wnd.Send(WM_MOUSEHOVER, 0, 52, 50);
  EXPECT_TRUE(wnd.ToolTipShown());
  // The last hover gave an item from 47 to 57 across and 45 to 55 down, and this point lies
  // outside it.
  wnd.Move(120, 80, 0);  // off the item
  EXPECT_FALSE(wnd.ToolTipShown());
}

TEST_F(MouseHandler, TooltipsStayOnTheMonitor) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  // The point 0, 0 is on the primary monitor. The comparison uses the full monitor rectangle, not
  // the work area.
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT m = monitor.rcMonitor;
  struct Case {
    int windowX, windowY;
    bool shiftedLeft, above;
  };
  // The first window is far from the edges. The other two touch the right and the bottom edge,
  // which leaves the cursor five pixels from that edge, too few for the tip.
  for (const Case& c : {Case{0, 0, false, false}, Case{m.right - 200, 0, true, false},
                        Case{0, m.bottom - 100, false, true}}) {
    GestureWnd wnd(QZMOUSE_TOOLTIPS);
    ASSERT_EQ(S_OK, wnd.Make(WS_POPUP | WS_VISIBLE, c.windowX, c.windowY));
    wnd.tipText = L"A tooltip with a long enough text";
    wnd.Send(WM_MOUSEHOVER, 0, 195, 95);
    ASSERT_TRUE(wnd.ToolTipShown());
    // The window's corner plus the hover point, because the tooltip's position is in screen
    // coordinates.
    const POINT cursor{c.windowX + 195, c.windowY + 95};
    const POINT at = wnd.ToolTipPosition();
    if (c.shiftedLeft)
      EXPECT_LT(at.x, cursor.x) << "moved left to end at the monitor's edge";
    else
      EXPECT_EQ(cursor.x, at.x);
    if (c.above)
      EXPECT_LT(at.y, cursor.y) << "near the bottom it shows above the cursor";
    else
      EXPECT_EQ(cursor.y + CQzMouseHandler::kTipBelowCursor, at.y);
  }
}

TEST_F(MouseHandler, ALostDragTickRegistrationIsTakenBackWhenTheWindowGoes) {
  auto wnd = std::make_unique<GestureWnd>(QZMOUSE_CAPTURE | QZMOUSE_DRAGSCROLL);
  ASSERT_EQ(S_OK, wnd->Make(WS_POPUP | WS_VISIBLE | WS_VSCROLL));
  GiveScrollRange(wnd->Window());
  wnd->Press(50, 50);
  // Far below the window, so the tick is registered and the button is never released.
  wnd->Move(50, 500);
  ASSERT_TRUE(wnd->DragTickActive());
  // Only the window goes; the object lives on and can still be asked. A registration left behind
  // would have the loop ticking a handler whose window no longer exists.
  DestroyWindow(wnd->Window());
  EXPECT_FALSE(wnd->DragTickActive());
}

}  // namespace
