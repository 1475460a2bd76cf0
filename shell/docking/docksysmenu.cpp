#include "shell/docking/docksysmenu.h"

#include <algorithm>

#include "kernel/text/qzlang.h"
#include "shell/docking/dockarea.h"
#include "shell/docking/dockband.h"
#include "shell/docking/dockwindow.h"

namespace {

bool IsFloating(const DockWindow* w) { return !(w->flags & DOCKF_ATTACHED); }

void Append(HMENU menu, UINT id, UINT text, bool checked, bool enabled) {
  const wchar_t* label = QzGetString(nullptr, text);
  AppendMenuW(menu, MF_STRING | (checked ? MF_CHECKED : MF_UNCHECKED) | (enabled ? MF_ENABLED : MF_GRAYED), id,
              label && label[0] ? label : L"?");
}

// Docking back from the menu: where the window was last docked, else a new
// column at the right end of the main area.
void DockFromMenu(DockWindow* w) {
  DockArea* area = w->manager ? w->manager->mainArea : nullptr;
  if (!area) return;
  RECT client{};
  GetClientRect(area->window, &client);
  const int width = std::max(kDockColumnMinWidth, static_cast<int>(w->floatRect.right - w->floatRect.left));
  const bool remembered = DockWordA_Area(w->dockA) == 0 && (w->dockA & kDockWordColumnNamed);
  const int left = remembered ? DockWordB_Left(w->dockB) : std::max(1, static_cast<int>(client.right) - width);
  const RECT drop{left, 1, left + width, client.bottom - 1};
  const uint32_t a = remembered ? (w->dockA & ~kDockWordTabbed) : DockWordA(0, 0);
  const uint32_t b = remembered ? DockWordB(left, 0, 0, true) : 0;
  DockWindow_DockAt(w, a, b, &drop);
}

// A docked window changes its place with its style: toolbar-style windows
// dock into the frame's band, the others into a dock area; a window in the
// band that stops being toolbar-style floats.
void ToggleToolbarStyle(DockWindow* w) {
  const bool docked = DockWindow_IsDocked(w);
  if (docked) DockWindow_Float(w, w->floatRect);
  // A toolbar-style window always may dock: an attached one floats first.
  if (DockWindow_IsAttachedToFrame(w)) DockWindow_SetState(w, DOCKF_ATTACHED, w->dockA, w->dockB, nullptr);
  w->flags ^= DOCKF_TOOLBAR_STYLE;
  if (w->flags & DOCKF_TOOLBAR_STYLE) w->flags |= DOCKF_ALLOWED;
  SetWindowPos(w->window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  if (!docked) return;
  if (w->flags & DOCKF_TOOLBAR_STYLE) DockWindow_SetState(w, DOCKF_ATTACHED, DockWordA(kDockBandAreaIndex, 0), 0, nullptr);
  else if (w->flags & DOCKF_ALLOWED) DockFromMenu(w);
}

}  // namespace

HMENU DockWindow_BuildSystemMenu(const DockWindow* w) {
  HMENU menu = CreatePopupMenu();
  if (!menu || !w) return menu;
  const bool floating = IsFloating(w);
  // A floating window docks from the menu while docking is allowed, and is
  // attached to the main window while it is not.
  Append(menu, kDockSysFloatToggle, IDS_DOCK_MENU_FLOAT, floating, true);
  if (!(w->flags & DOCKF_TOOLBAR_STYLE)) {
    Append(menu, kDockSysAllowDocking, IDS_DOCK_MENU_ALLOW_DOCKING, (w->flags & DOCKF_ALLOWED) != 0, true);
  }
  if (w->flags & DOCKF_TOOLBAR_CAPABLE) {
    Append(menu, kDockSysToolbarStyle, IDS_DOCK_MENU_TOOLBAR, (w->flags & DOCKF_TOOLBAR_STYLE) != 0, true);
  }
  return menu;
}

UINT DockWindow_ShowSystemMenu(DockWindow* w, POINT screen) {
  if (!w || !w->window) return 0;
  HMENU menu = DockWindow_BuildSystemMenu(w);
  if (!menu) return 0;
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, screen.x,
                                                       screen.y, 0, w->window, nullptr));
  DestroyMenu(menu);
  if (chosen) SendMessageW(w->window, WM_SYSCOMMAND, chosen, 0);
  return chosen;
}

bool DockWindow_OnSysCommand(DockWindow* w, WPARAM command, LPARAM lParam) {
  const UINT id = static_cast<UINT>(command);
  switch (id) {
    case kDockSysFloatToggle:
      if (DockWindow_IsDocked(w)) DockWindow_Float(w, w->floatRect);
      else if (w->flags & DOCKF_ALLOWED) DockFromMenu(w);
      else DockWindow_SetState(w, DOCKF_ATTACHED, w->dockA, w->dockB, nullptr);  // into or out of the frame
      return true;
    case kDockSysAllowDocking:
      if (w->flags & DOCKF_TOOLBAR_STYLE) return true;
      // A docked window that may no longer dock stays attached to the frame
      // where it is; an attached one that may dock again docks where it was.
      if (DockWindow_IsAttachedToFrame(w)) DockFromMenu(w);
      else DockWindow_SetState(w, DOCKF_ALLOWED, w->dockA, w->dockB, nullptr);
      return true;
    case kDockSysToolbarStyle:
      if (!(w->flags & DOCKF_TOOLBAR_CAPABLE)) return true;
      ToggleToolbarStyle(w);
      return true;
    case kDockSysMaximizeInColumn:
      if (DockWindow_IsDocked(w)) DockArea_ToggleMaximize(w->area, w);
      return true;
  }
  switch (id & 0xFFF0) {
    case SC_MINIMIZE:
    case SC_MAXIMIZE:
      return (w->flags & DOCKF_ALLOWED) != 0;
    case SC_KEYMENU:
      // Alt+Space opens the tool window's own menu at its top-left corner.
      if (lParam == L' ') {
        RECT r{};
        GetWindowRect(w->window, &r);
        DockWindow_ShowSystemMenu(w, POINT{r.left, r.top});
        return true;
      }
      return false;
  }
  return false;
}
