/*
 * Runs a colour control as a pop-up editor and reports its changes to the value handler. The
 * colour is set before RunPopup, which remembers it as the one Escape restores. Show pushes the
 * editor's state through the binder to the control, and TakeFromBinder brings the user's picks
 * back as live reports. Destruction of the window closes the series with one final or withdrawn
 * report, if anything was reported.
 */
#include "ui/propgrid/propgridcoloureditor.h"

#include <cstring>
#include <new>

#include "ui/dialogtemplatebuilder.h"

namespace {
constexpr DWORD kPropGridColourEditorEditorStyle = WS_CHILD | WS_VISIBLE;
constexpr DWORD kControlStyle = QZCOLORCTL_ARROW | QZCOLORCTL_NOTIFY | QZCOLORCTL_KEEPALPHA;
int g_runningColourEditors = 0;

// Compares bits, so 0.0 and -0.0 count as different.
bool SameColour(const tQZDIBPIXEL& a, const tQZDIBPIXEL& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

CQzPCCHDlg_Color::CQzPCCHDlg_Color() : binder_(kQzPropEditorControl) {}

CQzPCCHDlg_Color::~CQzPCCHDlg_Color() = default;

HRESULT CQzPCCHDlg_Color::RunPopup(const RECT& cell, HWND parent, CQzPropertyCtlControlHandler* valueHandler,
                                   int what) {
  DialogTemplateBuilder builder(kPropGridColourEditorEditorStyle, WS_EX_CONTROLPARENT);
  startColour_ = colour_;
  return RunEditor(g_runningColourEditors, builder, cell, parent, valueHandler, what);
}

HRESULT CQzPCCHDlg_Color::AfterCreate() {
  control_.reset(new (std::nothrow) CQzColorCtl());
  if (!control_) return E_OUTOFMEMORY;
  const HRESULT hr = control_->Create(window_, kQzPropEditorControl, kControlStyle, 0);
  if (FAILED(hr)) {
    control_.reset();
    return hr;
  }
  // The editor is placed first, because the control is then sized to the resulting client area.
  PlaceOn(Cell());
  RECT client;
  GetClientRect(window_, &client);
  MoveWindow(control_->Window(), 0, 0, client.right, client.bottom, TRUE);
  Show();
  SetFocus(control_->Window());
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
  binder_.SetColor(colour_);
  binder_.SetMixedColor(colour_);
  binder_.SetMixed(mixed_);
  // Before the window exists only the binder is loaded; AfterCreate calls Show again to fill the
  // control.
  if (window_) binder_.Update(window_, FALSE);
}

void CQzPCCHDlg_Color::TakeFromBinder() {
  // Notifications that leave both colour and mixed state as they were end here, so they cause no
  // report.
  const bool changed = !SameColour(colour_, binder_.Color()) || mixed_ != binder_.IsMixed();
  if (!changed) return;
  colour_ = binder_.Color();
  mixed_ = binder_.IsMixed();
  if (mixed_) return;
  flags_ |= kPending;
  Report(QZPROPCHANGE_LIVE);
}

INT_PTR CQzPCCHDlg_Color::EditorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return FALSE;
    case WM_SIZE: {
      RECT client;
      GetClientRect(dialog, &client);
      // WM_SIZE can arrive before AfterCreate has made the control.
      if (Control()) MoveWindow(Control(), 0, 0, client.right, client.bottom, TRUE);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == kQzPropEditorControl) {
        int kind = QZUICHANGE_NONE;
        if (binder_.OnDialogMessage(dialog, message, wParam, lParam, nullptr, &kind) && kind != QZUICHANGE_NONE &&
            kind != QZUICHANGE_STARTED)
          TakeFromBinder();
        return TRUE;
      }
      break;
    case QZWM_PROPEDITOR_FOCUSCHECK:
      // The drop-down's picker may hold the focus while it is open.
      if (!HoldsFocus() && !(control_ && control_->IsDropDownOpen())) Close(QZPOPUP_END_ENTER);
      return TRUE;
    case WM_CTLCOLORDLG:
      return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
    case WM_DESTROY:
      // Escape puts the start colour back before reporting, so the handler reads that one. The
      // pending flag is cleared only after the report, and without it nothing is sent.
      if (EndReason() == QZPOPUP_END_ESCAPE) {
        if (flags_ & kPending) {
          colour_ = startColour_;
          Report(QZPROPCHANGE_WITHDRAWN);
        }
      } else if (flags_ & kPending) {
        Report(QZPROPCHANGE_FINAL);
      }
      flags_ &= ~kPending;
      break;
    case WM_NCDESTROY:
      // Child windows are destroyed between WM_DESTROY and this message, so the control object
      // outlives its window.
      control_.reset();
      break;
    default:
      break;
  }
  return CQzPropPopupEditor::EditorProc(dialog, message, wParam, lParam);
}
