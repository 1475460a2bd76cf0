/*
 * Runs the rename in a subclassed edit control whose RenameState lives on the heap until
 * WM_NCDESTROY. Enter, Escape and focus loss all meet in Finish, which lets only the first of them
 * count and posts the close. Once Begin has succeeded the window owns the state, so the caller has
 * nothing to free.
 */
#include "ui/renameinplace.h"

#include <commctrl.h>

#include <new>
#include <string>
#include <utility>

#include "kernel/ui/qzuifont.h"

namespace {

constexpr UINT_PTR kRenameSubclassId = 0x7E41;
constexpr int kRenameFontId = 100;
constexpr WPARAM kEscapeChar = 27;

struct RenameState {
  RenameInPlaceApply apply;
  int maxChars;
  bool done;
};

void Finish(HWND edit, RenameState* state, bool apply) {
  if (state->done) return;
  // Set before apply runs, since the callback may move the focus and bring WM_KILLFOCUS back here.
  // After Escape it also stops the focus loss during destruction from applying the text.
  state->done = true;
  if (apply) {
    std::wstring text(static_cast<size_t>(state->maxChars) + 1, L'\0');
    const int got = GetWindowTextW(edit, text.data(), state->maxChars + 1);
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    state->apply(text.c_str());
  }
  PostMessageW(edit, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK RenameProc(HWND edit, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR data) {
  auto* state = reinterpret_cast<RenameState*>(data);
  switch (message) {
    // Inside a dialog, IsDialogMessage would otherwise take Enter and Escape before they arrive as
    // WM_KEYDOWN.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DefSubclassProc(edit, message, wparam, lparam);
    case WM_KEYDOWN:
      if (wparam == VK_RETURN || wparam == VK_ESCAPE) {
        Finish(edit, state, wparam == VK_RETURN);
        return 0;
      }
      break;
    case WM_CHAR:
      // The key press is already handled; its character would make a single-line edit box beep.
      if (wparam == L'\r' || wparam == kEscapeChar) return 0;
      break;
    case WM_KILLFOCUS: Finish(edit, state, true); break;
    case WM_CLOSE: DestroyWindow(edit); return 0;
    case WM_NCDESTROY:
      RemoveWindowSubclass(edit, RenameProc, kRenameSubclassId);
      delete state;
      break;
    default: break;
  }
  return DefSubclassProc(edit, message, wparam, lparam);
}

}  // namespace

HRESULT RenameInPlace_Begin(HWND parent, const RECT& box, const wchar_t* text, int maxChars, HFONT font,
                            RenameInPlaceApply apply) {
  if (!parent || !apply) return E_POINTER;
  if (box.right <= box.left || box.bottom <= box.top || maxChars < 1) return E_INVALIDARG;
  auto* state = new (std::nothrow) RenameState{std::move(apply), maxChars, false};
  if (!state) return E_OUTOFMEMORY;
  HWND edit = CreateWindowExW(0, L"EDIT", text ? text : L"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL,
                              box.left, box.top, box.right - box.left, box.bottom - box.top, parent, nullptr,
                              reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)), nullptr);
  if (!edit) {
    const DWORD error = GetLastError();
    delete state;
    // A last error of 0 would turn into S_OK, hence the substitute.
    return HRESULT_FROM_WIN32(error ? error : ERROR_CANNOT_MAKE);
  }
  SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font ? font : QzGetUIFont(kRenameFontId)), FALSE);
  SendMessageW(edit, EM_LIMITTEXT, static_cast<WPARAM>(maxChars), 0);
  if (!SetWindowSubclass(edit, RenameProc, kRenameSubclassId, reinterpret_cast<DWORD_PTR>(state))) {
    // Without the subclass, WM_NCDESTROY will not free the state.
    delete state;
    DestroyWindow(edit);
    return E_FAIL;
  }
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SetFocus(edit);
  return S_OK;
}
