/*
 * Opens a help file through the installed viewer or, when there is none, through the system shell.
 */
#include "effectsui/controls/fxhelpviewer.h"

#include <shellapi.h>

#include "kernel/base/qzservice.h"

namespace {

QzService<IFxHelpViewer> g_viewer;  // none: the system opens the file

}  // namespace

IFxHelpViewer* FxHelp_InstallViewer(IFxHelpViewer* viewer) { return g_viewer.Install(viewer); }

HRESULT FxHelp_Open(HWND owner, const wchar_t* path, BOOL html, UINT command, DWORD context) {
  if (IFxHelpViewer* viewer = g_viewer.Installed()) return viewer->Open(owner, path, html, command, context);
  const HINSTANCE result = ShellExecuteW(owner, L"open", path, nullptr, nullptr, SW_SHOWNORMAL);
  // ShellExecuteW reports success as a value above 32; the returned handle is just a number to
  // compare.
  return reinterpret_cast<INT_PTR>(result) > 32 ? S_OK : E_FAIL;
}
