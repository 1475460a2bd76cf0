/*
 * Takes a popup out of a menu resource and runs it as a context menu. The loader hands the caller
 * a detached sub-menu, and the tracker destroys the menu it was given, so a loaded handle serves
 * for one showing.
 */
#include "shell/frame/popupmenu.h"

#include "kernel/text/qzlang.h"
#include "shell/frame/frame.h"
#include "shell/frame/menustate.h"
#include "shell/app/programstate.h"

namespace {

BOOL g_popupOpen = FALSE;

HMODULE Resources() {
  HQZLANG language = QzLang_GetCurrent();
  HMODULE module = language ? QzLang_GetModule(language) : nullptr;
  if (module) return module;
  return g_appState.instance ? g_appState.instance : GetModuleHandleW(nullptr);
}

}  // namespace

HMENU Menu_LoadPopup(UINT menuId, int position) {
  HMENU menu = LoadMenuW(Resources(), MAKEINTRESOURCEW(menuId));
  if (!menu) return nullptr;
  HMENU popup = GetSubMenu(menu, position);
  // Detaching keeps the popup alive when its parent is destroyed.
  if (popup) RemoveMenu(menu, static_cast<UINT>(position), MF_BYPOSITION);
  DestroyMenu(menu);
  return popup;
}

UINT Menu_TrackPopup(HWND owner, HMENU menu, const POINT* point, UINT flags) {
  if (!menu) return 0;
  Frame_OnInitMenuPopup(Frame_GetContext(), menu);
  POINT at{};
  if (point) {
    at = *point;
  } else {
    // The position packs two signed 16-bit values. Going through short keeps points left of or
    // above the primary monitor negative: 0xFFF6 becomes -10 instead of 65526.
    const DWORD position = GetMessagePos();
    at.x = static_cast<short>(LOWORD(position));
    at.y = static_cast<short>(HIWORD(position));
  }
  g_popupOpen = TRUE;
  const UINT command = static_cast<UINT>(TrackPopupMenu(menu, flags | TPM_RETURNCMD, at.x, at.y, 0, owner, nullptr));
  g_popupOpen = FALSE;
  DestroyMenu(menu);
  return command;
}

BOOL Menu_IsPopupOpen() { return g_popupOpen; }
