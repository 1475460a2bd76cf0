// One scroll bar's logic: range, page, line and page steps, positions snapped
// to a granularity, and scrolling the owner's content when the position moves.
// Any window uses it through the small CQzScrollParent interface.
#pragma once

#include <windows.h>

// Messages a scroll window sends itself so that a derived window can take part.
constexpr UINT QZSCROLL_SCROLLED = 1542;      // wParam the bar: the content was scrolled
constexpr UINT QZSCROLL_ADJUSTINFO = 1556;    // wParam the bar, lParam the SCROLLINFO about to be applied

class CQzScrollParent {
 public:
  virtual HWND GetWindow() = 0;
  // May change a scroll-bar update before it is applied.
  virtual void AdjustScrollInfo(int bar, SCROLLINFO* info) = 0;
  virtual void OnScrolled(int bar, int position) = 0;

 protected:
  ~CQzScrollParent() = default;
};

class CQzScroller {
 public:
  enum Bar : int { kHorizontal = 0, kVertical = 1 };

  CQzScroller() = default;
  virtual ~CQzScroller() = default;
  virtual void Reserved() {}

  void Attach(CQzScrollParent* parent, int bar) {
    parent_ = parent;
    bar_ = bar;
  }
  void SetRange(int minValue, int maxValue, int page, int lineStep, int pageStep, int granularity, BOOL redraw);
  // The change of position (new minus old) after clamping and rounding.
  int ScrollTo(int position, BOOL redraw);
  // Applies a scroll-bar code (SB_LINEUP ... SB_BOTTOM) to the bar's current position.
  void HandleScroll(int code, BOOL update);
  void Wheel(int lines);
  void SetKeepBarVisible(BOOL on);
  void ScrollContent(int delta, BOOL update);

  // The largest position: the last page starts there.
  int MaxPosition() const { return page_ >= 2 ? maxValue_ - (page_ - 1) : maxValue_; }
  int Position() const { return position_; }
  int Minimum() const { return minValue_; }
  int Maximum() const { return maxValue_; }
  int Page() const { return page_; }
  int LineStep() const { return lineStep_; }
  int PageStep() const { return pageStep_; }
  int Granularity() const { return granularity_; }
  BOOL KeepsBarVisible() const { return keepBarVisible_; }
  int BarKind() const { return bar_; }

 private:
  HWND Window() const { return parent_ ? parent_->GetWindow() : nullptr; }
  int SystemBar() const { return bar_ == kHorizontal ? SB_HORZ : SB_VERT; }
  int Clamp(int position) const;
  // Moves to a position given in the bar's own terms, then scrolls the content.
  void MoveFrom(const SCROLLINFO& info, int position, BOOL update);

  int maxValue_ = 100;
  int minValue_ = 0;
  int page_ = 1;
  int lineStep_ = 1;
  int pageStep_ = 10;
  int granularity_ = 1;
  BOOL keepBarVisible_ = FALSE;
  int position_ = 0;
  int bar_ = kHorizontal;
  CQzScrollParent* parent_ = nullptr;
};
