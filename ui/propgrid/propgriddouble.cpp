#include "ui/propgrid/propgriddouble.h"

#include <cmath>
#include <new>

#include "ui/propgrid/propgrid.h"
#include "ui/propgrid/propgridactivation.h"
#include "ui/propgrid/propgridnumbereditor.h"

CQzPropertyCtlControlHandler* CQzPCCH_Double::Create() {
  auto* handler = new (std::nothrow) CQzPCCH_Double();
  if (handler) handler->SetValue(0.0, TRUE, FALSE);
  return handler;
}

void CQzPCCH_Double::SetParameters(double minimum, double maximum, double neutral, double sliderScale,
                                   double precision, double smallStep, double largeStep, DWORD spinFlags,
                                   const wchar_t* format) {
  params_.minimum = minimum;
  params_.maximum = maximum;
  params_.neutral = neutral;
  params_.sliderScale = sliderScale;
  params_.precision = precision;
  params_.smallStep = smallStep;
  params_.largeStep = largeStep;
  params_.spinFlags = spinFlags;
  params_.format = format && *format ? format : L"$1.3f";
  if (!IsMixed()) text_ = PropGrid_FormatNumber(params_.format.c_str(), value_);
}

void CQzPCCH_Double::SetValue(double value, BOOL first, BOOL updateEditor) {
  if (first) {
    value_ = value;
    SetMixed(FALSE);
    text_ = PropGrid_FormatNumber(params_.format.c_str(), value_);
    if (popup_ && updateEditor) popup_->SetNumber(value, TRUE);
    return;
  }
  if (std::fabs(value - value_) > params_.precision / 2) {
    SetMixed(TRUE);
    text_.clear();
    if (popup_) popup_->SetMixed(TRUE);
  }
}

BOOL CQzPCCH_Double::HasPendingPopupChange() const { return popup_ && popup_->HasPendingChange(); }

BOOL CQzPCCH_Double::Activate(BOOL activate) {
  if (!activate) return popup_ ? FALSE : TRUE;
  if (!item_ || !grid_ || (item_->flags & (QZPROPITEM_HIDDEN | QZPROPITEM_DISABLED))) return TRUE;
  if (popup_) return FALSE;
  CQzPCCHDlg_Double editor;
  editor.SetParameters(params_);
  editor.SetNumber(value_, FALSE);
  if (IsMixed()) editor.SetMixed(TRUE);
  PropGrid_RunInPlaceEditor(editor, popup_, this, grid_, item_);
  return TRUE;
}

void CQzPCCH_Double::OnPopupChange(CQzPCH_CallbackInterface* source, int what, int code) {
  if (what != QZPROPSOURCE_INPLACE || !popup_ || source != popup_ || popup_->IsMixed()) return;
  value_ = popup_->Number();
  SetMixed(FALSE);
  text_ = PropGrid_FormatNumber(params_.format.c_str(), value_);
  if (grid_ && item_) grid_->NotifyItemChanged(item_, code);
}
