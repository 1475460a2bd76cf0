/*
 * Lets the user edit the scope settings in a modal dialog whose template is assembled in memory.
 * The dialog procedure changes a copy with every click, and the caller's settings are overwritten
 * only after OK and only if a value differs, so cancelling needs no undo.
 */
#include "preview/scopes/scopesdialog.h"

#include <cstring>
#include <vector>

#include "preview/scopes/scopeswindow.h"

namespace {

// An in-memory dialog template of a few controls.
class TemplateBuilder {
 public:
  // Writes the fixed part and the variable fields that must follow it in this order: menu, class,
  // title, then font size and name, which DS_SETFONT requires. `items` must equal the number of
  // Item calls that follow.
  void Header(const wchar_t* title, short cx, short cy, WORD items) {
    DLGTEMPLATE t{};
    t.style = DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.cdit = items;
    t.cx = cx;
    t.cy = cy;
    Put(&t, sizeof(t));
    Word(0);  // no menu
    Word(0);  // default class
    Text(title);
    Word(8);
    Text(L"MS Shell Dlg");
  }
  void Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD klass, const wchar_t* text) {
    // Windows expects each item to start on a 4-byte boundary, and the texts before it can end
    // anywhere.
    Align();
    DLGITEMTEMPLATE i{};
    i.style = style | WS_CHILD | WS_VISIBLE;
    i.x = x;
    i.y = y;
    i.cx = cx;
    i.cy = cy;
    i.id = id;
    Put(&i, sizeof(i));
    // 0xFFFF says that a predefined class number follows instead of a class name.
    Word(0xFFFF);
    Word(klass);
    Text(text);
    Word(0);  // no creation data
  }
  // Valid only until something more is appended, as the vector may move its bytes.
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(bytes_.data()); }

 private:
  void Put(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
  }
  void Word(WORD w) { Put(&w, sizeof(w)); }
  void Text(const wchar_t* s) { Put(s, (wcslen(s) + 1) * sizeof(wchar_t)); }
  void Align() {
    while (bytes_.size() % 4) bytes_.push_back(0);
  }
  std::vector<uint8_t> bytes_;
};

constexpr WORD kButtonClass = 0x0080;

// What the dialog edits and the window that asked for it (a modal dialog's
// owner is the top-level window, not the scopes window inside it).
struct ScopesDialogRun {
  // Points to the copy on the stack of ScopesDialog_Run, which outlives the dialog because the
  // call is modal.
  ScopeSettings* settings;
  HWND asker;
};

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  ScopesDialogRun* run = reinterpret_cast<ScopesDialogRun*>(GetWindowLongPtrW(dialog, DWLP_USER));
  // Null until WM_INITDIALOG has stored the pointer, and messages such as WM_SETFONT come before
  // that.
  ScopeSettings* s = run ? run->settings : nullptr;
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      run = reinterpret_cast<ScopesDialogRun*>(lParam);
      s = run->settings;
      // The exact comparison works because 7.5 has an exact binary form.
      CheckDlgButton(dialog, kScopesSetupCheck, s->setup == 7.5 ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, kScopesStudioCheck,
                     s->blackCode == 16.0 && s->codeRange == 219.0 ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kScopesSetupCheck:
          s->setup = IsDlgButtonChecked(dialog, kScopesSetupCheck) == BST_CHECKED ? 7.5 : 0.0;
          return TRUE;
        case kScopesStudioCheck: {
          const bool studio = IsDlgButtonChecked(dialog, kScopesStudioCheck) == BST_CHECKED;
          // Black code and range change together: 16 + 219 ends at 235, 0 + 255 at 255. Any other
          // pair shows as unchecked and stays as it is until the box is clicked.
          s->blackCode = studio ? 16.0 : 0.0;
          s->codeRange = studio ? 219.0 : 255.0;
          return TRUE;
        }
        case IDOK:
        // Escape and the close button also arrive as IDCANCEL. The id becomes the dialog's result.
        case IDCANCEL:
          EndDialog(dialog, LOWORD(wParam));
          return TRUE;
      }
      break;
    case WM_HELP:
      // The dialog's help is the scopes window's topic: the window that asked passes it on.
      if (run && run->asker) SendMessageW(run->asker, WM_HELP, wParam, lParam);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

bool ScopesDialog_Run(HWND owner, ScopeSettings* settings) {
  if (!settings) return false;
  TemplateBuilder b;
  b.Header(kScopesSettingsTitle, 200, 78, 4);
  b.Item(BS_AUTOCHECKBOX | WS_TABSTOP, 10, 10, 180, 12, kScopesSetupCheck, kButtonClass, L"7.5 IRE setup");
  b.Item(BS_AUTOCHECKBOX | WS_TABSTOP, 10, 26, 180, 12, kScopesStudioCheck, kButtonClass,
         L"Studio RGB (16 to 235)");
  b.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 86, 54, 50, 14, IDOK, kButtonClass, L"OK");
  b.Item(BS_PUSHBUTTON | WS_TABSTOP, 142, 54, 50, 14, IDCANCEL, kButtonClass, L"Cancel");
  ScopeSettings copy = *settings;
  ScopesDialogRun run{&copy, owner};
  const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), b.Get(), owner, &DialogProc,
                                                 reinterpret_cast<LPARAM>(&run));
  // A dialog that could not be created returns 0 or -1, so failure counts as a cancel.
  if (result != IDOK) return false;
  // OK without a change also returns false, so true means that the settings really differ.
  if (copy.setup == settings->setup && copy.blackCode == settings->blackCode && copy.codeRange == settings->codeRange)
    return false;
  *settings = copy;
  return true;
}
