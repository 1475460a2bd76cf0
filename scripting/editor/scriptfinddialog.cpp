/*
 * Runs a modal dialog that edits the caller's string in place. ScriptFindDialog_Ask passes a
 * FindState on its stack to FindProc, which keeps the pointer in DWLP_USER and writes the text
 * back only on OK. The dialog's centre is kept in globals, so the next call opens where the last
 * confirmed one stood.
 */
#include "scripting/editor/scriptfinddialog.h"

#include "scripting/editor/scriptsearch.h"
#include "ui/dialogtemplatebuilder.h"

namespace {

constexpr int kLabelId = 1010;

// Where the dialog's centre was when last closed with OK (none yet: over the editor).
bool g_hasCentre = false;
POINT g_centre{};

struct FindState {
  HWND editor = nullptr;
  std::wstring* text = nullptr;
};

// Built on the first call and kept, since the returned pointer points into the static builder.
const DLGTEMPLATE* FindTemplate() {
  static const DialogTemplateBuilder builder = [] {
    DialogTemplateBuilder b(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 220, 48, L"Find in Script");
    b.Add(L"Static", L"Find &what:", kLabelId, WS_VISIBLE, 7, 9, 40, 8);
    b.Add(L"Edit", L"", IDC_SCRIPT_FIND_TEXT, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 50, 7, 163, 12);
    b.Add(L"Button", L"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 109, 27, 50, 14);
    b.Add(L"Button", L"Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 163, 27, 50, 14);
    return b;
  }();
  return builder.Template();
}

POINT CentreOf(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Moves without resizing: a dialog 400 wide centred on x = 500 gets its left edge at 300.
void PlaceAt(HWND dialog, POINT centre) {
  RECT r{};
  GetWindowRect(dialog, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  SetWindowPos(dialog, nullptr, centre.x - width / 2, centre.y - height / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK FindProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<FindState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      state = reinterpret_cast<FindState*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      // The limit holds for typing, not for text set by the program; the read on OK cuts longer
      // text to the same length.
      SendDlgItemMessageW(dialog, IDC_SCRIPT_FIND_TEXT, EM_LIMITTEXT, kScriptSearchMaxChars, 0);
      SetDlgItemTextW(dialog, IDC_SCRIPT_FIND_TEXT, state->text->c_str());
      PlaceAt(dialog, g_hasCentre ? g_centre : CentreOf(state->editor));
      HWND line = GetDlgItem(dialog, IDC_SCRIPT_FIND_TEXT);
      // Selects the whole line, so that typing replaces the old text.
      SendMessageW(line, EM_SETSEL, 0, -1);
      SetFocus(line);
      return FALSE;  // the focus is set
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        wchar_t text[kScriptSearchMaxChars + 1] = {};
        GetDlgItemTextW(dialog, IDC_SCRIPT_FIND_TEXT, text, static_cast<int>(kScriptSearchMaxChars + 1));
        *state->text = text;
        g_centre = CentreOf(dialog);
        g_hasCentre = true;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      // Esc and the caption's close button arrive here too; text and centre stay as they were.
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

HRESULT ScriptFindDialog_Ask(HWND editor, std::wstring* text) {
  if (!editor || !text) return E_POINTER;
  const DLGTEMPLATE* dialogTemplate = FindTemplate();
  if (!dialogTemplate) return E_OUTOFMEMORY;
  FindState state{editor, text};
  // The owner is the top-level window, which stays disabled while the dialog runs.
  const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialogTemplate, GetAncestor(editor, GA_ROOT),
                                                 &FindProc, reinterpret_cast<LPARAM>(&state));
  if (result == -1) {
    const DWORD error = GetLastError();
    return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
  }
  return result == IDOK ? S_OK : S_FALSE;
}
