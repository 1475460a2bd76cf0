#include "shell/frame/framenotices.h"

#include <vector>

#include "shell/docking/docktypes.h"
#include "shell/app/framecontext.h"
#include "shell/app/framemessages.h"

void Frame_OnMove(FrameContext* context, LPARAM position) {
  if (!context || !context->docks) return;
  // A window may close while it hears the notice: walk a copy of the list.
  std::vector<HWND> windows;
  windows.reserve(context->docks->windows.size());
  for (const DockWindow* window : context->docks->windows)
    if (window && window->window) windows.push_back(window->window);
  for (HWND window : windows)
    if (IsWindow(window)) SendMessageW(window, DOCK_MSG_FRAME_MOVED, 0, position);
}

void Frame_OnContextMenu(FrameContext* context, HWND from, LPARAM position) {
  if (!context || context->busyCount > 0 || context->busyOverlay) return;
  if (!from || from == context->frame || from == context->statusBar || !IsWindow(from)) return;
  if (!IsChild(context->frame, from)) return;
  // From the keyboard (-1, -1) the menu opens at the child's top-left corner.
  if (position == static_cast<LPARAM>(-1) || (LOWORD(position) == 0xFFFF && HIWORD(position) == 0xFFFF)) {
    RECT r{};
    GetWindowRect(from, &r);
    position = MAKELPARAM(static_cast<short>(r.left), static_cast<short>(r.top));
  }
  // The hit code in the low bits names the window menu rather than a menu bar.
  DefWindowProcW(from, WM_SYSCOMMAND, SC_MOUSEMENU | HTSYSMENU, position);
}
