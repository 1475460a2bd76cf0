// The Track Motion and Event Pan/Crop windows in the frame: each lives in
// the dockable tool window of its kind, docked or floating like the other
// tool windows, and hears of the program's changes through the refresh.
#pragma once

#include <windows.h>

constexpr int kDockKindTrackMotion = 15;
constexpr int kDockKindEventPanCrop = 22;

struct IMotionWindowHost;

// The windows' hosts: the tool windows of their kinds (static; start-up
// installs them once).
IMotionWindowHost* MotionDocks_TrackMotionHost();
IMotionWindowHost* MotionDocks_PanCropHost();
// Start-up step after the frame: joins the refresh; the stop step closes the
// windows.
HRESULT MotionDocks_Start();
void MotionDocks_Stop();
