// Non-client frames and colours of standard controls restyled to the skin's
// look: each painter lets Windows paint the non-client area first and then
// draws its own edge and outline over it.
#pragma once

#include <windows.h>

// The window's rectangle at (0, 0) and the client area's top-left within it
// (the border thickness on the left and top).
void Window_GetFrameMetrics(HWND window, RECT* rect, POINT* offset);

// Outline flag words handed to the outline painter.
constexpr DWORD kOutlineFlags = 0x200F;
constexpr DWORD kOutlineSkinFlags = 0x1000200F;
constexpr UINT kEdgeSkinFlag = 0x10000000;

// An outline of `width` pixels in a skin colour around the rectangle.
void DrawOutline(HDC dc, const RECT* rect, int colourIndex, int width, DWORD flags);
// DrawEdge that accepts the skin flag (the skin's edge colours come from the look).
BOOL DrawSkinEdge(HDC dc, RECT* rect, UINT edge, UINT flags);

void NcPaint_StaticFrame(HWND window, HRGN update);
void NcPaint_ClientEdge(HWND window, HRGN update);
void NcPaint_ClientEdgeFrame(HWND window, HRGN update);  // the second entry
void NcPaint_EdgeAndOutline(HWND window, HRGN update, UINT edge, UINT edgeFlags);
void NcPaint_ListFrame(HWND window, HRGN update);
// Colours of a combo box; 1 when the skin drew its frames.
LRESULT CtlColor_ComboBox(HWND combo, HDC dc, HBRUSH* brush);
LRESULT CtlColor_Button(HWND button, HDC dc, HBRUSH* brush);
