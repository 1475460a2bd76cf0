// The video FX window in the frame: it lives in the dockable "Video FX" tool
// window, docked or floating like the other tool windows; a double click of a
// floating tool window's caption sizes it to the current plug-in's page.
#pragma once

#include <windows.h>

constexpr int kDockKindVideoFx = 23;  // the effects window; kind 8 is the Video FX browser pane

struct IVideoFxWindowHost;

// The window's host: the "Video FX" tool window (static; start-up installs it once).
IVideoFxWindowHost* VideoFxDock_Host();
// Start-up step after the frame (nothing to make: the host opens the tool
// window on demand); the stop step closes the window.
HRESULT VideoFxDock_Start();
void VideoFxDock_Stop();
