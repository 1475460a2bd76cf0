// The window of an open control view: a floating tool window owned by the
// frame that shows the driver's page, sized to the page, with a page site of
// its own. Stand-in: it is not one of the frame's dock windows (their kinds
// are the program's own panes); the dock system's window for drivers' views
// replaces it.
#pragma once

#include <windows.h>
#include <ocidl.h>

class ControlViews;

// Creates the window, binds the page to the driver object and shows it;
// null when the window or the page's activation fails (the page is not kept).
HWND ControlViewWindow_Create(HWND owner, const wchar_t* title, IPropertyPage* page, IUnknown* driver,
                              ControlViews* views);
HRESULT ControlViewWindow_BringForward(HWND window);
// The page's own window inside the view (the target of drags), or null.
HWND ControlViewWindow_PageWindow(HWND window);
