// The in-place editor of a colour row, over the value cell. Until the
// toolkit's colour control takes its place, the colour is edited as text in
// an edit box ("#RRGGBBAA"); a text that is no colour is refused and the
// colour stands. Escape withdraws every change it reported.
#pragma once

#include "ui/dibblend.h"
#include "ui/propgrideditor.h"

class CQzPCCHDlg_Color : public CQzPropPopupEditor {
 public:
  HRESULT RunPopup(const RECT& cell, HWND parent, CQzPropertyCtlControlHandler* valueHandler, int what);
  void SetColour(const tQZDIBPIXEL& colour, BOOL redraw);
  void SetMixed(BOOL mixed);
  const tQZDIBPIXEL& Colour() const { return colour_; }
  bool IsMixed() const { return mixed_; }
  bool HasPendingChange() const { return (flags_ & kPending) != 0; }
  HWND Control() const { return control_; }

 protected:
  HRESULT AfterCreate() override;
  INT_PTR EditorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  static constexpr DWORD kPending = 0x10;
  void Show();
  bool Commit();
  tQZDIBPIXEL colour_{0, 0, 0, 1.0f};
  tQZDIBPIXEL startColour_{0, 0, 0, 1.0f};
  bool mixed_ = false;
  bool typed_ = false;
  bool showing_ = false;
  HWND control_ = nullptr;
};
