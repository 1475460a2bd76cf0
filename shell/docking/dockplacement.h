// Where the frame puts windows: a free place for a new window among the
// floating tool windows, a cascade of new floating windows, showing a
// document window, and the frame's selected tool-window kind.
#pragma once

#include <windows.h>

#include <vector>

struct DockWindow;
struct FrameContext;

// Moves rect (frame client coordinates) to the place inside bounds that the
// obstacles overlap least: first centred, a third of the free height down,
// then stepping out from there; the first place without overlap wins.
void Window_FindFreePositionAmong(RECT* rect, const RECT& bounds, const std::vector<RECT>& obstacles);
// The same among the frame's floating tool windows, each grown by its
// caption and edges plus 10 pixels.
void Window_FindFreePosition(RECT* rect, const RECT& bounds);
// Moves a window the frame owns (a progress window) to the free place inside
// the frame's client area, keeping its size and z-order; nothing without the
// frame or when the window is larger than that area.
void Window_PlaceAtFreePosition(HWND window);

// Cascades a new floating window's rectangle (screen): while a place already
// taken starts less than a step away in both directions, the rectangle moves
// a step down and right; past the bounds' right or bottom edge it starts
// again at their top, one step further right for each pass.
void Window_CascadeAmong(RECT* rect, const RECT& bounds, const std::vector<POINT>& taken, int step);
// The same among the frame's visible floating tool windows, within the work
// area of the frame's monitor, a caption and a sizing edge per step.
void Window_CascadeFloating(RECT* rect);

// Shows a document window: nothing for the active one; with the frame's
// document-maximise flag a maximised window comes to the top and another is
// shown maximised; otherwise a visible window comes to the top and a hidden
// one is shown.
void Frame_ShowDocumentWindow(FrameContext* context, DockWindow* window);
// The frame's selected tool-window kind (see DockManager_SelectKind).
void Frame_SelectDockKind(FrameContext* context, int kind);
