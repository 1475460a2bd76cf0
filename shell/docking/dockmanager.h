// The frame's tool windows: the list of every dock window, the main dock
// area they dock into, and opening, finding and closing them by kind.
#pragma once

#include "shell/docking/docktypes.h"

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
// The frame's selected tool-window kind (activated last). Kinds without an
// open window, and keys above 23, change nothing; selecting or leaving the
// trimmer (2) or the scripting host's window (17) marks the user-interface
// refresh mask for them.
void DockManager_SelectKind(DockManager* manager, int kind);
enum : uint32_t {
  REFRESH_UI_TRIMMER_SELECTED = 0x4000,
  REFRESH_UI_TRIMMER_DESELECTED = 0x2000,
  REFRESH_UI_SCRIPT_WINDOW_SELECTED = 0x4000000,
  REFRESH_UI_SCRIPT_WINDOW_DESELECTED = 0x2000000,
};
constexpr int kDockKindTrimmer = 2;
constexpr int kDockKindScriptWindow = 17;
