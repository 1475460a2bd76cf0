// The frame's toolbar band: the toolbar panes (toolbar 101 the main toolbar,
// 102 to 111 the further ones) as child windows along the top of the frame's
// client area, one row left to right. The band's height is where the dock
// area and the main pane begin. Each pane keeps its placement in the
// settings store (metric toolbar id + 299) while it is closed; the buttons
// send their commands to the frame and their states follow the program's
// state on every refresh.
#pragma once

#include <windows.h>

struct FrameContext;

constexpr int kFrameToolbarCount = 11;            // indexes 0 to 10: toolbars 101 to 111
constexpr int kFrameToolbarPlacementBase = 299;   // a pane's placement metric is its id + 299
constexpr int kFrameBandTop = 2;                  // the band's first row starts 2 pixels down

// Destroys toolbar 101 + index when it is shown (1), else creates it in the
// band (1 on success, 0 on failure). 0 before the main frame exists or for an
// index outside 0 to 10. The first argument is not used.
int MainToolbar_Toggle(HWND ignored, int index);
BOOL FrameToolbar_IsShown(int index);
// A shown pane floats on its own (owned by the frame) instead of sitting in
// the band. Users float a pane by dragging its surface more than 10 pixels up
// or down out of the band, and dock it by dragging its caption's top to the
// band's top; closing a floating pane hides its toolbar. The state is kept
// with the pane's placement.
BOOL FrameToolbar_IsFloating(int index);
// Floats the pane with its top-left corner at the screen point, or docks it.
void FrameToolbar_SetFloating(int index, BOOL floating, POINT screen);
// The pane's window, null when it is not shown.
HWND FrameToolbar_Pane(int index);

// At frame creation: shows the main toolbar (the start-up's "View.Toolbar").
void FrameToolbar_Create(FrameContext* context);
// Places the band's panes in a row and sets the layout's band height; the
// frame lays out the dock area and the main pane below it afterwards.
void FrameToolbar_LayoutBand(FrameContext* context);
// At frame destruction: stores each pane's placement and closes it.
void FrameToolbar_Destroy(FrameContext* context);
// The band's toolbars take the toolbar image set as it now is (after the
// skin bitmap set was loaded again, or before it is freed).
void FrameToolbar_AttachImages();
// Re-reads the main toolbar's button states (the frame's refresh calls it).
void FrameToolbar_UpdateMain();
