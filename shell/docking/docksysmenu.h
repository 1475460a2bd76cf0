// A tool window's own system menu and system commands: float (checked while
// the window floats), allow docking (checked while it may dock; not for
// toolbar-style windows) and toolbar style (only for windows that can take
// it), and the gripper's maximise command.
#pragma once

#include "shell/docking/docktypes.h"

constexpr UINT kDockSysFloatToggle = 32201;
constexpr UINT kDockSysAllowDocking = 32202;
constexpr UINT kDockSysToolbarStyle = 32203;
constexpr UINT kDockSysMaximizeInColumn = 32204;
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
