/*
 * Wraps a system tooltip control through the CQzCtl subclass, so the control's messages come to
 * WindowProc here first. Painting can be offered to the owner window, wheel and mouse-leave
 * messages are sent to it, and the rest falls through to the control's own procedure.
 */
#include "ui/tooltipctl.h"

#include <commctrl.h>

namespace {

constexpr UINT kItemPrePaint = CDDS_ITEMPREPAINT;
constexpr UINT kItemStateDefault = CDIS_DEFAULT;

}  // namespace

HRESULT CQzToolTipCtl::Create(HWND owner, DWORD style) {
  ownerWindow_ = owner;
  return CreateEx(TOOLTIPS_CLASSW, L"", style, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner,
                  nullptr, nullptr);
}

int CQzToolTipCtl::ToolCount() const {
  return Window() ? static_cast<int>(SendMessageW(Window(), TTM_GETTOOLCOUNT, 0, 0)) : 0;
}

void CQzToolTipCtl::RemoveAllTools() {
  HWND tip = Window();
  if (!tip) return;
  // The first tool is read each time, since deleting it moves the next one to index 0.
  for (;;) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    if (!SendMessageW(tip, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&tool))) break;
    const int before = ToolCount();
    SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    if (ToolCount() >= before) break;  // a tool that will not go: stop rather than loop for ever
  }
}

LRESULT CQzToolTipCtl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      RemoveAllTools();
      break;
    case WM_PAINT: {
      if (!ownerDraw_ || !ownerWindow_) break;
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      NMCUSTOMDRAW draw{};
      draw.hdr.hwndFrom = window;
      draw.hdr.idFrom = 0;
      draw.hdr.code = NM_CUSTOMDRAW;
      draw.dwDrawStage = kItemPrePaint;
      draw.hdc = dc;
      GetClientRect(window, &draw.rc);
      draw.uItemState = kItemStateDefault;
      // A non-zero answer means the owner has painted, and the control's own painting is skipped.
      // On zero, EndPaint has already validated the window, so without a new invalidation the
      // control would find nothing to paint.
      const LRESULT answer = SendMessageW(ownerWindow_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&draw));
      EndPaint(window, &paint);
      if (answer) return answer;
      // The owner declined: the control paints itself.
      InvalidateRect(window, nullptr, TRUE);
      break;
    }
    case WM_MOUSEWHEEL:
    case WM_MOUSELEAVE:
      if (ownerWindow_) return SendMessageW(ownerWindow_, message, wParam, lParam);
      break;
    default:
      break;
  }
  return CQzCtl::WindowProc(window, message, wParam, lParam);
}
