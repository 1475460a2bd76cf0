// The FX-button menu of a video chain, for an owner whether or not the video
// FX window shows it: bypass, enable or remove every plug-in of the chain,
// each as one undo step of the owner, or the plug-in chooser in the window.
#pragma once

#include <windows.h>

#include "model/services/fxwindows.h"

// Builds the menu (the chain commands greyed while the chain is empty); the caller destroys it.
HMENU VideoFxChainMenu_Build(const VideoFxTarget* target);
// Runs one command of the menu on the target's chain. E_INVALIDARG for an
// owner the window cannot show; S_FALSE when nothing changed.
HRESULT VideoFxChainMenu_Run(const VideoFxTarget* target, UINT command);
// Tracks the menu at the screen point and runs the chosen command; S_FALSE when none was chosen.
HRESULT VideoFxChainMenu_Show(HWND owner, POINT screen, const VideoFxTarget* target);
