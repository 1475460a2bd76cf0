// The numeric value handler: a number shown with the row's format and edited
// in place by the numeric editor while its row is selected.
#pragma once

#include "ui/propgrid/propgriddefault.h"
#include "ui/propgrid/propgridnumbertext.h"

class CQzPCCHDlg_Double;

class CQzPCCH_Double : public CQzPCCH_Default {
 public:
  void OnPopupChange(CQzPCH_CallbackInterface* source, int what, int code) override;
  BOOL Activate(BOOL activate) override;
  BOOL IsPopupOpen() const override { return popup_ != nullptr; }
  BOOL HasPendingPopupChange() const override;

  void SetParameters(double minimum, double maximum, double neutral, double sliderScale, double precision,
                     double smallStep, double largeStep, DWORD spinFlags, const wchar_t* format);
  const QzPropNumberParams& Parameters() const { return params_; }
  // first: the value of the first selected object; otherwise a further one,
  // which makes the row mixed when it differs by more than half the precision.
  void SetValue(double value, BOOL first, BOOL updateEditor);
  double Value() const { return value_; }
  CQzPCCHDlg_Double* Popup() const { return popup_; }

  static CQzPropertyCtlControlHandler* Create();

 private:
  double value_ = 0.0;
  QzPropNumberParams params_;
  CQzPCCHDlg_Double* popup_ = nullptr;
};
