/*
 * Edits a caller's text in a pop-up dialog that holds one rich-edit control.
 * QzHidingDialog_EditTextInPlace checks its arguments, loads the control's library, builds the
 * template and runs the dialog. OnInit fills the control from the caller's structure and places
 * the pop-up over the given rectangle, and WM_DESTROY copies the text back unless Escape ended the
 * edit. The structure and its text buffer must therefore stay valid until the call returns.
 */
#include "ui/edittextinplace.h"

#include <richedit.h>

#include "kernel/ui/qzuifont.h"
#include "ui/dialogtemplatebuilder.h"
#include "ui/popupdialog.h"

namespace {

constexpr int kExtraHeight = 4;
constexpr DWORD kEditTextInPlaceEditStyle = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;

HRESULT LoadRichEdit() {
  // Loaded once for the process and kept: the control class must outlive every editor.
  static HMODULE library = LoadLibraryW(L"RICHED20.DLL");
  // A failed load is remembered too, since the static is set once: later calls return the same
  // error without another try.
  return library ? S_OK : QZEDITINPLACE_E_NOLIBRARY;
}

int FontHeight(HWND window, HFONT font) {
  HDC dc = GetDC(window);
  HGDIOBJ previous = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  // The old font goes back in before the DC is released, so the caller's font is not left
  // selected.
  SelectObject(dc, previous);
  ReleaseDC(window, dc);
  return metrics.tmHeight;
}

class CQzEditTextInPlace : public CQzHidingDialog {
 public:
  CQzEditTextInPlace(HWND parent, const RECT& rect, QZEDITTEXTINPLACE* edit)
      : CQzHidingDialog(QZPOPUP_ENTER_CLOSES | QZPOPUP_ESCAPE_CLOSES | (edit->tabEnds ? QZPOPUP_TAB_CLOSES : 0)),
        parent_(parent), rect_(rect), edit_(edit) {}

  INT_PTR DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_INITDIALOG:
        return OnInit(dialog);
      case WM_SIZE: {
        RECT client{};
        GetClientRect(dialog, &client);
        MoveWindow(GetDlgItem(dialog, kEditInPlaceControlId), 0, 0, client.right, client.bottom, TRUE);
        return TRUE;
      }
      case WM_DESTROY:
        // The control still exists at this point, as children are destroyed after their parent
        // gets WM_DESTROY. After Escape the caller's buffer is not touched.
        if (EndReason() != QZPOPUP_END_ESCAPE)
          GetWindowTextW(GetDlgItem(dialog, kEditInPlaceControlId), edit_->text, edit_->maxLength + 1);
        break;
      default:
        break;
    }
    return CQzHidingDialog::DlgProc(dialog, message, wParam, lParam);
  }

 private:
  INT_PTR OnInit(HWND dialog) {
    HWND control = GetDlgItem(dialog, kEditInPlaceControlId);
    HFONT font = edit_->font ? edit_->font : QzGetUIFont(kEditInPlaceFontId);
    SendMessageW(control, EM_EXLIMITTEXT, 0, edit_->maxLength);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SetWindowTextW(control, edit_->text);
    SendMessageW(control, EM_SETSEL, 0, -1);
    RECT place = EditTextInPlace_Placement(rect_, FontHeight(control, font));
    // A pop-up is placed in screen coordinates, so both corners are mapped from the parent's
    // client area.
    MapWindowPoints(parent_, nullptr, reinterpret_cast<POINT*>(&place), 2);
    SetWindowPos(dialog, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SetFocus(control);
    // FALSE keeps the dialog manager from moving the focus away from the control.
    return FALSE;
  }

  HWND parent_;
  RECT rect_;
  QZEDITTEXTINPLACE* edit_;
};

}  // namespace

RECT EditTextInPlace_Placement(const RECT& rect, int fontHeight) {
  const int height = fontHeight + kExtraHeight;
  // With a rect from 10 to 40 and a font height of 16, the height is 20, the top (50 - 20) / 2 =
  // 15 and the bottom 35. An editor taller than the rect sticks out evenly above and below.
  const int top = (rect.top + rect.bottom - height) / 2;
  return RECT{rect.left, top, rect.right, top + height};
}

HRESULT QzHidingDialog_EditTextInPlace(HWND parent, const RECT& rect, QZEDITTEXTINPLACE* edit, int* endReason) {
  // Set first, so a call that fails early still leaves a defined reason.
  if (endReason) *endReason = QZPOPUP_END_OUTSIDE;
  if (!edit || !edit->text) return E_POINTER;
  if (!parent || edit->maxLength < 0) return E_INVALIDARG;
  HRESULT hr = LoadRichEdit();
  if (FAILED(hr)) return hr;
  DialogTemplateBuilder builder(WS_POPUP | WS_VISIBLE | (edit->border ? WS_BORDER : 0), 0);
  builder.AddItem(L"RichEdit20W", kEditInPlaceControlId, kEditTextInPlaceEditStyle | edit->editStyle);
  if (builder.Failed() || !builder.Template()) return E_OUTOFMEMORY;
  CQzEditTextInPlace editor(parent, rect, edit);
  hr = editor.CreateIndirect(builder.Template(), parent, 0);
  if (FAILED(hr)) return hr;
  editor.Run();
  if (endReason) *endReason = editor.EndReason();
  return S_OK;
}
