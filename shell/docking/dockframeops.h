// Frame-level operations on the tool windows: minimising the main dock area,
// the splitter strip under (or over) it, activating a tool window, which
// kinds float or sit in the main area, enabling the floating ones, a tool
// window's own placement kept as a 40-byte metric, and placing the main dock
// area and the main pane in the frame's client area.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/results.h"

struct DockManager;
struct DockWindow;
struct FrameContext;

// Minimises or restores the main dock area; nothing while the frame closes
// or when the state does not change. Minimising moves the focus out of a
// docked tool window to the main pane.
void Frame_SetDockMinimized(FrameContext* context, bool minimized);
// The splitter strip in the frame's client coordinates: the whole width, from
// 2 above to 2 below the split on the dock side. QZ_E_NOTCREATED without a frame.
HRESULT Frame_GetDockSplitterRect(RECT* out);
constexpr HRESULT kFrameMissing = QZ_E_NOTCREATED;
// The frame window is at least "Min Usable X Frame Size" wide and "Min Usable
// Y Frame Size" high; false without a frame.
bool Frame_IsLargeEnough();

// The frame's active-document slot: the window of the tool window held there,
// or null; a message sent to it (0 without one); WM_NCACTIVATE to a record's window.
HWND Frame_GetActiveDocumentWindow();
LRESULT Frame_SendToActiveDocument(UINT message, WPARAM wParam, LPARAM lParam);
void DockWindow_SendNcActivate(const DockWindow* window, BOOL active);

// A floating window comes to the top with the focus, one attached to the
// frame takes the focus; a docked one un-minimises the main dock area it
// sits in and becomes its column's shown tab, focused.
void DockWindow_Activate(DockWindow* window);
// The kind (below 24) has a window that floats and may dock.
bool Frame_IsKindFloating(const DockManager* manager, int kind);
// A column of the main dock area holds a window of the kind.
bool Frame_IsKindInMainDockArea(const FrameContext* context, int kind);
// Enables or disables the floating tool windows.
void Frame_EnableFloatingWindows(FrameContext* context, BOOL enable);
// The frame's limits on a floating tool window's size: never larger than the
// work area of the frame's monitor, never smaller than 16 by 26 pixels.
void DockWindow_LimitTrackSize(const DockWindow* window, MINMAXINFO* info);

// A tool window's placement as a binary metric of the caller's choice: a
// reserved word, the flags, dock words A and B, the floating size and the
// normal rectangle, each 32-bit (40 bytes).
struct DockPlacementRecord {
  uint32_t reserved;
  uint32_t flags;
  uint32_t dockA;
  uint32_t dockB;
  int32_t floatWidth;
  int32_t floatHeight;
  int32_t left, top, right, bottom;
};
static_assert(sizeof(DockPlacementRecord) == 40, "a tool window's placement is stored as 40 bytes");
// The window's placement as it is now (a zeroed record without a window).
DockPlacementRecord DockWindow_CapturePlacement(const DockWindow* window);
// The settings store's result.
HRESULT DockWindow_SavePlacement(const DockWindow* window, int metric);
// S_OK when the metric holds exactly 40 bytes: the record's state bits,
// floating size and dock words come from it and *rect becomes the stored
// rectangle. S_FALSE, with nothing changed, otherwise.
HRESULT DockWindow_LoadPlacement(DockWindow* window, int metric, RECT* rect);
// The same from a record in memory: the window docks into the record's
// column, attaches to the frame or floats at the record's rectangle.
void DockWindow_ApplyPlacement(DockWindow* window, const DockPlacementRecord& record, RECT* rect);

// Places the dock area and the main pane in the frame's client area.
void FrameDocks_Layout(FrameContext* context);
