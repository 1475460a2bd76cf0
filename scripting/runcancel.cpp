#include "scripting/runcancel.h"

namespace {

bool g_cancelled = false;
ULONGLONG g_nextCheck = 0;

}  // namespace

void ScriptCancel_Reset() {
  g_cancelled = false;
  g_nextCheck = 0;
}

bool ScriptCancel_Requested() {
  if (g_cancelled) return true;
  const ULONGLONG now = GetTickCount64();
  if (now < g_nextCheck) return false;
  g_nextCheck = now + kScriptCancelCheckMs;
  MSG message;
  while (PeekMessageW(&message, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
    if (message.wParam == VK_ESCAPE) g_cancelled = true;
  }
  return g_cancelled;
}
