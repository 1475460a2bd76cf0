// Toolbar-style tool windows in the frame's toolbar band: a toolbar-capable
// window switched to toolbar style docks into the band (area index 1) as a
// child of the frame, continues the band's row after the toolbar panes and
// keeps its own width; its left grip drags it along, and a drag of more than
// 10 pixels up or down tears it off floating. A floating toolbar-style window
// docks into the band when its top edge is dragged to the band's top.
#pragma once

#include "shell/docking/docktypes.h"

struct FrameContext;

constexpr int kDockBandAreaIndex = 1;
constexpr int kDockBandGripWidth = 17;   // the grip left of a band window's client area
constexpr int kDockBandBorder = 2;       // above, right of and below it
constexpr int kDockBandTearOff = 10;     // vertical pixels a band window is held before it tears off
constexpr int kDockBandSnapAbove = 6;    // a floating window's top this far above the band's top docks it
constexpr int kDockBandSnapBelow = 4;    // and this far below

// The window sits in the frame's band.
bool DockBand_Holds(const DockWindow* window);
// The band windows in the order they joined it.
std::vector<DockWindow*> DockBand_Windows(const DockManager* manager);
// Makes a toolbar-style window a child of the frame in the band and lays the
// frame out again. False when it is not toolbar-style.
bool DockBand_Attach(DockWindow* window);
// After a band window left the band: the frame is laid out again.
void DockBand_Detached(DockManager* manager);
// Whether a floating window moving at `moving` (screen) reaches the band of
// the frame: its top edge within 6 pixels above or 4 below the frame's
// client top, overlapping the frame horizontally.
bool DockBand_TopTakes(HWND frame, const RECT& moving);
// Whether a floating toolbar-style window moving at `moving` (screen) docks into the band.
bool DockBand_TakesDrag(const DockWindow* window, const RECT& moving);
// Places the band windows after the toolbar panes in the band's row, from
// client x `left` with the row's height (0: the first window sets it), and
// returns the band's height.
int DockBand_Layout(DockManager* manager, int left, int rowHeight);
// The band window's non-client area: its grip and borders.
void DockBand_CalcSize(RECT* rect);
void DockBand_PaintFrame(DockWindow* window);
