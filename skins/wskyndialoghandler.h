// The dialog handler of a dialog, page or sheet: the control handler plus the
// dialog's own background painted from the skin's fill, solid brushes for
// the control-colour messages and the redraws a resize needs.
#pragma once

#include <windows.h>

#include <cstdint>

#include "skins/wskynctlhandler.h"

class CQzWSkynDialogHandler : public CQzWSkynCtlHandler {
 public:
  CQzWSkynDialogHandler() = default;
  ~CQzWSkynDialogHandler() override;
  // The value for the dialog procedure (nonzero: handled, returned as it is;
  // 0: the dialog's own procedure runs).
  INT_PTR DialogProc(CQzWSkynManager* manager, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Sends the message to the window itself, where this handler lets it through.
  LRESULT ForwardMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  HBRUSH BrushOf(uint32_t bgra);

  int lastWidth_ = 0, lastHeight_ = 0;
  int forwardDepth_ = 0;
  UINT forwarded_ = WM_NULL;
  uint32_t brushColour_ = 0;
  HBRUSH brush_ = nullptr;
};
