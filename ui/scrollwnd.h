// A window whose content can be larger than its client area: the derived
// window reports the content size, the scroll window decides which bars are
// needed, keeps a scroller per direction and turns scroll-bar, wheel and size
// messages into positions and scrolling of the window content.
#pragma once

#include <windows.h>

#include "ui/scroller.h"
#include "ui/wnd.h"

// What GetScrollSteps fills, in order.
struct QZSCROLLSTEPS {
  int pageX, pageY, lineX, lineY, granularityX, granularityY;
};

class CQzScrollWnd : public CQzWnd, public CQzScrollParent {
 public:
  CQzScrollWnd();
  ~CQzScrollWnd() override = default;

  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  virtual void Reserved2() {}
  // The content's size; E_NOTIMPL (the base) means nothing to scroll.
  virtual HRESULT GetContentSize(SIZE* size);
  // Base: half the client width and height per page, 1 per line, no rounding.
  virtual BOOL GetScrollSteps(const RECT& client, QZSCROLLSTEPS* steps);

  // Recomputes both bars from the content size; derived windows call it when the content changes.
  void Layout();
  void NeedBars(const RECT& client, bool* horizontal, bool* vertical);
  BOOL ScrollToPos(int x, int y, UINT flags);
  void GetHorzRange(int* minimum, int* maximum, int* page, int* position);
  void GetVertRange(int* minimum, int* maximum, int* page, int* position);

  CQzScroller& Horizontal() { return horizontal_; }
  CQzScroller& Vertical() { return vertical_; }

  // CQzScrollParent
  HWND GetWindow() override { return Window(); }
  void AdjustScrollInfo(int bar, SCROLLINFO* info) override;
  void OnScrolled(int bar, int position) override;

 private:
  void GetRange(const CQzScroller& scroller, DWORD style, int* minimum, int* maximum, int* page, int* position);
  void LayoutBar(CQzScroller& scroller, bool needed, int clientExtent, int contentExtent, int line, int page,
                 int granularity);

  CQzScroller horizontal_;
  CQzScroller vertical_;
  int wheelRemainder_ = 0;
  int inLayout_ = 0;
};
