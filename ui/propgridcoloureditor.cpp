/*
 * Edits a colour as text in a child edit box and reports the outcome through the base editor. Show
 * writes colour_ into the box and Commit reads it back, which happens only when the box loses the
 * focus or the editor is destroyed, so typing alone reports nothing. kPending records that a
 * change was reported and decides what WM_DESTROY still has to send.
 */
#include "ui/propgridcoloureditor.h"

#include "kernel/qzuifont.h"
#include "ui/dialogtemplatebuilder.h"
#include "ui/propgridcolourtext.h"

namespace {
constexpr DWORD kEditorStyle = WS_CHILD | WS_VISIBLE;
constexpr DWORD kControlStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr int kNormalFont = 100;
constexpr int kTextCapacity = 64;
int g_runningColourEditors = 0;
}  // namespace

HRESULT CQzPCCHDlg_Color::RunPopup(const RECT& cell, HWND parent, CQzPropertyCtlControlHandler* valueHandler,
                                   int what) {
  DialogTemplateBuilder builder(kEditorStyle, WS_EX_CONTROLPARENT);
  // Kept for Escape, so the colour has to be set before the editor is run.
  startColour_ = colour_;
  return RunEditor(g_runningColourEditors, builder, cell, parent, valueHandler, what);
}

HRESULT CQzPCCHDlg_Color::AfterCreate() {
  control_ = CreateWindowExW(0, L"Edit", L"", kControlStyle, 0, 0, 0, 0, window_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kQzPropEditorControl)),
                             GetModuleHandleW(nullptr), nullptr);
  if (!control_) return E_OUTOFMEMORY;
  SendMessageW(control_, WM_SETFONT, reinterpret_cast<WPARAM>(QzGetUIFont(kNormalFont)), FALSE);
  SendMessageW(control_, EM_LIMITTEXT, kTextCapacity - 1, 0);
  Show();
  PlaceOn(Cell());
  RECT client;
  GetClientRect(window_, &client);
  MoveWindow(control_, 0, 0, client.right, client.bottom, TRUE);
  SetFocus(control_);
  SendMessageW(control_, EM_SETSEL, 0, -1);
  return S_OK;
}

void CQzPCCHDlg_Color::SetColour(const tQZDIBPIXEL& colour, BOOL redraw) {
  colour_ = colour;
  mixed_ = false;
  if (redraw) Show();
}

void CQzPCCHDlg_Color::SetMixed(BOOL mixed) {
  mixed_ = mixed != FALSE;
  Show();
}

void CQzPCCHDlg_Color::Show() {
  if (!control_) return;
  // SetWindowTextW sends EN_CHANGE before it returns; showing_ keeps EditorProc from taking that
  // for typing.
  showing_ = true;
  SetWindowTextW(control_, mixed_ ? L"" : PropGrid_FormatColour(colour_).c_str());
  showing_ = false;
  typed_ = false;
}

bool CQzPCCHDlg_Color::Commit() {
  if (!typed_ || !control_) return false;
  // Cleared first, so the Commit at WM_DESTROY does nothing after one at focus loss, unless more
  // was typed in between.
  typed_ = false;
  wchar_t text[kTextCapacity] = {};
  GetWindowTextW(control_, text, kTextCapacity);
  tQZDIBPIXEL colour = colour_;
  if (!PropGrid_ParseColour(text, &colour)) {
    Show();
    return false;
  }
  colour_ = colour;
  mixed_ = false;
  flags_ |= kPending;
  Show();
  Report(QZPROPCHANGE_LIVE);
  return true;
}

INT_PTR CQzPCCHDlg_Color::EditorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return FALSE;
    case WM_SIZE: {
      RECT client;
      GetClientRect(dialog, &client);
      if (control_) MoveWindow(control_, 0, 0, client.right, client.bottom, TRUE);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == kQzPropEditorControl) {
        if (HIWORD(wParam) == EN_CHANGE && !showing_) typed_ = true;
        if (HIWORD(wParam) == EN_KILLFOCUS) {
          Commit();
          if (!HoldsFocus()) Close(QZPOPUP_END_ENTER);
        }
        return TRUE;
      }
      break;
    case QZWM_PROPEDITOR_FOCUSCHECK:
      if (!HoldsFocus()) Close(QZPOPUP_END_ENTER);
      return TRUE;
    case WM_CTLCOLORDLG:
      return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
    case WM_DESTROY:
      // colour_ is put back before the report, so a receiver that reads Colour() gets the starting
      // value. Without an earlier report there is nothing to withdraw.
      if (EndReason() == QZPOPUP_END_ESCAPE) {
        typed_ = false;
        if (flags_ & kPending) {
          colour_ = startColour_;
          Report(QZPROPCHANGE_WITHDRAWN);
        }
      } else {
        // A valid text not yet committed is reported here as LIVE and then as FINAL. kPending and
        // control_ are reset only afterwards, since Commit and the test still need them.
        Commit();
        if (flags_ & kPending) Report(QZPROPCHANGE_FINAL);
      }
      flags_ &= ~kPending;
      control_ = nullptr;
      break;
    default:
      break;
  }
  return CQzPropPopupEditor::EditorProc(dialog, message, wParam, lParam);
}
