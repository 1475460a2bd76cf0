// Small routines the track list and the header panes share: the split
// buttons' drop-down part and a one-pixel line in the DC's background colour.
#pragma once

#include <windows.h>

// The rightmost pixels of a split button (the FX and automation buttons) that open its menu.
constexpr int kDropDownPartWidth = 10;

// 1 when the point lies in the drop-down part of the button's rectangle, else 0.
int Button_InDropDownPart(const RECT* rect, POINT point);

// Fills the row y from x1 to max(x1, x2) with the DC's background colour;
// answers what ExtTextOutW answers.
BOOL Gdi_FillHorizontalLine(HDC dc, int x1, int x2, int y);
