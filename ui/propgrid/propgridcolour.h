// The colour value handler: a colour with alpha shown as a swatch over a
// grey and white check, edited in place by the colour editor while its row
// is selected.
#pragma once

#include "ui/images/dibblend.h"
#include "ui/propgrid/propgriddefault.h"

class CQzPCCHDlg_Color;

class CQzPCCH_Color : public CQzPCCH_Default {
 public:
  void OnPopupChange(CQzPCH_CallbackInterface* source, int what, int code) override;
  void Paint(HDC dc, int scrollX, int scrollY) override;
  BOOL Activate(BOOL activate) override;
  BOOL IsPopupOpen() const override { return popup_ != nullptr; }
  BOOL HasPendingPopupChange() const override;

  // first: the colour of the first selected object; otherwise a further one,
  // which makes the row mixed when any channel differs.
  void SetColor(const tQZDIBPIXEL* colour, BOOL first);
  const tQZDIBPIXEL& Color() const { return colour_; }
  CQzPCCHDlg_Color* Popup() const { return popup_; }
  // The swatch inside the text rectangle (scrolled), empty when too small.
  RECT SwatchRect(int scrollX, int scrollY) const;
  // The two fills of the check: the colour over mid grey and over white.
  static void CheckColours(const tQZDIBPIXEL& colour, COLORREF* overGrey, COLORREF* overWhite);

  static CQzPropertyCtlControlHandler* Create();

 private:
  tQZDIBPIXEL colour_{0, 0, 0, 1.0f};
  CQzPCCHDlg_Color* popup_ = nullptr;
};
