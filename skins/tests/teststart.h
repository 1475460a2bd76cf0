// The start record the skin tests start their managers with.
#pragma once

#include <windows.h>

#include "skins/wskynmanager.h"

inline WSKYN_START TestStartRecord(BOOL themed = TRUE) {
  WSKYN_START start{};
  start.instance = GetModuleHandleW(nullptr);
  start.themed = themed;
  lstrcpyW(start.skinFolder, L"skins");
  return start;
}
