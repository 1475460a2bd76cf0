// The program's screen palette: the halftone palette of the screen, realised
// in the windows that handle the palette messages (only 8-bit displays see
// a difference).
#pragma once

#include <windows.h>

// The program palette (made on first use), or null when it cannot be made.
HPALETTE App_GetPalette();
// For WM_QUERYNEWPALETTE and WM_PALETTECHANGED: selects and realises the
// palette in `window` (in the background for WM_PALETTECHANGED, ignoring
// changes the window caused itself) and repaints it when colours changed.
// The number of colours realised; 0 for other messages.
LRESULT App_OnPaletteMessage(HWND window, UINT message, WPARAM wParam);
// At exit.
void App_DestroyPalette();
