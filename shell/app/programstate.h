// The program-wide state block of the running program: the instance, the GUI
// thread, the settings keys, the language, the frame, the program flags word.
// Zeroed at the start of initialisation.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/base/qzmetric.h"
#include "kernel/text/qzlang.h"

// Program flags.
enum : uint32_t {
  APPF_INIT_COMPLETE = 0x1,
  APPF_FRAME_ACTIVE = 0x2,
  APPF_APP_ACTIVE = 0x4,
  APPF_POPUP_MODAL = 0x8,
  APPF_NO_WINDOW = 0x10,
  APPF_EXIT_WHEN_DONE = 0x20,
  APPF_SHOW_SPLASH = 0x40,
  APPF_SPLASH_FROM_COMMAND_LINE = 0x80,
  APPF_ONE_TIME_INIT = 0x100,
  APPF_SKIP_DX_SCAN = 0x200,
  APPF_SKIP_VST_SCAN = 0x400,
  APPF_FRAME_DISABLED = 0x800,
  APPF_UNDO_BACKGROUND_JOB = 0x1000,
  APPF_UNDO_ROLLBACK = 0x2000,
  APPF_AUDIO_ENGINE_BUSY = 0x4000,
  APPF_FORCE_ALLOC_FAILURES = 0x10000,  // debugging: allocations are made to fail
  APPF_AUDIO_FX_BYPASS = 0x40000,
  APPF_PREFS_RESET = 0x100000,
  APPF_COLORS_GIVEN = 0x200000,
  APPF_COLORS_NONZERO = 0x400000,
};

struct AppState {
  HINSTANCE instance;
  BOOL windowsNt5;
  DWORD guiThreadId;
  BOOL highColor;
  CRITICAL_SECTION lock;  // the application lock: guards the deferred render slot
  BOOL lockReady;
  HQZLANG language;
  LANGID languageId;
  HQZMETRIC applicationKey;
  HQZMETRIC pluginManagerKey;
  wchar_t title[64];
  wchar_t versionText[64];
  BOOL otherInstanceRunning;
  HWND frameWindow;
  SYSTEM_INFO systemInfo;
  volatile LONG flags;
  BOOL ranWithUserInterface;
  BOOL restartRequested;
};

extern AppState g_appState;

inline bool App_HasFlag(uint32_t flag) { return (static_cast<uint32_t>(g_appState.flags) & flag) != 0; }
inline void App_SetFlag(uint32_t flag, bool on) {
  if (on) {
    InterlockedOr(&g_appState.flags, static_cast<LONG>(flag));
  } else {
    InterlockedAnd(&g_appState.flags, ~static_cast<LONG>(flag));
  }
}
// True on the thread that runs the program's windows.
inline bool App_IsGuiThread() { return g_appState.guiThreadId == GetCurrentThreadId(); }

// The product's texts and numbers.
extern const wchar_t kProductName[];      // "Tavro Raz"
extern const wchar_t kMakerName[];        // "Ulvo"
extern const wchar_t kKernelProductName[];  // "Ulvo Tavro"
extern const wchar_t kVersionText[];      // "Version 10.0c (Build 469)"
constexpr DWORD kProductVersion = 0x0A0001D5;
extern const wchar_t kFrameClassName[];   // "Tavro.Class.Frame"
extern const wchar_t kStartupMutexName[]; // "Tavro.Mutex"

// The one modeless dialog whose keyboard messages the main loop passes
// through IsDialogMessage (null: none): a docked page, a modeless loop's
// dialog, the render progress window.
int App_SetModelessDialog(HWND dialog);
HWND App_GetModelessDialog();
