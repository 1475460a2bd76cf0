// The scopes' settings dialog: the 7.5 IRE set-up and studio RGB (16 to 235)
// check boxes with OK and Cancel, run modally on a copy of the settings. The
// dialog is built in memory (its texts are built in). F1 in it is passed to
// the window that opened it, whose help the dialog shares.
#pragma once

#include <windows.h>

#include "preview/scopes/scopeanalysis.h"

constexpr wchar_t kScopesSettingsTitle[] = L"Video Scopes Settings";

// True when the dialog ended with OK and a value changed; `settings` then holds the new values.
bool ScopesDialog_Run(HWND owner, ScopeSettings* settings);
