// The tab strip of a tabbed dock column: one tab per window in the column's
// tab order, the active one raised. Pressing a tab selects it; dragging it
// along the strip moves it among the other tabs, and dragging it off the
// strip hands over to the window's own drag, which tears it off.
// A tab asked to flash alternates with its flash colour.
// A drag from elsewhere in the program that hovers over a tab selects it
// once it has stayed there for a moment, so that its window can take the drop.
// Stand-in for the kernel's tab control until the windows toolkit supplies it.
#pragma once

#include "kernel/vocabulary/results.h"
#include "shell/docking/docktypes.h"

extern const wchar_t kDockTabsClassName[];  // "Tavro.Class.DockTabs"
constexpr int kDockTabsControlId = 96;

bool DockTabs_Register(HINSTANCE instance);
HWND DockTabs_Create(DockArea* area, const RECT& rect);
// Frees the area's hover target; with the area.
void DockTabs_FreeHoverTarget(DockArea* area);
// Height of a tab strip: the user-interface font's height plus 7 pixels.
int DockTabs_Height();
// The tab index under a client point of the strip of column, or -1.
int DockTabs_HitTest(const DockArea* area, int column, POINT client);
// A tab's rectangle in the strip's client coordinates; false outside the range.
bool DockTabs_GetTabRect(const DockArea* area, int column, int tab, RECT* out);

// Drag phases over a tab strip.
enum DockDragPhase : int { DOCKDRAG_HOVER = 0, DOCKDRAG_LEAVE = 1, DOCKDRAG_DROP = 2, DOCKDRAG_DROP_DONE = 3 };
constexpr UINT kDockHoverTimer = 3;
constexpr UINT kDockHoverTimerMs = 400;
constexpr DWORD kDockHoverSelectMs = 350;
// A drag over the strip at a client point: hover starts the hover timer and,
// once the hover has lasted long enough, selects the tab under the point;
// leave stops it; a drop is left to the hovered window (1: nothing took it).
int DockArea_OnDragOver(DockArea* area, HWND strip, UINT keys, POINT client, int phase);

// Tab flashing: a timer on the strip steps every flashing tab of its column.
constexpr UINT kDockFlashTimer = 4;
constexpr UINT kDockFlashTimerMs = 500;
// Starts or stops the strip's flash timer as the column's tabs need it.
void DockTabs_SyncFlashTimer(const DockColumn& column);

// What DockArea_GetWindowInfo answers or does for a kind's window.
enum DockInfoRequest : int {
  DOCKINFO_COLUMN_RECT = 0,           // the column's rectangle (screen)
  DOCKINFO_FLASH = 1,                 // flash the tab three times
  DOCKINFO_FLASH_UNTIL_STOPPED = 2,   // flash the tab until request 3
  DOCKINFO_STOP_FLASHING = 3,
};
constexpr HRESULT kDockKindNotInArea = QZ_E_NOTFOUND;  // no window of the kind in the area
HRESULT DockArea_GetWindowInfo(DockArea* area, int kind, int request, RECT* out);
