// The client child of a tool window: a window of class "Tavro.Class.DocClient"
// filling the tool window's client area, made when the tool window is
// created with DOCKF_CLIENT_CHILD, whose messages go to the tool window's
// client handler; and the cover window, laid over the whole client area (a
// covered window keeps the keyboard focus with the main window and drags by
// any point of its small-caption frame).
#pragma once

#include "shell/docking/docktypes.h"

extern const wchar_t kDockClientClassName[];  // "Tavro.Class.DocClient"
// Sent to the client handler when the pointer is over the client child while no window holds the capture.
constexpr UINT kDockClientMouseOverMessage = 1860;

// Creates the client child of a window that has DOCKF_CLIENT_CHILD and allows
// docking; true when it has one afterwards or needs none.
bool DockClient_Create(DockWindow* window);
// Sizes the client child and then the cover to the client area.
void DockClient_Layout(DockWindow* window);
// Lays `cover` over the client area (null takes the cover away; the window
// itself stays with its owner). E_INVALIDARG for a window without a record.
HRESULT DockWindow_SetCover(DockWindow* window, HWND cover);
