// The Track Motion and Event Pan/Crop windows in the frame: each lives in
// the dockable tool window of its kind, docked or floating like the other
// tool windows, and hears of the program's changes through the refresh.
#pragma once

#include <windows.h>

constexpr int kDockKindTrackMotion = 15;
constexpr int kDockKindEventPanCrop = 22;

// Start-up step after the frame: hands the windows their hosts and joins the
// refresh; the stop step closes them and takes both back.
HRESULT MotionDocks_Start();
void MotionDocks_Stop();
