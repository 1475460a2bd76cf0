#include "ui/propgrid/propgrideditor.h"

#include "ui/dialogtemplatebuilder.h"
#include "ui/propgrid/propgridhandler.h"

CQzPropPopupEditor::CQzPropPopupEditor() : CQzHidingDialog(kQzPropEditorOptions) {}

HRESULT CQzPropPopupEditor::RunEditor(int& runningCount, const DialogTemplateBuilder& builder, const RECT& cell,
                                      HWND parent, CQzPropertyCtlControlHandler* valueHandler, int what) {
  if (runningCount > 0) return E_FAIL;
  const DLGTEMPLATE* dialogTemplate = builder.Template();
  if (!dialogTemplate) return E_OUTOFMEMORY;
  cell_ = cell;
  valueHandler_ = valueHandler;
  what_ = what;
  ++runningCount;
  HRESULT hr = CreateIndirect(dialogTemplate, parent, 0);
  if (SUCCEEDED(hr)) {
    hr = AfterCreate();
    if (FAILED(hr)) {
      Close(QZPOPUP_END_ESCAPE);
      DisregardFutureMsgs();
      if (Window()) DestroyWindow(Window());
    } else {
      Run();
    }
  }
  --runningCount;
  return hr;
}

void CQzPropPopupEditor::Report(int code) {
  if (callbackTarget) callbackTarget->OnPopupChange(this, what_, code);
}

INT_PTR CQzPropPopupEditor::DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (valueHandler_) valueHandler_->NotifyPopup(nullptr, dialog, message, wParam, lParam);
  return EditorProc(dialog, message, wParam, lParam);
}

INT_PTR CQzPropPopupEditor::EditorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return CQzHidingDialog::DlgProc(dialog, message, wParam, lParam);
}

RECT CQzPropPopupEditor::ButtonRect() const {
  RECT client{};
  if (window_) GetClientRect(window_, &client);
  const int h = client.bottom - client.top;
  RECT button{client.right - h, client.top, client.right, client.bottom};
  if (button.left < client.left) button.left = client.left;
  return button;
}

void CQzPropPopupEditor::PaintButton(HWND dialog, bool pressed) const {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(dialog, &ps);
  RECT button = ButtonRect();
  if (button.right > button.left)
    DrawFrameControl(dc, &button, DFC_SCROLL, DFCS_SCROLLDOWN | (pressed ? DFCS_PUSHED : 0));
  EndPaint(dialog, &ps);
}

bool CQzPropPopupEditor::HoldsFocus() const {
  HWND focus = GetFocus();
  return window_ && focus && (focus == window_ || IsChild(window_, focus));
}

RECT CQzPropPopupEditor::CellInEditor() const {
  RECT r = ScreenCell();
  if (window_) MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

RECT CQzPropPopupEditor::ScreenCell() const {
  RECT r = cell_;
  HWND parent = Parent();
  if (parent) MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void CQzPropPopupEditor::PlaceOn(const RECT& r) {
  SetWindowPos(window_, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
}
