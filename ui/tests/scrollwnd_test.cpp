// Scroll windows driven through the scroll-bar, wheel and size messages a real
// window receives, and the drag auto-scroll through its timer messages.
#include "ui/scrollwnd.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/autoscroll.h"

namespace {

constexpr wchar_t kClass[] = L"TavroScrollWndTest";

// Keeps the window class registered for the life of one fixture, and unregisters it only if the
// registration worked.
class ToolkitClass {
 public:
  ToolkitClass() {
    WNDCLASSW wc{};
    wc.lpszClassName = kClass;
    registered_ = SUCCEEDED(Toolkit_RegisterWindowClass(&wc));
  }
  ~ToolkitClass() {
    if (registered_) Toolkit_UnregisterWindowClass(kClass);
  }
  bool registered_;
};

// Content of a size the test sets; records what the scroll window tells itself.
class ContentWnd : public CQzScrollWnd {
 public:
  HRESULT GetContentSize(SIZE* size) override {
    // A failure code here is how a test says that there is no content at all, which differs from
    // content of size zero.
    if (!hasContent) return E_NOTIMPL;
    *size = content;
    return S_OK;
  }
  BOOL GetScrollSteps(const RECT& client, QZSCROLLSTEPS* steps) override {
    // The base fills the whole structure first, so the page steps and the horizontal values stay
    // its own and only the two vertical values are replaced.
    CQzScrollWnd::GetScrollSteps(client, steps);
    steps->lineY = lineY;
    steps->granularityY = granularityY;
    return TRUE;
  }
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    // Noted before the base handles the message; wParam names the bar that moved.
    if (message == QZSCROLL_SCROLLED) scrolledBars.push_back(static_cast<int>(wParam));
    return CQzScrollWnd::WindowProc(window, message, wParam, lParam);
  }
  // A window whose client area is exactly width x height with no bars shown.
  void Make(int width, int height) {
    // The frame is computed without the scroll-bar styles, which AdjustWindowRectEx does not allow
    // for anyway. The bars the window is created with would therefore take part of the client area
    // until Layout hides those not needed. Content and steps have to be set before this call.
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, WS_POPUP, FALSE, 0);
    ASSERT_EQ(S_OK, Create(0, kClass, L"", WS_POPUP | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, 0, 0,
                           frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr));
    Layout();
  }
  int ClientWidth() {
    RECT c;
    GetClientRect(Window(), &c);
    return c.right;
  }
  // The window goes while this class is still whole. In the base destructor the overrides and the
  // vector they write to would already be gone.
  ~ContentWnd() override { Destroy(); }

  bool hasContent = true;
  SIZE content{100, 100};
  int lineY = 1;
  int granularityY = 1;
  std::vector<int> scrolledBars;
};

class ScrollWnd : public ::testing::Test {
 protected:
  // The test's own window objects are destroyed before the fixture's members, so no window of the
  // class is left when it is unregistered, which would otherwise fail.
  ToolkitClass class_;
};

TEST_F(ScrollWnd, BarsAreNeededOnlyWhenTheContentExceedsTheClientArea) {
  const int bar = GetSystemMetrics(SM_CXVSCROLL), barH = GetSystemMetrics(SM_CYHSCROLL);
  struct Case {
    int cx, cy;
    bool horizontal, vertical;
  };
  const Case cases[] = {
      {200, 150, false, false},            // exactly the client size
      {150, 300, false, true},             // taller only
      {200 - bar, 300, false, true},       // taller, and fits beside the vertical bar
      {200 - bar + 1, 300, true, true},    // taller, and one pixel too wide for the bar
      {300, 150 - barH, true, false},      // wider, and fits above the horizontal bar
      {300, 150 - barH + 1, true, true},
  };
  for (const Case& c : cases) {
    ContentWnd wnd;
    wnd.content = SIZE{c.cx, c.cy};
    wnd.Make(200, 150);
    RECT client;
    GetClientRect(wnd.Window(), &client);  // less any bar the layout showed
    // Both start as true, so a flag that NeedBars leaves unwritten fails the first row.
    bool h = true, v = true;
    wnd.NeedBars(client, &h, &v);
    EXPECT_EQ(c.horizontal, h) << c.cx << "x" << c.cy;
    EXPECT_EQ(c.vertical, v) << c.cx << "x" << c.cy;
  }
}

TEST_F(ScrollWnd, ScrollBarCodesMoveTheVerticalPosition) {
  // The rows are one run on one window, so an expected value builds on the row before: 10 + 75 =
  // 85, 85 - 5 = 80, 80 - 75 = 5, and 5 - 75 stops at 0. A line down at 850 stays there, and the
  // end-of-scroll code moves nothing.
  struct Step {
    WORD code;
    int expected;
  };
  // Content 1000 high in a 150-high client: positions 0 to 850; page step 75 (half the client).
  const Step steps[] = {{SB_LINEDOWN, 5},  {SB_LINEDOWN, 10}, {SB_PAGEDOWN, 85}, {SB_LINEUP, 80},
                        {SB_PAGEUP, 5},    {SB_PAGEUP, 0},    {SB_BOTTOM, 850},  {SB_LINEDOWN, 850},
                        {SB_ENDSCROLL, 850}, {SB_TOP, 0},     {SB_LINEUP, 0}};
  ContentWnd wnd;
  wnd.content = SIZE{150, 1000};
  wnd.lineY = 5;
  wnd.Make(200, 150);
  RECT client;
  GetClientRect(wnd.Window(), &client);
  // The figures below hold only if no horizontal bar takes height; content 150 wide leaves room
  // for the vertical bar alone.
  ASSERT_EQ(150, client.bottom);
  for (const Step& s : steps) {
    SendMessageW(wnd.Window(), WM_VSCROLL, s.code, 0);
    EXPECT_EQ(s.expected, wnd.Vertical().Position()) << "code " << s.code;
    // The thumb of the real bar has to agree with the position the scroller keeps.
    EXPECT_EQ(s.expected, GetScrollPos(wnd.Window(), SB_VERT)) << "code " << s.code;
  }
  // The loop below would pass on an empty list, so at least one notice is required first.
  EXPECT_FALSE(wnd.scrolledBars.empty());
  for (int b : wnd.scrolledBars) EXPECT_EQ(CQzScroller::kVertical, b);
}

TEST_F(ScrollWnd, HalfNotchesOfTheWheelAddUpAndAForwardTurnScrollsUp) {
  ContentWnd wnd;
  wnd.content = SIZE{150, 1000};
  wnd.lineY = 10;
  wnd.Make(200, 150);
  // The turn travels as a signed value in the high word, 120 to a notch, and negative toward the
  // user. The low word, the keys held, is zero.
  auto wheel = [&](short delta) { SendMessageW(wnd.Window(), WM_MOUSEWHEEL, MAKEWPARAM(0, delta), 0); };
  wheel(-60);
  EXPECT_EQ(0, wnd.Vertical().Position()) << "half a notch scrolls nothing";
  wheel(-60);
  EXPECT_EQ(10, wnd.Vertical().Position());
  // Three whole notches in one message count as three lines: 10 + 3 * 10 = 40.
  wheel(-360);
  EXPECT_EQ(40, wnd.Vertical().Position());
  wheel(120);
  EXPECT_EQ(30, wnd.Vertical().Position());
}

TEST_F(ScrollWnd, GranularitySnapsPositionsBelowTheLastPage) {
  struct Case {
    int requested, expected;
  };
  // Content 1000 in 150: the last page starts at 850, the range maximum 999 clamps to it.
  for (const Case& c : {Case{57, 40}, Case{19, 0}, Case{20, 20}, Case{849, 840}, Case{850, 850}, Case{900, 850}}) {
    // Positions round down to a multiple of 20, so 57 gives 40 and 849 gives 840. 850 is no
    // multiple but is kept: from 840 the view ends at 990, and the last 10 pixels could never be
    // reached. A new window for each case keeps one position from affecting the next.
    ContentWnd wnd;
    wnd.content = SIZE{150, 1000};
    wnd.granularityY = 20;
    wnd.Make(200, 150);
    wnd.Vertical().ScrollTo(c.requested, TRUE);
    EXPECT_EQ(c.expected, wnd.Vertical().Position()) << "requested " << c.requested;
  }
}

TEST_F(ScrollWnd, NoContentCollapsesBothBarsAtZero) {
  ContentWnd wnd;
  wnd.content = SIZE{500, 1000};
  wnd.Make(200, 150);
  SendMessageW(wnd.Window(), WM_VSCROLL, SB_BOTTOM, 0);
  // SB_BOTTOM has the same value as SB_RIGHT, so it moves the horizontal bar to its end as well.
  // Both bars must be off zero, or the zeros checked later would prove nothing.
  SendMessageW(wnd.Window(), WM_HSCROLL, SB_BOTTOM, 0);
  ASSERT_GT(wnd.Vertical().Position(), 0);
  ASSERT_GT(wnd.Horizontal().Position(), 0);
  wnd.hasContent = false;
  wnd.Layout();
  for (CQzScroller* s : {&wnd.Horizontal(), &wnd.Vertical()}) {
    EXPECT_EQ(0, s->Position());
    EXPECT_EQ(0, s->Maximum());
    EXPECT_EQ(0, s->Page());
  }
}

TEST_F(ScrollWnd, ShrinkingTheContentKeepsThePositionInRange) {
  ContentWnd wnd;
  wnd.content = SIZE{150, 1000};
  wnd.Make(200, 150);
  SendMessageW(wnd.Window(), WM_VSCROLL, SB_BOTTOM, 0);
  // The position is 850 at this point, and the new content allows at most 400 - 150 = 250.
  wnd.content = SIZE{150, 400};
  wnd.Layout();
  EXPECT_EQ(250, wnd.Vertical().Position());
  int minimum = -1, maximum = -1, page = -1, position = -1;
  wnd.GetVertRange(&minimum, &maximum, &page, &position);
  EXPECT_EQ(0, minimum);
  // The maximum reported is the highest position, 250, and not the last content pixel.
  EXPECT_EQ(250, maximum);
  EXPECT_EQ(150, page);
  EXPECT_EQ(250, position);
}

// The owner of an auto-scroll: a window that passes its messages through it and counts the scroll requests.
class AutoScrollWnd : public CQzWnd {
 public:
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    // The auto-scroll sees a message first, and one it handles does not reach the base.
    if (autoScroll.HandleMessage(window, message, wParam, lParam)) return 0;
    return CQzWnd::WindowProc(window, message, wParam, lParam);
  }
  // Destroyed here because WindowProc uses the member below, which is gone by the time the base
  // destructor runs.
  ~AutoScrollWnd() override { Destroy(); }
  CQzAutoScroll autoScroll;
};

// The scroll requests queued for the window, taken off the queue.
std::vector<MSG> TakeScrollRequests(HWND window) {
  std::vector<MSG> taken;
  // The two message numbers are neighbours, so the filter takes nothing else. Timer messages stay
  // in the queue undispatched, and real ticks cannot add to the requests that the tests count.
  MSG msg;
  while (PeekMessageW(&msg, window, WM_HSCROLL, WM_VSCROLL, PM_REMOVE)) taken.push_back(msg);
  return taken;
}

TEST_F(ScrollWnd, AutoScrollZonesReachBeyondTheClientArea) {
  AutoScrollWnd wnd;
  ASSERT_EQ(S_OK, wnd.Create(0, kClass, L"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
  const RECT inner{10, 10, 10, 10}, outer{30, 30, 30, 30};
  wnd.autoScroll.SetZones(&inner, &outer);
  struct Case {
    int x, y, zone;
  };
  // The inner margin of 10 and the outer one of 30 make the left zone run from -29 to 10, with 11
  // and -30 outside it. On the right of the 200-wide client, 191 and 230 are inside and 231 is
  // not. A corner gives both flags.
  const Case cases[] = {{100, 50, 0},  {10, 50, QZAUTOSCROLL_LEFT},  {11, 50, 0}, {-29, 50, QZAUTOSCROLL_LEFT},
                        {-30, 50, 0},  {191, 50, QZAUTOSCROLL_RIGHT}, {230, 50, QZAUTOSCROLL_RIGHT},
                        {231, 50, 0},  {100, 5, QZAUTOSCROLL_TOP},   {100, 95, QZAUTOSCROLL_BOTTOM},
                        {5, 95, QZAUTOSCROLL_LEFT | QZAUTOSCROLL_BOTTOM}};
  for (const Case& c : cases)
    EXPECT_EQ(c.zone, wnd.autoScroll.HitZone(wnd.Window(), POINT{c.x, c.y})) << c.x << "," << c.y;
}

TEST_F(ScrollWnd, AutoScrollWaitsThenRepeatsTowardTheEdgeAndStopsInside) {
  AutoScrollWnd wnd;
  ASSERT_EQ(S_OK, wnd.Create(0, kClass, L"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
  const RECT inner{10, 10, 10, 10}, outer{30, 30, 30, 30};
  wnd.autoScroll.SetZones(&inner, &outer);
  HWND w = wnd.Window();

  SendMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 120));
  EXPECT_EQ(0u, wnd.autoScroll.TimerId()) << "disabled: nothing starts";
  wnd.autoScroll.Enable(w, TRUE);
  SendMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 120));  // below the bottom edge
  EXPECT_EQ(CQzAutoScroll::kInitialTimer, wnd.autoScroll.TimerId());
  // The ticks are sent by hand, so the test needs no waiting and knows exactly how many there
  // were.
  SendMessageW(w, WM_TIMER, CQzAutoScroll::kInitialTimer, 0);
  EXPECT_EQ(CQzAutoScroll::kRepeatTimer, wnd.autoScroll.TimerId());
  EXPECT_TRUE(TakeScrollRequests(w).empty()) << "the initial delay scrolls nothing";

  SendMessageW(w, WM_TIMER, CQzAutoScroll::kRepeatTimer, 0);
  SendMessageW(w, WM_TIMER, CQzAutoScroll::kRepeatTimer, 0);
  std::vector<MSG> requests = TakeScrollRequests(w);
  ASSERT_EQ(2u, requests.size());
  for (const MSG& m : requests) {
    EXPECT_EQ(static_cast<UINT>(WM_VSCROLL), m.message);
    EXPECT_EQ(static_cast<WPARAM>(SB_LINEDOWN), m.wParam);
  }

  // Client coordinates are signed 16-bit halves; read as unsigned, -5 would be 65531, far to the
  // right of the window. The repeat goes on in the new direction without a second initial delay.
  SendMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-5, 50));  // left of the window
  SendMessageW(w, WM_TIMER, CQzAutoScroll::kRepeatTimer, 0);
  requests = TakeScrollRequests(w);
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ(static_cast<UINT>(WM_HSCROLL), requests[0].message);
  EXPECT_EQ(static_cast<WPARAM>(SB_LINELEFT), requests[0].wParam);

  SendMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 50));  // back inside
  EXPECT_EQ(0u, wnd.autoScroll.TimerId());
  // A tick that comes after the stop must not scroll.
  SendMessageW(w, WM_TIMER, CQzAutoScroll::kRepeatTimer, 0);
  EXPECT_TRUE(TakeScrollRequests(w).empty());

  SendMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 120));
  // Running again, so that the zero below is the effect of WM_CANCELMODE.
  ASSERT_NE(0u, wnd.autoScroll.TimerId());
  SendMessageW(w, WM_CANCELMODE, 0, 0);
  EXPECT_EQ(0u, wnd.autoScroll.TimerId()) << "losing the mouse stops it";
}

}  // namespace
