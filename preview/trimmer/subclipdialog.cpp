/*
 * Builds a small modal dialog in memory and runs it on the caller's SubclipDialogData. Proc
 * reaches that struct through a pointer kept in the dialog's window data, so it must stay valid
 * until SubclipDialog_Run returns. The controls are filled from it once, and it is written back
 * only on OK, so Cancel leaves the caller's values as they were.
 */
#include "preview/trimmer/subclipdialog.h"

#include <cwchar>

#include "kernel/text/qzlang.h"
#include "ui/dialogtemplatebuilder.h"

namespace {

constexpr short kWidth = 220;
constexpr short kHeight = 72;
constexpr int kTextChars = 128;

constexpr UINT kIdsSubclipTitle = 16480;  // "Create Subclip"

// Falls back to the given text when the id has no string; `out` must hold kTextChars characters
// and is returned so the call can stand as an argument.
const wchar_t* Text(UINT id, const wchar_t* fallback, wchar_t* out) {
  if (QzLoadString(nullptr, id, out, kTextChars) <= 0) lstrcpynW(out, fallback, kTextChars);
  return out;
}

void CentreOnOwner(HWND dialog) {
  HWND owner = GetWindow(dialog, GW_OWNER);
  RECT o{}, d{};
  // Without a usable owner rectangle the dialog is centred on the primary monitor's work area.
  if (!owner || !GetWindowRect(owner, &o)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &o, 0);
  GetWindowRect(dialog, &d);
  const int w = d.right - d.left, h = d.bottom - d.top;
  SetWindowPos(dialog, nullptr, o.left + (o.right - o.left - w) / 2, o.top + (o.bottom - o.top - h) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null until WM_INITDIALOG has stored it; messages that come earlier must not touch `data`.
  auto* data = reinterpret_cast<SubclipDialogData*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      data = reinterpret_cast<SubclipDialogData*>(lparam);
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      // One less than the buffer, so 519 characters and the terminator fit when OK reads the text
      // back.
      SendDlgItemMessageW(dialog, kSubclipDialogName, EM_LIMITTEXT, kSubclipNameChars - 1, 0);
      SetDlgItemTextW(dialog, kSubclipDialogName, data->name);
      CheckDlgButton(dialog, kSubclipDialogReverse, data->reverse ? BST_CHECKED : BST_UNCHECKED);
      CentreOnOwner(dialog);
      // TRUE lets the system put the focus on the first tab stop, the name field.
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        GetDlgItemTextW(dialog, kSubclipDialogName, data->name, kSubclipNameChars);
        data->reverse = IsDlgButtonChecked(dialog, kSubclipDialogReverse) == BST_CHECKED;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

HRESULT SubclipDialog_Run(HWND owner, SubclipDialogData* data) {
  if (!data) return E_POINTER;
  wchar_t title[kTextChars];
  DialogTemplateBuilder b(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, kWidth, kHeight,
                          Text(kIdsSubclipTitle, L"Create Subclip", title));
  b.Add(L"Static", L"&Name:", 0xFFFF, SS_LEFT | WS_VISIBLE, 7, 9, 40, 9);
  b.Add(L"Edit", L"", kSubclipDialogName, ES_AUTOHSCROLL | WS_BORDER | WS_VISIBLE | WS_TABSTOP, 50, 7, kWidth - 57, 13);
  b.Add(L"Button", L"&Reverse", kSubclipDialogReverse, BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP, 50, 26, 100, 10);
  b.Add(L"Button", L"OK", IDOK, BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, kWidth - 116, kHeight - 21, 50, 14);
  b.Add(L"Button", L"Cancel", IDCANCEL, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, kWidth - 57, kHeight - 21, 50, 14);
  const DLGTEMPLATE* dialogTemplate = b.Template();
  if (!dialogTemplate) return E_OUTOFMEMORY;
  const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialogTemplate, owner, Proc,
                                                 reinterpret_cast<LPARAM>(data));
  // -1 means the dialog could not be created.
  if (result == -1) return HRESULT_FROM_WIN32(GetLastError());
  return result == IDOK ? S_OK : S_FALSE;
}
