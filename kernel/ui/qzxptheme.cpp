#include <cstdint>

#include "kernel/ui/qzxptheme.h"

HRESULT XPTheme_Initialize(tXPTHEME* theme, DWORD, BOOL enable) {
  if (!theme) return E_POINTER;
  *theme = tXPTHEME{};
  if (!enable) return S_OK;
  theme->uxtheme = LoadLibraryW(L"uxtheme.dll");
  if (!theme->uxtheme) return S_OK;
  using IsThemed = BOOL(WINAPI*)();
  auto isActive = reinterpret_cast<IsThemed>(reinterpret_cast<void*>(GetProcAddress(theme->uxtheme, "IsThemeActive")));
  auto isAppThemed = reinterpret_cast<IsThemed>(reinterpret_cast<void*>(GetProcAddress(theme->uxtheme, "IsAppThemed")));
  theme->themed = (isActive && isActive() && (!isAppThemed || isAppThemed())) ? 1 : 0;
  return S_OK;
}

void XPTheme_Cleanup(tXPTHEME* theme) {
  if (!theme) return;
  if (theme->uxtheme) FreeLibrary(theme->uxtheme);
  *theme = tXPTHEME{};
}

BOOL QzIsOSVersionAtLeast(DWORD major, DWORD minor) {
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto getVersion = ntdll ? reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion"))) : nullptr;
  if (!getVersion || getVersion(&info) != 0) return FALSE;
  return info.dwMajorVersion > major || (info.dwMajorVersion == major && info.dwMinorVersion >= minor);
}
