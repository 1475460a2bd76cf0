// Visual-styles state: whether themed drawing is on, and the theme library.
#pragma once

#include <windows.h>

#include <cstdint>

struct tXPTHEME {
  int32_t themed;     // non-zero: draw with the visual styles
  HMODULE uxtheme;
};

// Themed drawing is on when `enable` is set and the system runs visual styles.
HRESULT XPTheme_Initialize(tXPTHEME* theme, DWORD reserved, BOOL enable);
void XPTheme_Cleanup(tXPTHEME* theme);
// Whether the system is at least version major.minor.
BOOL QzIsOSVersionAtLeast(DWORD major, DWORD minor);
