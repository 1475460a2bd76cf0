// The shell's window table and its implementation of the model's tool-windows
// service: the main frame, the tool windows a new project closes and the tool
// windows that follow the current event.
#pragma once

#include <windows.h>

#include "model/services/toolwindows.h"

// The main frame and its tool windows; null while they do not exist. The
// windows enter themselves when they open and leave when they close.
struct MainFrameToolWindows {
  HWND frame;
  HWND videoFx;
  HWND mediaGenerator;
  HWND trackMotion;
};
extern MainFrameToolWindows MainFrame_ToolWindows;

// The shell's window table. Entries 23, 24, 25 and 30 follow the current event;
// 26 is the video-motion window, 27 the event pan/crop window and 12 the
// surround panner.
constexpr int kMainFrameWindowSlots = 32;
extern HWND MainFrame_WindowTable[kMainFrameWindowSlots];

// Sent to a tool window that follows the current event: lParam the event that changed.
constexpr UINT TOOLWINDOW_MSG_EVENT_CHANGED = 1878;

// The service over the table (static; start-up installs it).
IModelToolWindows* ToolWindows_ModelService();
