// The Edit Details window's toolbar: Save and Delete of the user's layouts as
// two picture buttons in a toolbar wrapper (the skin's face behind them, its
// colours on the buttons). The pictures are the program's own Save and Delete
// images from the shared button images (the ones the main toolbar shows), so
// a new skin's images reach these buttons as they reach every toolbar.
#pragma once

#include <windows.h>
#include <commctrl.h>

// The wrapper with the two buttons under parent; its tooltip goes to
// *tooltipOut (may be null). Null when it cannot be made.
HWND EditDetailsToolbar_Create(HWND parent, UINT id, HWND* tooltipOut);
// The room the buttons take (0 by 0 for a null window).
SIZE EditDetailsToolbar_Size(HWND wrapper);
// Fills a tooltip's text for the toolbar's buttons; false for other ids.
bool EditDetailsToolbar_Tooltip(NMTTDISPINFOW* info);
