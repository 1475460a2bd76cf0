// F1 (and the caption's help button) in a dialog or a property sheet page:
// the program's main window (the dialog's root owner) hears WM_HELP naming
// the dialog's help context as a window's, and shows that topic.
#pragma once

#include <windows.h>

// Forwards the help request `info` (the dialog's WM_HELP, or null) to the
// dialog's root owner with `context`. False when the dialog has no owner.
bool DialogHelp_AskOwner(HWND dialog, const HELPINFO* info, DWORD context);
