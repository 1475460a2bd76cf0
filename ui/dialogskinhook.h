// The skin's look for a dialog that has its own dialog procedure (not the
// toolkit's dialog class): the procedure asks the hook first and returns its
// answer when it took the message. The hook makes the dialog's skin on
// WM_INITDIALOG (none without an installed dialog skin service) and lets it
// go on WM_NCDESTROY.
#pragma once

#include <windows.h>

#include <memory>

#include "framework/skinservice.h"

class CQzDialogSkinHook {
 public:
  // True when the skin took the message; *result is then the procedure's value.
  bool Route(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result);

 private:
  std::unique_ptr<IQzDialogSkin> skin_;
};
