#include "ui/propgrid/propgridnumbereditor.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "kernel/ui/qzuifont.h"
#include "ui/dialogtemplatebuilder.h"

namespace {
constexpr DWORD kEditorStyle = WS_CHILD | WS_VISIBLE;
constexpr DWORD kEditStyle = 0x56030080;  // child, visible, clip siblings, group, tab stop, auto scroll
constexpr DWORD kSpinnerStyle = WS_CHILD | WS_VISIBLE | UDS_ARROWKEYS;
constexpr int kSpinnerWidth = 12;
constexpr int kSpinnerRange = 100;
constexpr int kNormalFont = 100;
constexpr int kTextCapacity = 260;
int g_runningNumberEditors = 0;
}  // namespace

HRESULT CQzPCCHDlg_Double::RunPopup(const RECT& cell, HWND parent, CQzPropertyCtlControlHandler* valueHandler,
                                    int what) {
  DialogTemplateBuilder builder(kEditorStyle, 0);
  builder.AddItem(L"Edit", kQzPropEditorControl, kEditStyle);
  builder.AddItem(UPDOWN_CLASSW, kQzPropEditorSpinner, kSpinnerStyle);
  flags_ |= kButton | kSpinner;
  startNumber_ = number_;
  return RunEditor(g_runningNumberEditors, builder, cell, parent, valueHandler, what);
}

void CQzPCCHDlg_Double::SetNumber(double value, BOOL redraw) {
  number_ = value;
  mixed_ = false;
  if (redraw) ShowNumber();
}

void CQzPCCHDlg_Double::SetMixed(BOOL mixed) {
  mixed_ = mixed != FALSE;
  ShowNumber();
}

void CQzPCCHDlg_Double::ShowNumber() {
  HWND edit = Edit();
  if (!edit) return;
  showing_ = true;
  SetWindowTextW(edit, mixed_ ? L"" : PropGrid_FormatNumber(params_.format.c_str(), number_).c_str());
  showing_ = false;
  typed_ = false;
}

bool CQzPCCHDlg_Double::Commit() {
  if (!typed_) return false;
  typed_ = false;
  wchar_t text[kTextCapacity] = {};
  HWND edit = Edit();
  const int length = edit ? GetWindowTextLengthW(edit) : 0;
  double value = number_;
  bool taken = false;
  if (edit && length < kTextCapacity) {
    GetWindowTextW(edit, text, kTextCapacity);
    taken = PropGrid_ParseNumber(text, params_.minimum, params_.maximum, &value);
  }
  if (!taken) {
    ShowNumber();  // refused: the number stands
    return false;
  }
  number_ = value;
  mixed_ = false;
  flags_ |= kPending;
  ShowNumber();
  Report(QZPROPCHANGE_STEP);
  return true;
}

void CQzPCCHDlg_Double::Step(int delta) {
  Commit();
  const double base = mixed_ ? params_.neutral : number_;
  number_ = std::clamp(base + delta * params_.smallStep, params_.minimum, params_.maximum);
  mixed_ = false;
  flags_ |= kPending;
  ShowNumber();
  Report(QZPROPCHANGE_STEP);
}

void CQzPCCHDlg_Double::Arrange(HWND dialog) {
  RECT client;
  GetClientRect(dialog, &client);
  const RECT button = ButtonRect();
  const int textHeight = QzGetUIFontTextHeight(kNormalFont, L"Ag");
  const int h = client.bottom - client.top;
  const int top = client.top + (h - textHeight + 1) / 2;
  const int editRight = std::max(static_cast<int>(client.left), static_cast<int>(button.left) - kSpinnerWidth);
  RECT edit{client.left, top, editRight, top + textHeight};
  RECT spin{editRight, client.top, button.left, client.bottom + 1};
  MoveWindow(Edit(), edit.left, edit.top, edit.right - edit.left, edit.bottom - edit.top, TRUE);
  MoveWindow(Spinner(), spin.left, spin.top, spin.right - spin.left, spin.bottom - spin.top, TRUE);
  HRGN region = CreateRectRgnIndirect(&edit);
  HRGN part = CreateRectRgnIndirect(&spin);
  CombineRgn(region, region, part, RGN_OR);
  SetRectRgn(part, button.left, button.top, button.right, button.bottom);
  CombineRgn(region, region, part, RGN_OR);
  DeleteObject(part);
  SetWindowRgn(dialog, region, TRUE);  // the window owns the region now
}

void CQzPCCHDlg_Double::OpenSlider() {
  Commit();
  slider_.SetParameters(params_);
  slider_.SetValue(mixed_ ? params_.neutral : number_);
  slider_.callbackTarget = this;
  flags_ |= kSliderOpen;
  InvalidateRect(window_, nullptr, FALSE);
  slider_.RunPopup(CellInEditor(), window_, valueHandler_, QZPROPSOURCE_DROPDOWN);
  flags_ &= ~kSliderOpen;
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

void CQzPCCHDlg_Double::OnPopupChange(CQzPCH_CallbackInterface* source, int what, int code) {
  if (what != QZPROPSOURCE_DROPDOWN || source != &slider_) return;
  if (slider_.Changed() || code == QZPROPCHANGE_WITHDRAWN) {
    number_ = slider_.Value();
    mixed_ = false;
    ShowNumber();
    if (code != QZPROPCHANGE_WITHDRAWN) flags_ |= kPending;
  }
  if (!slider_.Changed() && code >= QZPROPCHANGE_FINAL) {
    if (window_) PostMessageW(window_, QZWM_PROPEDITOR_FOCUSCHECK, 0, 0);
    return;  // nothing moved: nothing to pass on
  }
  Report(code == QZPROPCHANGE_FINAL ? QZPROPCHANGE_STEP : code);
  if (code == QZPROPCHANGE_FINAL || code == QZPROPCHANGE_WITHDRAWN) {
    if (window_) PostMessageW(window_, QZWM_PROPEDITOR_FOCUSCHECK, 0, 0);
  }
}

INT_PTR CQzPCCHDlg_Double::EditorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SendMessageW(Edit(), WM_SETFONT, reinterpret_cast<WPARAM>(QzGetUIFont(kNormalFont)), FALSE);
      SendMessageW(Spinner(), UDM_SETRANGE32, 0, kSpinnerRange);
      SendMessageW(Spinner(), UDM_SETPOS32, 0, kSpinnerRange / 2);
      ShowNumber();
      PlaceOn(Cell());
      SetFocus(Edit());
      SendMessageW(Edit(), EM_SETSEL, 0, -1);
      return FALSE;
    }
    case WM_SIZE:
      Arrange(dialog);
      return TRUE;
    case WM_PAINT:
      PaintButton(dialog, IsSliderOpen());
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == kQzPropEditorControl) {
        if (HIWORD(wParam) == EN_CHANGE && !showing_) typed_ = true;
        if (HIWORD(wParam) == EN_KILLFOCUS) {
          Commit();
          if (!HoldsFocus() && !IsSliderOpen()) Close(QZPOPUP_END_ENTER);
        }
        return TRUE;
      }
      break;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->idFrom == kQzPropEditorSpinner && header->code == UDN_DELTAPOS) {
        Step(reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta > 0 ? 1 : -1);
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 1);  // the spinner keeps its own position
        return TRUE;
      }
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const RECT button = ButtonRect();
      if (!PtInRect(&button, at) || IsSliderOpen()) break;
      if (static_cast<DWORD>(GetMessageTime()) == slider_.CloseTime()) {
        SetFocus(Edit());  // the click that just closed the slider
        return TRUE;
      }
      OpenSlider();
      return TRUE;
    }
    case QZWM_PROPEDITOR_FOCUSCHECK:
      if (!HoldsFocus()) Close(QZPOPUP_END_ENTER);
      return TRUE;
    case WM_CTLCOLORDLG:
      return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
    case WM_DESTROY:
      if (EndReason() == QZPOPUP_END_ESCAPE) {
        typed_ = false;
        if (flags_ & kPending) {
          number_ = startNumber_;
          Report(QZPROPCHANGE_WITHDRAWN);
        }
      } else {
        Commit();
        if (flags_ & kPending) Report(QZPROPCHANGE_FINAL);
      }
      flags_ &= ~kPending;
      break;
    default:
      break;
  }
  return CQzPropPopupEditor::EditorProc(dialog, message, wParam, lParam);
}
