// The drop-down slider of a numeric row: a pop-up one row high below the
// value cell holding a trackbar that maps the row's range linearly, with a
// mark at the neutral value. Escape puts back the number it started with.
#pragma once

#include "ui/propgrid/propgrideditor.h"
#include "ui/propgrid/propgridnumbertext.h"

class CQzPCCHDlg_Slider : public CQzPropPopupEditor {
 public:
  // Opens below the cell (parent's client coordinates), as wide as it, and runs until it ends.
  HRESULT RunPopup(const RECT& cell, HWND parent, CQzPropertyCtlControlHandler* valueHandler, int what);
  void SetValue(double value) { value_ = value; }
  void SetParameters(const QzPropNumberParams& params) { params_ = params; }
  double Value() const { return value_; }
  bool Changed() const { return (sliderFlags_ & kChanged) != 0; }
  HWND Trackbar() const { return window_ ? GetDlgItem(window_, kQzPropEditorControl) : nullptr; }
  // Trackbar position of a number, rounded half away from zero.
  static int PositionOf(double value, const QzPropNumberParams& params);

 protected:
  INT_PTR EditorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  static constexpr DWORD kChanged = 0x1;
  double value_ = 0.5;
  double startValue_ = 0.5;
  QzPropNumberParams params_;
  DWORD sliderFlags_ = 0;
};
