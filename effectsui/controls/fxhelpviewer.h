// What opens a plug-in page's help file for the two FX windows: the path,
// whether it is HTML help (else WinHelp), the help command and its context
// id. The system opens the file unless a replacement is installed (tests
// record the call).
#pragma once

#include <windows.h>

struct IFxHelpViewer {
  virtual HRESULT Open(HWND owner, const wchar_t* path, BOOL html, UINT command, DWORD context) = 0;

 protected:
  ~IFxHelpViewer() = default;
};

// Installs the replacement (null takes it back); returns the one it replaces.
IFxHelpViewer* FxHelp_InstallViewer(IFxHelpViewer* viewer);
// Opens the help file: the replacement's answer, else the system's (S_OK
// when a program opened it, E_FAIL when none did).
HRESULT FxHelp_Open(HWND owner, const wchar_t* path, BOOL html, UINT command, DWORD context);
