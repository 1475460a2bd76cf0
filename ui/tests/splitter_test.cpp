// The splitter driven through its host window the way the user drags its bar:
// presses, moves, releases, Escape and resizes sent to a real window.
#include "ui/splitter.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/tests/uitestwindows.h"

namespace {

// Each host registers this class for itself and its destructor unregisters it, so every test
// starts from a new registration.
constexpr wchar_t kHostClass[] = L"TavroSplitterTestHost";
constexpr int kWidth = 300, kHeight = 200;

// A host window that passes its messages to the splitter first and records
// what the splitter tells it.
class SplitterHost {
 public:
  // The window gets `this` as its creation parameter so that Proc can find the host. The splitter
  // is held by pointer and must outlive the host, so the tests declare it first.
  explicit SplitterHost(CQzSplitter* splitter, bool withPanes = true) : splitter_(splitter) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kHostClass;
    RegisterClassW(&wc);
    // A popup without a border, so the client area is exactly kWidth by kHeight and test
    // coordinates are client pixels.
    window_ = CreateWindowExW(0, kHostClass, L"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr,
                              wc.hInstance, this);
    if (withPanes) {
      first_ = CreateWindowExW(0, L"Static", L"", WS_CHILD, 0, 0, 1, 1, window_, nullptr, nullptr, nullptr);
      second_ = CreateWindowExW(0, L"Static", L"", WS_CHILD, 0, 0, 1, 1, window_, nullptr, nullptr, nullptr);
      splitter_->SetPanes(first_, second_);
    }
    // The size messages sent during CreateWindowExW came before SetPanes, so the first layout has
    // to be asked for here.
    splitter_->LayoutPanes(window_);
  }
  ~SplitterHost() {
    // The window goes first, and its child panes with it, because a class cannot be unregistered
    // while a window of it exists.
    DestroyWindow(window_);
    UnregisterClassW(kHostClass, GetModuleHandleW(nullptr));
  }
  HWND Window() const { return window_; }
  RECT PaneRect(HWND pane) const {
    RECT r;
    GetWindowRect(pane, &r);
    // A RECT passed as two points has both corners turned from screen to client coordinates in one
    // call.
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  void Press(int x, int y) { SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)); }
  void MoveTo(int x, int y) { SendMessageW(window_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y)); }
  void Release(int x, int y) { SendMessageW(window_, WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }
  // Sends two moves, one halfway and one at the end: a drag from (100, 50) to (160, 70) passes
  // (130, 60).
  void Drag(int fromX, int fromY, int toX, int toY) {
    Press(fromX, fromY);
    MoveTo((fromX + toX) / 2, (fromY + toY) / 2);
    MoveTo(toX, toY);
    Release(toX, toY);
  }

  std::vector<UINT> told;
  RECT dragStartFirst{};
  HWND first_ = nullptr, second_ = nullptr;

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The host pointer is stored from the creation parameter; a message arriving before that finds
    // null below and gets the default handling.
    if (message == WM_NCCREATE)
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<SplitterHost*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self || !self->splitter_) return DefWindowProcW(window, message, wParam, lParam);
    if (message == QZSPLITTER_LAYOUT || message == QZSPLITTER_DRAGSTART || message == QZSPLITTER_DRAGEND)
      self->told.push_back(message);
    // The rectangle is copied while the message is being handled, so a test can read it after the
    // drag.
    if (message == QZSPLITTER_DRAGSTART) self->dragStartFirst = *reinterpret_cast<RECT*>(wParam);
    LRESULT result = 0;
    if (self->splitter_->HandleMessage(window, message, wParam, lParam, &result)) return result;
    return DefWindowProcW(window, message, wParam, lParam);
  }
  CQzSplitter* splitter_;
  HWND window_ = nullptr;
};

TEST(Splitter, DraggingTheBarMovesItAndLaysThePanesOutAroundIt) {
  CQzSplitter splitter(100, CQzSplitter::kVertical);
  SplitterHost host(&splitter);
  // The bar is 4 pixels thick by default and centred on its position: at 100 it covers 98 to 102,
  // at 160 it covers 158 to 162.
  EXPECT_EQ(98, host.PaneRect(host.first_).right);
  EXPECT_EQ(102, host.PaneRect(host.second_).left);

  host.Drag(100, 50, 160, 70);
  EXPECT_EQ(160, splitter.GetPosition(host.Window()));
  EXPECT_EQ(158, host.PaneRect(host.first_).right);
  EXPECT_EQ(162, host.PaneRect(host.second_).left);
  EXPECT_EQ(kWidth, host.PaneRect(host.second_).right);
  EXPECT_EQ(kHeight, host.PaneRect(host.first_).bottom);
  // Comparing the whole list also shows that no QZSPLITTER_LAYOUT is sent when the splitter moves
  // the panes itself.
  EXPECT_EQ((std::vector<UINT>{QZSPLITTER_DRAGSTART, QZSPLITTER_DRAGEND}), host.told);
  EXPECT_EQ(98, host.dragStartFirst.right) << "the start notice carries the first pane before the drag";
  EXPECT_EQ(nullptr, GetCapture());
}

TEST(Splitter, APressOffTheBarIsLeftToTheHost) {
  CQzSplitter splitter(100, CQzSplitter::kVertical);
  SplitterHost host(&splitter);
  // The press at 60 misses the bar at 98 to 102, and the moves to 130 and 200 must not pick it up.
  host.Drag(60, 50, 200, 50);
  EXPECT_EQ(100, splitter.GetPosition(host.Window()));
  EXPECT_TRUE(host.told.empty());
}

TEST(Splitter, HorizontalBarFollowsTheMouseDown) {
  CQzSplitter splitter(80, 0);
  SplitterHost host(&splitter);
  // The press is one pixel below the bar's centre, yet the bar ends at 120 and not 119: it takes
  // the mouse position without keeping the offset of the grab.
  host.Drag(150, 81, 10, 120);
  EXPECT_EQ(120, splitter.GetPosition(host.Window()));
  EXPECT_EQ(118, host.PaneRect(host.first_).bottom);
  EXPECT_EQ(kWidth, host.PaneRect(host.first_).right);
}

TEST(Splitter, WithTheThresholdAPressWithoutMovementChangesNothing) {
  CQzSplitter splitter(100, CQzSplitter::kVertical | CQzSplitter::kDragThreshold);
  SplitterHost host(&splitter);
  host.Press(100, 50);
  host.MoveTo(102, 48);  // inside the slop square
  // Two pixels away on both axes is still only a press; further down, three pixels on one axis
  // start the drag.
  EXPECT_EQ(CQzSplitter::kPressed, splitter.State());
  host.Release(102, 48);
  EXPECT_EQ(100, splitter.GetPosition(host.Window()));
  EXPECT_TRUE(host.told.empty());

  host.Press(100, 50);
  host.MoveTo(103, 50);
  EXPECT_EQ(CQzSplitter::kDragging, splitter.State());
  host.Release(103, 50);
  EXPECT_EQ(103, splitter.GetPosition(host.Window()));
  EXPECT_EQ((std::vector<UINT>{QZSPLITTER_DRAGSTART, QZSPLITTER_DRAGEND}), host.told);
}

TEST(Splitter, EscapeAndLosingTheMouseRestoreWhereTheDragStarted) {
  for (UINT cancel : {static_cast<UINT>(WM_KEYDOWN), static_cast<UINT>(WM_COMMAND), static_cast<UINT>(WM_CANCELMODE)}) {
    CQzSplitter splitter(100, CQzSplitter::kVertical);
    SplitterHost host(&splitter);
    host.Press(101, 50);
    host.MoveTo(220, 50);
    ASSERT_EQ(220, splitter.GetPosition(host.Window()));
    // Each message needs its own wParam: the Escape key, the IDCANCEL command, or 0 for
    // WM_CANCELMODE.
    SendMessageW(host.Window(), cancel, cancel == WM_KEYDOWN ? VK_ESCAPE : cancel == WM_COMMAND ? IDCANCEL : 0, 0);
    // The press was at 101 but the bar returns to 100, the position before the drag and not the
    // point of the press.
    EXPECT_EQ(100, splitter.GetPosition(host.Window())) << "message " << cancel;
    EXPECT_EQ(98, host.PaneRect(host.first_).right) << "message " << cancel;
    EXPECT_EQ(nullptr, GetCapture()) << "message " << cancel;
    host.MoveTo(250, 50);
    EXPECT_EQ(100, splitter.GetPosition(host.Window())) << "moves after the cancel do nothing";
    EXPECT_EQ(QZSPLITTER_DRAGEND, host.told.back()) << "message " << cancel;
  }
}

TEST(Splitter, PaneMinimumsAndPositionLimitsClampTheDrag) {
  struct Case {
    int minFirst, minSecond, minPosition, maxPosition, dragTo, expected;
  };
  // With a width of 300, a second minimum of 60 stops the bar at 300 - 60 = 240. A second minimum
  // of -1 also leaves the first one without effect: with 50 and -1 a drag to 0 reaches 0. In the
  // last row the limits are 250 and 200, and 250 is expected.
  const Case cases[] = {
      {50, 60, INT_MIN, INT_MAX, 10, 50},   {50, 60, INT_MIN, INT_MAX, 290, 240},
      {50, -1, INT_MIN, INT_MAX, 0, 0},     {50, -1, INT_MIN, INT_MAX, 299, 299},
      {0, -1, 30, 200, 5, 30},              {0, -1, 30, 200, 280, 200},
      {250, 100, INT_MIN, INT_MAX, 150, 250},  // crossing limits: the first pane's minimum wins
  };
  for (const Case& c : cases) {
    CQzSplitter splitter(100, CQzSplitter::kVertical);
    splitter.SetPaneMinimums(c.minFirst, c.minSecond);
    splitter.SetPositionLimits(c.minPosition, c.maxPosition);
    SplitterHost host(&splitter);
    // The press has to hit the bar to start a drag, and a limit such as a minimum of 250 rules out
    // the initial 100, so the splitter is asked where the bar is.
    host.Drag(splitter.GetNearPosition(host.Window()), 20, c.dragTo, 20);
    EXPECT_EQ(c.expected, splitter.GetPosition(host.Window())) << "drag to " << c.dragTo << " minFirst " << c.minFirst;
  }
}

TEST(Splitter, FarEdgeRatioKeepsTheFarPanesShareOnResize) {
  CQzSplitter splitter(0, CQzSplitter::kVertical | CQzSplitter::kFromFarEdge | CQzSplitter::kKeepRatio);
  SplitterHost host(&splitter);
  host.Drag(150, 20, 225, 20);  // the far pane is 75 of 300 wide
  EXPECT_DOUBLE_EQ(0.25, splitter.Ratio());
  // The ratio of 75 / 300 = 0.25 is kept, so at 400 wide the far pane's share is 100 and the bar
  // stands 300 from the near edge.
  SetWindowPos(host.Window(), nullptr, 0, 0, 400, kHeight, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(100, splitter.GetPosition(host.Window()));
  EXPECT_EQ(300, splitter.GetNearPosition(host.Window()));
  EXPECT_EQ(302, host.PaneRect(host.second_).left);
  EXPECT_EQ(400, host.PaneRect(host.second_).right);
}

TEST(Splitter, HostLayoutModeAsksTheHostInsteadOfMovingPanes) {
  CQzSplitter splitter(40, CQzSplitter::kHostLayout);
  SplitterHost host(&splitter, false);
  // Building the host already ran a layout, which in this mode may have been announced; only
  // notices of the drag should count.
  host.told.clear();
  host.Drag(10, 40, 10, 90);
  EXPECT_EQ(90, splitter.GetPosition(host.Window()));
  ASSERT_GE(host.told.size(), 3u);
  EXPECT_EQ(QZSPLITTER_DRAGSTART, host.told.front());
  EXPECT_EQ(QZSPLITTER_LAYOUT, host.told[1]);
  EXPECT_EQ(QZSPLITTER_DRAGEND, host.told.back());
}

TEST(Splitter, WithoutPanesOrHostLayoutEveryMessageIsIgnored) {
  CQzSplitter splitter(100, CQzSplitter::kVertical);
  SplitterHost host(&splitter, false);
  host.Drag(100, 20, 200, 20);
  EXPECT_EQ(100, splitter.RawPosition());
  EXPECT_TRUE(host.told.empty());
}

TEST(Splitter, BarThicknessSpansAroundThePosition) {
  struct Case {
    int thickness, before, after;
  };
  // Half the thickness, rounded down, lies before the position and the rest after it: 5 gives 2
  // before and 3 after, 1 gives 0 and 1.
  for (const Case& c : {Case{4, -2, 2}, Case{5, -2, 3}, Case{6, -3, 3}, Case{1, 0, 1}}) {
    CQzSplitter splitter(100, CQzSplitter::kVertical);
    splitter.SetBarThickness(c.thickness);
    SplitterHost host(&splitter);
    const RECT bar = splitter.GetBarRect(host.Window());
    EXPECT_EQ(100 + c.before, bar.left) << "thickness " << c.thickness;
    EXPECT_EQ(100 + c.after, bar.right) << "thickness " << c.thickness;
  }
}

TEST(Splitter, ThePaintedGapIsTheButtonFace) {
  CQzSplitter splitter(100, CQzSplitter::kVertical | CQzSplitter::kPaintBar);
  SplitterHost host(&splitter);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), ErasedColourAt(host.Window(), 99, 50));
}

TEST(Splitter, ALockedSplitterDoesNotDrag) {
  CQzSplitter splitter(100, CQzSplitter::kVertical | CQzSplitter::kLocked);
  SplitterHost host(&splitter);
  host.Drag(100, 50, 200, 50);
  EXPECT_EQ(100, splitter.GetPosition(host.Window()));
  EXPECT_TRUE(host.told.empty());
}

}  // namespace
