// The transport's playback rate as the timeline sets it: the shuttle keys
// (timeline/rulers/shuttle.h) and the track list's rate controls
// (timeline/headers/playrate.h) each keep one in a slot start-up installs.
#pragma once

#include <windows.h>

// The transport rate, set by the audio side; without one the rate controls
// change alone.
struct ITimelineRate {
  virtual HRESULT SetRate(double rate) = 0;

 protected:
  ~ITimelineRate() = default;
};
