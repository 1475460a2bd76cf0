// The tab strip of a tabbed dock column: one tab per window in the column's
// tab order, the active one raised. Pressing a tab selects it and starts the
// window's own drag, so dragging a tab far enough tears the window off.
// Stand-in for the kernel's tab control until the windows toolkit supplies it.
#pragma once

#include "shell/docktypes.h"

extern const wchar_t kDockTabsClassName[];  // "Tavro.Class.DockTabs"
constexpr int kDockTabsControlId = 96;

bool DockTabs_Register(HINSTANCE instance);
HWND DockTabs_Create(DockArea* area, const RECT& rect);
// Height of a tab strip: the user-interface font's height plus 7 pixels.
int DockTabs_Height();
// The tab index under a client point of the strip of column, or -1.
int DockTabs_HitTest(const DockArea* area, int column, POINT client);
// A tab's rectangle in the strip's client coordinates; false outside the range.
bool DockTabs_GetTabRect(const DockArea* area, int column, int tab, RECT* out);
