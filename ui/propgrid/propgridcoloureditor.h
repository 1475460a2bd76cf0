// The in-place editor of a colour row, over the value cell: a colour control
// with a drop-down arrow, bound to the row's colour. The arrow or the Down
// key opens the drop-down picker; each colour picked there is reported live,
// a dismissed drop-down puts back the colour it started from, and Escape
// withdraws every change the editor reported.
#pragma once

#include <memory>

#include "ui/controls/colorctl.h"
#include "ui/images/dibblend.h"
#include "ui/propgrid/propgrideditor.h"
#include "ui/controls/uicontrol.h"

class CQzPCCHDlg_Color : public CQzPropPopupEditor {
 public:
  CQzPCCHDlg_Color();
  ~CQzPCCHDlg_Color() override;
  HRESULT RunPopup(const RECT& cell, HWND parent, CQzPropertyCtlControlHandler* valueHandler, int what);
  void SetColour(const tQZDIBPIXEL& colour, BOOL redraw);
  void SetMixed(BOOL mixed);
  const tQZDIBPIXEL& Colour() const { return colour_; }
  bool IsMixed() const { return mixed_; }
  bool HasPendingChange() const { return (flags_ & kPending) != 0; }
  HWND Control() const { return control_ ? control_->Window() : nullptr; }
  CQzColorCtl* ColourControl() const { return control_.get(); }

 protected:
  HRESULT AfterCreate() override;
  INT_PTR EditorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  static constexpr DWORD kPending = 0x10;
  void Show();
  void TakeFromBinder();
  tQZDIBPIXEL colour_{0, 0, 0, 1.0f};
  tQZDIBPIXEL startColour_{0, 0, 0, 1.0f};
  bool mixed_ = false;
  std::unique_ptr<CQzColorCtl> control_;
  CQzUIColorControl binder_;
};
