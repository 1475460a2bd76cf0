#include "shell/app/programstate.h"

#include "shell/app/shellprefs.h"

AppState g_appState;
// Loaded and stored with the preference block (shell/prefs/prefsstore.cpp).
ShellPrefs g_shellPrefs;

const wchar_t kProductName[] = L"Tavro Raz";
const wchar_t kMakerName[] = L"Ulvo";
const wchar_t kKernelProductName[] = L"Ulvo Tavro";
const wchar_t kVersionText[] = L"Version 10.0c (Build 469)";
const wchar_t kFrameClassName[] = L"Tavro.Class.Frame";
const wchar_t kStartupMutexName[] = L"Tavro.Mutex";
