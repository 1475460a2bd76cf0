/*
 * Sends the root owner a WM_HELP whose copied request names the dialog and its help context.
 */
#include "ui/dialoghelp.h"

bool DialogHelp_AskOwner(HWND dialog, const HELPINFO* info, DWORD context) {
  HWND frame = GetAncestor(dialog, GA_ROOTOWNER);
  // A window without an owner is its own root owner.
  if (!frame || frame == dialog) return false;
  HELPINFO forwarded{};
  if (info) forwarded = *info;
  forwarded.cbSize = sizeof(forwarded);
  forwarded.iContextType = HELPINFO_WINDOW;
  forwarded.iCtrlId = 0;
  forwarded.hItemHandle = dialog;
  forwarded.dwContextId = context;
  SendMessageW(frame, WM_HELP, 0, reinterpret_cast<LPARAM>(&forwarded));
  return true;
}
