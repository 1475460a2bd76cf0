#include "shell/app/programstate.h"

#include "shell/app/shellprefs.h"

AppState g_appState;
// Loaded and stored with the preference block (shell/prefs/prefsstore.cpp).
ShellPrefs g_shellPrefs;
namespace {
HWND g_modelessDialog = nullptr;  // the main loop's dialog of keyboard messages
}  // namespace

const wchar_t kProductName[] = L"Tavro Raz";
const wchar_t kMakerName[] = L"Ulvo";
const wchar_t kKernelProductName[] = L"Ulvo Tavro";
const wchar_t kVersionText[] = L"Version 10.0c (Build 469)";
const wchar_t kFrameClassName[] = L"Tavro.Class.Frame";
const wchar_t kStartupMutexName[] = L"Tavro.Mutex";

int App_SetModelessDialog(HWND dialog) {
  g_modelessDialog = dialog;
  return 1;
}
HWND App_GetModelessDialog() { return g_modelessDialog; }
