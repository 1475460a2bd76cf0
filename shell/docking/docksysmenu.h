// A tool window's own system menu and system commands: float (checked while
// the window floats), allow docking (checked while it may dock; not for
// toolbar-style windows) and toolbar style (only for windows that can take
// it), and the gripper's maximise command.
#pragma once

#include "kernel/vocabulary/commandids.h"
#include "shell/docking/docktypes.h"

constexpr UINT kDockSysFloatToggle = CMD_DOCK_FLOAT_TOGGLE;
constexpr UINT kDockSysAllowDocking = CMD_DOCK_ALLOW_DOCKING;
constexpr UINT kDockSysToolbarStyle = CMD_DOCK_TOOLBAR_STYLE;
constexpr UINT kDockSysMaximizeInColumn = CMD_DOCK_MAXIMIZE_IN_COLUMN;
constexpr UINT IDS_DOCK_MENU_FLOAT = 16626;
constexpr UINT IDS_DOCK_MENU_ALLOW_DOCKING = 16627;
constexpr UINT IDS_DOCK_MENU_TOOLBAR = 16628;

// The menu with its items checked and enabled for the window's state; the caller destroys it.
HMENU DockWindow_BuildSystemMenu(const DockWindow* window);
// Tracks the menu at a screen point and carries out the chosen item; the
// chosen command, or 0.
UINT DockWindow_ShowSystemMenu(DockWindow* window, POINT screen);
// WM_SYSCOMMAND of a tool window: true when it was carried out here (the
// rest goes to the default procedure).
bool DockWindow_OnSysCommand(DockWindow* window, WPARAM command, LPARAM lParam);
