// The additional dock areas 1 to 12: floating frames that hold a dock area of
// their own. One forms when a tool window is dropped onto another floating
// tool window; it goes when its last window leaves, and a last single window
// floats on in its place.
#pragma once

#include "shell/docking/docktypes.h"

extern const wchar_t kDockAreaFrameClassName[];  // "Tavro.Class.DockAreaFrame"

// The area of an index: 0 the main area, 1 to 12 an additional one; null when missing.
DockArea* DockAreas_Find(const DockManager* manager, int index);
// The first index of 1 to 12 without an area, or 0.
int DockAreas_FirstFreeIndex(const DockManager* manager);
// A new additional area at a screen rectangle; null when the index is taken,
// out of range or the windows cannot be made.
DockArea* DockAreas_Create(DockManager* manager, int index, const RECT& screen);
// Destroys an additional area; its windows must have left it.
void DockAreas_Destroy(DockArea* area);
// An additional area a window left: checked once the current message is
// done (destroyed when empty, its last window floated in its place).
void DockAreas_ScheduleCollapse(DockArea* area);
// Forms a new area from the floating target (its first column) and the
// dropped window: a tab of that column, or a new column starting at `left`
// (the target's client coordinates). False when all twelve areas exist.
bool DockAreas_Form(DockManager* manager, DockWindow* target, DockWindow* dropped, bool tab, int left);
// Destroys every additional area that holds no windows.
void DockAreas_DestroyEmpty(DockManager* manager);
// A docked window asked for a client size: a floating additional area grows
// by the difference to its column's content when the window is its column's
// active one and that column is the first of at most two, or the window is
// maximised. The main area and a zoomed area never grow.
void DockAreas_GrowForClientSize(DockArea* area, DockWindow* window, int width, int height);
