/*
 * Offers a dialog's messages to its skin first; a zero answer, or no skin, leaves the message to
 * the dialog's own procedure.
 */
#include "ui/dialogskinhook.h"

bool CQzDialogSkinHook::Route(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
  if (message == WM_INITDIALOG) {
    skin_.reset(QzDialogSkin_Create());
    // The dialog's own initialisation runs whatever the skin answers.
    if (skin_) skin_->DialogProc(dialog, message, wParam, lParam);
    return false;
  }
  if (!skin_) return false;
  if (message == WM_NCDESTROY) {
    // This is the last message a window gets.
    skin_.reset();
    return false;
  }
  const INT_PTR skinned = skin_->DialogProc(dialog, message, wParam, lParam);
  if (!skinned) return false;
  if (result) *result = skinned;
  return true;
}
