// A system tooltip window owned by another window: the owner may paint it
// (custom draw through WM_NOTIFY) and gets the wheel and mouse-leave messages
// that reach the tooltip. The tracking tooltips of the mouse handler use it.
#pragma once

#include <windows.h>

#include "ui/wnd.h"

class CQzToolTipCtl : public CQzCtl {
 public:
  // E_OUTOFMEMORY when the tooltip cannot be made.
  HRESULT Create(HWND owner, DWORD style);
  void RemoveAllTools();
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  void SetOwnerDraw(BOOL on) { ownerDraw_ = on ? TRUE : FALSE; }
  BOOL OwnerDraw() const { return ownerDraw_; }
  HWND OwnerWindow() const { return ownerWindow_; }
  int ToolCount() const;

 private:
  BOOL ownerDraw_ = FALSE;
  HWND ownerWindow_ = nullptr;
};
