/*
 * Keeps a row's choice as an index together with the line shown for it. Activate edits it through
 * an in-place list held on its own stack, with popup_ pointing at it just while it runs. Changes
 * come back through OnPopupChange, which stores the index and passes the change code on to the
 * grid. A press in the cell sets a flag that makes the next editor open its drop-down at once.
 */
#include "ui/propgrid/propgridlist.h"

#include <new>

#include "ui/propgrid/propgrid.h"
#include "ui/propgrid/propgridactivation.h"
#include "ui/propgrid/propgridlisteditor.h"

CQzPropertyCtlControlHandler* CQzPCCH_List::Create() { return new (std::nothrow) CQzPCCH_List(); }

HRESULT CQzPCCH_List::Init(CQzPropertyCtl* grid, tQZPROPERTYITEM* item) {
  const HRESULT hr = CQzPCCH_Default::Init(grid, item);
  if (FAILED(hr)) return hr;
  SetChoices(item && item->desc ? PropDesc_Text(item->desc->choices) : L"");
  return S_OK;
}

void CQzPCCH_List::SetChoices(const wchar_t* choices) {
  choices_ = choices ? choices : L"";
  count_ = static_cast<int>(PropGrid_SplitChoices(choices_).size());
  if (!IsMixed()) SetSelection(selection_, TRUE);
}

void CQzPCCH_List::SetSelection(int index, BOOL valid) {
  if (!valid) {
    // A further object with the same index leaves the row as it is; a different one makes it
    // mixed, with an empty text.
    if (index == selection_) return;
    SetMixed(TRUE);
    text_.clear();
    return;
  }
  selection_ = index;
  SetMixed(FALSE);
  const std::vector<std::wstring> lines = PropGrid_SplitChoices(choices_);
  if (lines.empty()) {
    text_.clear();
    return;
  }
  const std::wstring& line = index >= 0 && index < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(index)]
                                                                                   : lines[0];
  text_ = line.substr(0, kQzPropChoiceLimit);
}

BOOL CQzPCCH_List::HasPendingPopupChange() const { return popup_ && popup_->HasPendingChange(); }

BOOL CQzPCCH_List::OnMouse(UINT message, int x, int y) {
  if (message == WM_LBUTTONDBLCLK && grid_ && item_) {
    // Wraps round: with 3 choices, 2 is followed by 0, and a mixed row starts at 0.
    SetSelection(IsMixed() || selection_ + 1 >= count_ ? 0 : selection_ + 1, TRUE);
    grid_->NotifyItemChanged(item_, QZPROPCHANGE_FINAL);
  } else if (message == WM_LBUTTONDOWN) {
    listFlags_ |= kOpenAtOnce;
  }
  return CQzPCCH_Default::OnMouse(message, x, y);
}

BOOL CQzPCCH_List::Activate(BOOL activate) {
  if (!activate) {
    if (!popup_) return TRUE;
    // Refuses even after asking for the close: popup_ is cleared only once RunPopup returns, and
    // SelectItem tries again by posted message.
    popup_->Close(QZPOPUP_END_ENTER);
    return FALSE;
  }
  if (!item_ || !grid_ || (item_->flags & (QZPROPITEM_HIDDEN | QZPROPITEM_DISABLED))) return TRUE;
  if (popup_) return FALSE;
  CQzPCCHDlg_ListInPlace editor;
  editor.SetChoices(choices_);
  editor.SetSelection(selection_, IsMixed() != FALSE);
  editor.callbackTarget = this;
  popup_ = &editor;
  const BOOL openAtOnce = (listFlags_ & kOpenAtOnce) != 0;
  {
    PropGridActivation activation(grid_);
    editor.RunPopup(PropGrid_ValueCell(grid_, item_), grid_->Window(), this, QZPROPSOURCE_INPLACE, openAtOnce);
    // Cleared before AfterEditor, so the handler no longer counts as open there.
    popup_ = nullptr;
    listFlags_ &= ~kOpenAtOnce;
    activation.AfterEditor(editor.EndReason());
  }
  return TRUE;
}

void CQzPCCH_List::OnPopupChange(CQzPCH_CallbackInterface* source, int what, int code) {
  if (what != QZPROPSOURCE_INPLACE || !popup_ || source != popup_ || popup_->IsMixed()) return;
  SetSelection(popup_->Selection(), TRUE);
  if (grid_ && item_) grid_->NotifyItemChanged(item_, code);
}
