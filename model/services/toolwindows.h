// What the model asks of the main frame's windows: the frame itself (the
// notify window of the kernel mixer), closing the tool windows that a new
// project does not keep, and telling the tool windows that follow the current
// event that an event changed. The shell owns these windows and implements it;
// start-up installs it.
#pragma once

#include <windows.h>

struct QZEVENT;

struct IModelToolWindows {
  virtual HWND GetMainFrame() = 0;
  virtual void CloseProjectToolWindows() = 0;
  virtual void NotifyEventChanged(QZEVENT* event) = 0;

 protected:
  ~IModelToolWindows() = default;
};

// Installs the implementation (null takes it back). Without one, the calls
// below give the quiet answer stated beside each (no frame, no tool window).
void ModelServices_SetToolWindows(IModelToolWindows* service);
IModelToolWindows* ModelServices_GetToolWindows();

// The main frame, or null while it does not exist (null without the service).
HWND ToolWindows_GetMainFrame();
// Closes the video FX, media-generator and track-motion windows when the main
// frame exists (a project is being created). Nothing without the service.
void ToolWindows_CloseProjectWindows();
// Tells the open tool windows that follow the current event that `event`
// changed; the keyboard focus stays where it was. Nothing without the service.
void ToolWindows_NotifyEventChanged(QZEVENT* event);
