/*
 * Holds the program's state object and its fixed product, version, window-class and start-up mutex
 * names.
 */
#include "shell/programstate.h"

AppState g_appState;

const wchar_t kProductName[] = L"Tavro Raz";
const wchar_t kMakerName[] = L"Ulvo";
const wchar_t kKernelProductName[] = L"Ulvo Tavro";
const wchar_t kVersionText[] = L"Version 10.0c (Build 469)";
const wchar_t kFrameClassName[] = L"Tavro.Class.Frame";
const wchar_t kStartupMutexName[] = L"Tavro.Mutex";
