// A tool window run as a modal dialog: an empty dialog made from an
// in-memory template takes the tool window's title and rectangle, and every
// message goes to the caller's handler. While the outermost one runs the
// frame and the floating tool windows are disabled; the focus comes back
// afterwards.
#pragma once

#include "shell/docking/docktypes.h"

// The handler of a modal tool window: gets WM_CREATE (answer -1 to refuse:
// the dialog ends with -1) and every later message; ends it with EndDialog.
typedef INT_PTR (*DockModalHandler)(void* context, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Runs the dialog owned by owner at rect (screen) and returns its result, or
// -1 when it cannot be made or the handler refused it.
INT_PTR DockWindow_RunModal(DockManager* manager, HWND owner, const wchar_t* title, const RECT& rect,
                            DockModalHandler handler, void* context);
