// Making an edited preference block the live one: validation, the notice
// when a change needs a restart or a reopened project, the copy, and the
// repaint of the windows that show preferences.
#pragma once

#include <windows.h>

struct AppPrefs;

// Validates `next` in place, tells the user what needs a restart or a
// reopened project, copies it over `live` and repaints the sheet's owner.
void Preferences_Apply(AppPrefs* next, AppPrefs* live);
// Shows at most one notice over the active window: the restart notice when
// any restart preference differs, else the reopen notice when the reopen
// preference differs. Returns the notice's string id, or 0.
UINT Preferences_CheckRestartNeeded(const AppPrefs& live, const AppPrefs& next);
// The window repainted after a commit (the sheet's owner while it is open).
void Preferences_SetRepaintWindow(HWND window);
