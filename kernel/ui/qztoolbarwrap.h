// Toolbars that wrap into rows: a toolbar narrower than its buttons lays them
// out left to right in as many rows as it needs, each row ending after the
// last button that fits. Every toolbar of the program that can be narrowed
// (a docked tool window on a small screen) goes through this one routine.
#pragma once

#include <windows.h>

// What a wrap gave: the number of rows, and the width and height the rows
// take (the rightmost button's right edge, the lowest one's bottom edge; 0
// without a visible button).
struct QzToolbarRows {
  int rows;
  int width;
  int height;
};

// Breaks the toolbar's buttons into rows no wider than `width` pixels by the
// buttons' wrap states (TBSTATE_WRAP), then sizes the toolbar to them
// (TB_AUTOSIZE). Every item lies whole inside the width: a break next to a
// separator falls on it when it fits, else before it. A single button wider
// than `width` keeps a row of its own. Hidden
// buttons take no room. A toolbar whose wrap states already match is not
// touched; a width that every row fits in takes all breaks away. Null
// toolbar or a width of 0 or less: nothing changed.
QzToolbarRows QzToolbar_WrapTo(HWND toolbar, int width);

// The width the toolbar's buttons take in one row (hidden ones left out).
int QzToolbar_OneRowWidth(HWND toolbar);
