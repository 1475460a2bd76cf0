// The start-up splash window: the framework's splash on its own thread,
// showing a status text per start-up step.
#pragma once

#include <windows.h>

// The splash picture (a PNG of the language resources); the about box shows
// it too.
constexpr UINT kSplashImageResource = 157;

// Shows the splash when the program flags ask for it and the minimum splash
// time is non-zero. S_FALSE when not shown; the splash's failure otherwise.
HRESULT Splash_Show(const WINDOWPLACEMENT* placement);
// The resource string as status, when the splash exists.
void Splash_SetStatusText(UINT stringId);
// A value below 0x10000 is a string id, else a text.
void Splash_SetStatus(const wchar_t* idOrText);
// Closes and releases the splash if it exists, at once (a failed start-up,
// a job's window taking its place).
void Splash_Close();
// The end of a start-up, before the frame shows: returns once the splash
// has been shown for the minimum splash time ("Min Splash Time (ms)"), at
// once without a splash.
void Splash_WaitForMinimumTime();
// What is left of the minimum display time at `now` (GetTickCount64) for a
// splash shown at `shownAt`: 0 once it has passed.
DWORD Splash_RemainingMs(ULONGLONG shownAt, DWORD minimumMs, ULONGLONG now);
HWND Splash_GetWindow();
