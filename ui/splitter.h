// A window-less divider of a host window's client area into two panes along
// one axis, with a bar the user drags. The host passes its messages to
// HandleMessage first; the splitter answers the cursor, the drag with mouse
// capture, cancelling and the host's size changes, and moves the two pane
// windows itself or, in host-layout mode, asks the host to lay itself out.
#pragma once

#include <windows.h>

#include <climits>

// Messages to the host.
constexpr UINT QZSPLITTER_LAYOUT = 1541;      // as WM_SIZE: wParam the show state, lParam width and height
constexpr UINT QZSPLITTER_DRAGSTART = 1543;   // wParam, lParam: the first and second panes' client rectangles
constexpr UINT QZSPLITTER_DRAGEND = 1544;

class CQzSplitter {
 public:
  enum Flags : int {
    kVertical = 0x1,        // panes side by side, the position runs along x
    kDragThreshold = 0x2,   // a press starts the drag only once the mouse moves more than 2 pixels
    kHostLayout = 0x4,      // the host lays out on QZSPLITTER_LAYOUT instead of the splitter moving panes
    kIgnoreSize = 0x8,
    kPaintBar = 0x10,       // the bar's gap is filled with the button face on WM_ERASEBKGND
    kNoRedraw = 0x20,
    kFromFarEdge = 0x80,    // the position is the distance from the right or bottom edge
    kKeepRatio = 0x100,     // the position is kept as a share of the extent
    kNoFocus = 0x200,
    kLocked = 0x400,
  };
  enum DragState : int { kIdle = 0, kPressed = 1, kDragging = 2 };
  static constexpr int kDragSlop = 2;

  CQzSplitter(int position, int flags);
  virtual ~CQzSplitter() = default;

  void SetBarThickness(int thickness);
  const RECT& BarExtent() const { return barRect_; }
  int PositionFromRatio(HWND host, double ratio) const;
  double RatioFromPosition(HWND host, int position) const;
  void GetLimits(HWND host, int* low, int* high) const;
  int GetPosition(HWND host) const;
  int GetNearPosition(HWND host) const;
  RECT GetBarRect(HWND host) const;
  // Sets the first pane's far edge and the second pane's near edge; the other edges stay.
  void GetPaneRects(HWND host, RECT* first, RECT* second) const;
  void SetPosition(HWND host, int position, BOOL raw);
  void LayoutPanes(HWND host);
  // Non-zero when the splitter consumed the message; the host then returns *result.
  BOOL HandleMessage(HWND host, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

  void SetPanes(HWND first, HWND second) {
    firstPane_ = first;
    secondPane_ = second;
  }
  HWND FirstPane() const { return firstPane_; }
  HWND SecondPane() const { return secondPane_; }
  void SetPositionLimits(int minPosition, int maxPosition) {
    minPosition_ = minPosition;
    maxPosition_ = maxPosition;
  }
  // The pane minimums apply only while minSecond is not negative.
  void SetPaneMinimums(int minFirst, int minSecond) {
    minFirstPane_ = minFirst;
    minSecondPane_ = minSecond;
  }
  int Flags() const { return flags_; }
  void SetFlags(int flags) { flags_ = flags; }
  double Ratio() const { return ratio_; }
  void SetRatio(double ratio) { ratio_ = ratio; }
  int RawPosition() const { return position_; }
  int State() const { return dragState_; }
  bool IsHover() const { return hover_ != 0; }

 private:
  bool Vertical() const { return (flags_ & kVertical) != 0; }
  int Extent(HWND host) const;
  bool OnBar(HWND host, POINT point) const;
  void NotifyDrag(HWND host, UINT message) const;
  void EndCapture();
  // The messages HandleMessage takes, one each.
  BOOL OnSize(HWND host);
  BOOL OnSetCursor(HWND host, LPARAM lParam, LRESULT* result);
  BOOL OnButtonDown(HWND host, POINT point);
  BOOL OnMouseMove(HWND host, POINT point);
  BOOL OnButtonUp(HWND host);
  // Puts the bar back where the drag began: TRUE when a press or drag was under way.
  BOOL CancelDrag(HWND host);
  BOOL PaintBar(HWND host, HDC dc, LRESULT* result);

  int position_;
  double ratio_ = 0.5;
  int dragStartPosition_ = 0;
  double dragStartRatio_ = 0.5;
  int flags_;
  int dragState_ = kIdle;
  int hover_ = 0;
  POINT pressPoint_{0, 0};
  HWND firstPane_ = nullptr;
  HWND secondPane_ = nullptr;
  int minPosition_ = INT_MIN;
  int maxPosition_ = INT_MAX;
  int minFirstPane_ = INT_MIN;
  int minSecondPane_ = INT_MIN;
  int capturing_ = 0;
  RECT barRect_{-2, -2, 2, 2};
};
