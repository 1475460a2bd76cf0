// The skin manager the application object creates: it tells the application's
// windows about skin changes and shows load errors.
#pragma once

#include <windows.h>

#include "skins/wskynmanager.h"

class CQzWSkynManagerFramework : public CQzWSkynManager {
 public:
  ~CQzWSkynManagerFramework() override = default;
  // Sends WM_WININICHANGE to the main window and every window it owns, directly
  // or through other owned windows, and redraws them. 0 without a main window
  // or without broadcast.
  LRESULT BroadcastSkinChange(BOOL broadcast);
  // The end of a refresh: a broadcast one reaches the windows.
  void OnSkinChanged(DWORD flags, BOOL broadcast) override;
  // The program's own elements (skins/programelements.h), after the built-in skin.
  HRESULT AddAppElements(IQzWSkynManagerAdd* add) override;
  // Collects load errors in a log of its own when the caller passes none and
  // the preferences ask to see them.
  HRESULT LoadSkin(const wchar_t* name, CQzErrorLog* log) override;

 protected:
  // Shows the entries of a load that had errors, over the main window.
  virtual void ShowLoadErrors(CQzErrorLog* log);
};
