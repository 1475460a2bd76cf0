/*
 * Fills a HELPINFO with the dialog, its context and the mouse position, and returns only after the
 * owner has handled the message.
 */
#include "disc/drivelib/dialoghelp.h"

bool DiscDialog_AskHelp(HWND dialog, uint32_t context) {
  HWND owner = dialog ? GetWindow(dialog, GW_OWNER) : nullptr;
  if (!owner || !context) return false;
  HELPINFO info{};
  info.cbSize = sizeof(info);
  info.iContextType = HELPINFO_WINDOW;
  info.iCtrlId = GetDlgCtrlID(dialog);
  info.hItemHandle = dialog;
  info.dwContextId = context;
  GetCursorPos(&info.MousePos);
  SendMessageW(owner, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
  return true;
}
