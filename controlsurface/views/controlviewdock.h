// Where control views live in the program: the frame gives each open view a
// dock window of its own (it docks, floats and tabs like the program's
// panes, and keeps its place between runs), answers the keys and status
// changes of the view's page, and hands drags over the view to it. Without a
// host (no frame) a view is a floating window of its own.
#pragma once

#include <windows.h>

struct IControlViewDockHost {
  // A dock window for view `number` (the mixing console's own view when
  // `console`), its content `client` large when no place is kept, placed
  // where the view was at its last close; null when none can be made.
  virtual HWND CreateViewWindow(int number, bool console, const wchar_t* title, SIZE client) = 0;
  // Brings the dock window forward (its tab selected when docked).
  virtual void Activate(HWND dockWindow) = 0;
  virtual bool IsDocked(HWND dockWindow) = 0;
  // Where the view's own window goes inside the dock window (below its header).
  virtual RECT ContentRect(HWND dockWindow) = 0;
  // The program's key map offered a key the page did not take: true when it ran a command.
  virtual bool TranslateKey(const MSG* message) = 0;
  // The page window whose keys go through the dialog manager (null: none).
  virtual void SetModelessWindow(HWND page) = 0;
  virtual HWND ModelessWindow() = 0;

 protected:
  ~IControlViewDockHost() = default;
};

// The frame installs its host at start and takes it back (null) at its end.
void ControlViews_SetDockHost(IControlViewDockHost* host);
IControlViewDockHost* ControlViews_DockHost();
// The control view inside a dock window (the window the drags go to), or null.
HWND ControlViews_ViewInDock(HWND dockWindow);
