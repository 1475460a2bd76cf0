// The frame's tool windows: the list of every dock window, the main dock
// area they dock into, and opening, finding and closing them by kind.
#pragma once

#include "shell/docktypes.h"

// A manager whose main dock area is a child of host at areaRect (host client
// coordinates); null when the area cannot be created.
DockManager* DockManager_Create(HWND host, const RECT& areaRect);
// Destroys every tool window and the area.
void DockManager_Destroy(DockManager* manager);
DockWindow* DockManager_FindKind(const DockManager* manager, int kind);
// Opens the kind's window floating at rect (screen), or returns the open one.
DockWindow* DockManager_OpenKind(DockManager* manager, int kind, const RECT& rect);
// The tool window's name, for its caption and tab.
const wchar_t* DockManager_KindTitle(int kind);
// A dock window calls this as it goes.
void DockManager_Forget(DockManager* manager, DockWindow* window);
