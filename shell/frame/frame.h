// The main frame: the program's one top-level window of class
// "Tavro.Class.Frame". Worker threads post it private messages, a second
// instance hands it a command line by WM_COPYDATA, start-up finishes on its
// initialisation-complete message and closing it shuts the program down.
#pragma once

#include <windows.h>

#include "shell/app/framecontext.h"

// Window classes of the frame.
extern const wchar_t kMuteOverlayClassName[];  // "Tavro.Class.MuteOverlay"
extern const wchar_t kMainPaneClassName[];     // the main pane, holding the Tracks pane

// Registers the classes and creates the frame (not shown): the window or
// null after the error box.
HWND Frame_Create(HINSTANCE instance, const WINDOWPLACEMENT* placement);
// At exit: frees the context and unregisters the classes. Returns 1.
int Frame_Teardown(HINSTANCE instance);
// The skin's images again (the base skin and icon levels as they now stand),
// the toolbars' images with them, and the frame repainted.
void Frame_ReloadSkinImages(HWND frame);
// Lays out the band, status bar, dock area and main pane again and repaints.
void Frame_Relayout(FrameContext* context);
LRESULT CALLBACK Frame_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Shows or hides the status bar (the preference follows) and lays the frame
// out again, so that the dock area and main pane take or give back its room.
void Frame_ToggleStatusBar(FrameContext* context);
bool Frame_IsStatusBarShown(const FrameContext* context);
