// The window of an open control view: it shows the driver's page, sized to
// the page, with a page site that hands the page's keys and status changes to
// the program. With the frame's dock host the window is the content of a dock
// window of its own; without one (no frame) it is a floating tool window.
#pragma once

#include <windows.h>
#include <ocidl.h>

class ControlViews;

// Creates the window, binds the page to the driver object and shows it;
// returns the window that closes the view (the dock window, or the view's
// own floating window), null when the window or the page's activation fails
// (the page is not kept).
HWND ControlViewWindow_Create(HWND owner, const wchar_t* title, IPropertyPage* page, IUnknown* driver,
                              ControlViews* views, int number, bool console);
HRESULT ControlViewWindow_BringForward(HWND window);
// The view's own window (the one holding the page) of the window that closes it.
HWND ControlViewWindow_View(HWND window);
// The page's own window inside the view (the target of drags), or null.
HWND ControlViewWindow_PageWindow(HWND window);
// The window that closes the view was shown, docked or floated: when its
// place changed between docked and floating the view drivers hear it.
void ControlViewWindow_OnPlaced(HWND window);
