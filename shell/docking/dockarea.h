// Dock areas: a window holding docked tool windows as a row of columns, each
// column a tab group with a tab strip once a second window joins it; columns
// are separated by splitters that the mouse drags, and one column can be
// maximised.
#pragma once

#include "shell/docking/docktypes.h"

constexpr int kDockSplitterWidth = 7;
constexpr int kDockColumnMinWidth = 14;
extern const wchar_t kDockAreaClassName[];  // "Tavro.Class.DockArea"

// A dock area window, child of parent at rect (parent's client coordinates).
DockArea* DockArea_Create(DockManager* manager, HWND parent, const RECT& rect, int index);
// Destroys the area window; its docked windows must have left it.
void DockArea_Destroy(DockArea* area);

// Adds a docked window at a drop rectangle (area client coordinates): into the
// column its dock words name as a tab, else as a tab of the column starting at
// its remembered left edge, else into a column split off where it was dropped.
void DockArea_AddWindow(DockArea* area, const RECT& drop, DockWindow* window);
// Takes a window out of its area and column; the area is laid out again.
void DockArea_Detach(DockWindow* window);
// Places the columns, their tab strips and windows in the client rectangle.
void DockArea_Layout(DockArea* area);
// Maximises the window in its column, or restores it when it is maximised.
void DockArea_ToggleMaximize(DockArea* area, DockWindow* window);
// Shows the window as its column's active tab.
void DockArea_SelectTab(DockArea* area, DockWindow* window, bool focus);

// Sent to each column's active window when its dock area moves; lParam the new position.
constexpr UINT kDockAreaMovedMessage = 1867;
// Sends a message to every column's active window.
void DockArea_NotifyActive(DockArea* area, UINT message, WPARAM wParam, LPARAM lParam);
// Sends a message to every window of the area, shown or not.
void DockArea_NotifyAll(DockArea* area, UINT message, WPARAM wParam, LPARAM lParam);

// The first column whose right edge lies beyond x, or -1.
int DockArea_FindColumnAt(const DockArea* area, int x);
int DockArea_FindColumnOfWindow(const DockArea* area, const DockWindow* window);
// The 7-pixel strip left of column n + 1, in the area's client coordinates;
// E_INVALIDARG when n + 1 is not a column.
HRESULT DockArea_GetSplitterRect(const DockArea* area, int n, RECT* out);
// The splitter index i (column i's left strip) under a client x, or -1.
int DockArea_HitSplitter(const DockArea* area, int x);
