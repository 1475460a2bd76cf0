// The dockable tool window the program gives a motion editor window (the
// Track Motion and Event Pan/Crop windows): MakeHost makes the host window
// (null: the editor floats as a top-level window of its own); the editor then
// lives as the host's child filling its content rectangle and goes with it.
#pragma once

#include <windows.h>

struct IMotionWindowHost {
  virtual HWND MakeHost(const wchar_t* title, const RECT& rect) = 0;
  virtual void ActivateHost(HWND host) = 0;
  virtual RECT ContentRect(HWND host) = 0;

 protected:
  ~IMotionWindowHost() = default;
};

// The dockable tool windows the program gives the Track Motion and the Event
// Pan/Crop windows (null: they float).
void TrackMotionWindow_InstallHost(IMotionWindowHost* host);
void EventPanCrop_InstallHost(IMotionWindowHost* host);
