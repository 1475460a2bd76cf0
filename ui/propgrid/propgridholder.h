// A child window framing one property grid with its companions: an optional
// header line at the top, the category bar below it, and the info pane at
// the bottom, which a bar between grid and pane lets the user make taller or
// shorter (never leaving the grid fewer than eight text lines).
#pragma once

#include <windows.h>

#include "ui/propgrid/propgrid.h"
#include "ui/propgrid/propgridcompanions.h"

class CQzPropertyCtlHolder : public CQzWnd {
 public:
  CQzPropertyCtlHolder();
  ~CQzPropertyCtlHolder() override;

  // Takes the grid (deleted with the holder) and an optional header; E_FAIL without a grid.
  HRESULT Create(CQzPropertyCtl* grid, HWND parent, int id, DWORD infoExStyle, DWORD gridExStyle);
  void SetHeader(CQzPropertyHeaderCtl* header) { header_ = header; }
  void ShowCategoryBar(BOOL show);
  void SetInfoPaneResizable(BOOL resizable) { infoPaneResizable_ = resizable; }
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  CQzPropertyCtl* Grid() const { return grid_; }
  CQzPropertyCtlInfo& Info() { return info_; }
  CQzCategoryCtl& CategoryBar() { return categoryBar_; }
  // The info pane's height as laid out.
  int InfoHeight() const { return shownInfoHeight_; }
  // The bar between grid and info pane, in client coordinates.
  RECT BarRect() const { return bar_; }

  static constexpr int kGridId = 100, kInfoId = 101, kHeaderId = 102, kCategoryId = 103;

 private:
  int OnCreate();
  void Layout();
  int MinGridHeight() const;

  CQzPropertyCtl* grid_ = nullptr;
  CQzPropertyCtlInfo info_;
  CQzPropertyHeaderCtl* header_ = nullptr;
  CQzCategoryCtl categoryBar_;
  BOOL categoryBarShown_ = FALSE;
  BOOL infoPaneResizable_ = TRUE;
  DWORD infoExStyle_ = 0, gridExStyle_ = 0;
  int infoHeight_ = 0;       // wanted
  int shownInfoHeight_ = 0;  // laid out
  RECT bar_{};
  bool dragging_ = false;
  int dragOffset_ = 0;
  bool classHeld_ = false;
};
