#include "motion/common/buttontips.h"

#include <commctrl.h>

HWND ButtonTips_Create(HWND window) {
  if (!window) return nullptr;
  // Owned by no window: docking or floating the window may destroy the
  // top-level window it was made under, and its destruction destroys this.
  HWND tips = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, TOOLTIPS_CLASSW, nullptr,
                              WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (tips) SetWindowPos(tips, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return tips;
}

void ButtonTips_Add(HWND tips, HWND button, const wchar_t* text) {
  if (!tips || !button || !text) return;
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  // The tooltip watches the button's own mouse messages.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = GetParent(button);
  tool.uId = reinterpret_cast<UINT_PTR>(button);
  tool.lpszText = const_cast<wchar_t*>(text);
  SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void ButtonTips_Destroy(HWND* tips) {
  if (!tips || !*tips) return;
  DestroyWindow(*tips);
  *tips = nullptr;
}
