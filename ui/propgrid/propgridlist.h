// The list value handler: one choice out of the row's line-feed separated
// choices, edited in place by the in-place list while its row is selected; a
// double click in the cell picks the next choice.
#pragma once

#include "ui/propgrid/propgriddefault.h"

class CQzPCCHDlg_ListInPlace;

class CQzPCCH_List : public CQzPCCH_Default {
 public:
  HRESULT Init(CQzPropertyCtl* grid, tQZPROPERTYITEM* item) override;
  void OnPopupChange(CQzPCH_CallbackInterface* source, int what, int code) override;
  BOOL Activate(BOOL activate) override;
  BOOL OnMouse(UINT message, int x, int y) override;
  BOOL IsPopupOpen() const override { return popup_ != nullptr; }
  BOOL HasPendingPopupChange() const override;

  // valid: the choice of the first selected object; otherwise a further one,
  // which makes the row mixed when it differs.
  void SetSelection(int index, BOOL valid);
  int Selection() const { return selection_; }
  int Count() const { return count_; }
  void SetChoices(const wchar_t* choices);
  CQzPCCHDlg_ListInPlace* Popup() const { return popup_; }

  static CQzPropertyCtlControlHandler* Create();

 private:
  static constexpr DWORD kOpenAtOnce = 0x2;
  int selection_ = 0;
  int count_ = 0;
  std::wstring choices_;
  CQzPCCHDlg_ListInPlace* popup_ = nullptr;
  DWORD listFlags_ = 0;
};
