// The main frame's context record and the program-wide way to it: the
// frame's windows and state, its title, enabling it and the queue of commands
// it runs once start-up is complete. The frame's window (shell/frame/frame.h) makes
// the record and sets it here; every other part of the program reads it here.
#pragma once

#include <windows.h>

#include <cstdint>

#include "shell/app/framelayout.h"
#include "shell/app/refresh.h"

struct DockManager;
struct MainTimeline;
struct QZPROJECT;

constexpr int kStartupCommandSlots = 4;

struct StartupCommand {
  uint32_t command;  // 0: empty
  uint32_t wait;
};

struct FrameContext {
  HWND frame;
  HWND mainPane;
  MainTimeline* timeline;  // the Tracks pane filling the main pane
  HWND savedFocus;
  HWND tooltip;
  int busyCount;
  HWND busyOverlay;
  HWND busyFocus;  // the frame's window that had the focus when the frame turned busy
  HWND jobProgressWindow;
  HWND statusBar;  // control id 100 along the bottom edge
  BOOL helpMode;     // the what's-this help mode is on
  BOOL helpCapture;  // the frame holds the mouse capture for it
  RefreshMasks deferred;
  BOOL hasDeferred;
  BOOL activationPending;
  BOOL purgePending;     // media were released while another program was active
  BOOL activating;       // WM_ACTIVATEAPP is being handled
  BOOL mouseActivation;  // the last activation came by a mouse click
  BOOL closing;
  wchar_t titlePrefix[64];
  StartupCommand startupCommands[kStartupCommandSlots];
  DockManager* docks;  // the tool windows and the main dock area
  FrameLayoutValues layoutValues;
  FrameLayoutResult layout;
  FrameSplitterDrag splitter;
};

// The layout of the frame's client area at its present size.
FrameLayoutResult Frame_ComputeClientLayout(FrameContext* context);

// The current frame's context and window, or null.
FrameContext* Frame_GetContext();
HWND Frame_GetWindow();
// Set by the frame's window as it is created and destroyed (null: none).
void Frame_SetContext(FrameContext* context);
void Frame_SetWindow(HWND frame);

// Shows `project` (null: none) in the frame's Tracks pane and Video Preview.
// Called whenever the current project changes, before the one it replaces is
// freed.
void Frame_ShowProject(QZPROJECT* project);
// The frame title: the job progress prefix, the project's name, the product.
void Frame_SetTitlePrefix(const wchar_t* prefix);
void Frame_UpdateTitle();
// Escape while another tool window is active: that window hears IDCANCEL.
void Frame_ForwardEscape(const MSG* msg);
// Enables or disables the frame (program flag 0x800 while disabled).
void Frame_EnableWindows(FrameContext* context, BOOL enable);
// 1 queued, 0 dropped (no free slot below the preference limit).
int Frame_QueueStartupCommand(uint32_t command, uint32_t wait);
// In no-window mode the kernel's message texts go to the notify window.
void App_NoUiMessageHook(const wchar_t* text);
