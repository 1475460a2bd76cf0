// The model view's flat border: while the system's visual styles are on, a
// view made with the sunken client edge (WS_EX_CLIENTEDGE) has a 1-pixel
// frame instead, in the colour scheme's model-view frame colour while the
// program's skin is on, else in the visual style's border colour. With the
// visual styles off it keeps the sunken edge.
#pragma once

#include <windows.h>

// Whether the view has the flat border now.
bool ModelViewBorder_IsFlat(HWND view);
// WM_NCCALCSIZE: with the flat border the proposed rectangle shrinks by 1
// pixel on every side (0 is returned); else the system's answer.
LRESULT ModelViewBorder_CalcSize(HWND view, WPARAM wParam, LPARAM lParam);
// WM_NCPAINT: with the flat border the frame is drawn along the window's
// outer edge (0 is returned); else the system draws its edge.
LRESULT ModelViewBorder_Paint(HWND view, WPARAM wParam, LPARAM lParam);
// WM_PRINT asking for the non-client area: the frame as WM_NCPAINT draws it
// into the caller's device context, then the client area through
// WM_PRINTCLIENT. False when the system's printing serves (no flat border).
bool ModelViewBorder_Print(HWND view, HDC dc, LPARAM flags);
// The frame's colour as it would be drawn now.
COLORREF ModelViewBorder_Colour(HWND view);
