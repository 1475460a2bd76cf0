// The in-place editor of a numeric row: an edit box, a spinner and a
// drop-down button over the value cell. Typed text is taken when the editor
// commits (Enter, Tab, a click elsewhere, the focus leaving it) and only
// when it is one number inside the row's limits; anything else puts the
// number back. The spinner steps by the row's small step; the button opens
// the slider below the cell. Escape withdraws every change it reported.
// Stand-in: the number, typing and spinner are kept here, not through the
// edit-spin binder (ui/controls/uicontrol.h), which replaces them with live
// changes as the user types.
#pragma once

#include "ui/propgrid/propgridnumbertext.h"
#include "ui/propgrid/propgridslider.h"

class CQzPCCHDlg_Double : public CQzPropPopupEditor {
 public:
  HRESULT RunPopup(const RECT& cell, HWND parent, CQzPropertyCtlControlHandler* valueHandler, int what);
  void SetNumber(double value, BOOL redraw);
  void SetMixed(BOOL mixed);
  void SetParameters(const QzPropNumberParams& params) { params_ = params; }
  double Number() const { return number_; }
  bool IsMixed() const { return mixed_; }
  bool HasPendingChange() const { return (flags_ & kPending) != 0; }
  bool IsSliderOpen() const { return (flags_ & kSliderOpen) != 0; }
  HWND Edit() const { return window_ ? GetDlgItem(window_, kQzPropEditorControl) : nullptr; }
  HWND Spinner() const { return window_ ? GetDlgItem(window_, kQzPropEditorSpinner) : nullptr; }
  CQzPCCHDlg_Slider& Slider() { return slider_; }

  void OnPopupChange(CQzPCH_CallbackInterface* source, int what, int code) override;

 protected:
  INT_PTR EditorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  static constexpr DWORD kButton = 0x2, kSpinner = 0x4, kSliderOpen = 0x8, kPending = 0x10;
  void ShowNumber();
  // Takes typed text; true when it changed the number.
  bool Commit();
  void Step(int delta);
  void Arrange(HWND dialog);
  void OpenSlider();

  double number_ = 0.0;
  double startNumber_ = 0.0;
  bool mixed_ = false;
  bool typed_ = false;
  bool showing_ = false;
  QzPropNumberParams params_;
  CQzPCCHDlg_Slider slider_;
};
