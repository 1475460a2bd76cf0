// Opening the surround panner window from the timeline: the track headers'
// pan menu and pan control, the bus rows and the keyframe lanes. The window
// lies above the timeline; the mixer side implements this and start-up
// installs it. Without one there is no panner: the calls answer E_NOTIMPL
// with the "not built" text in the error details.
#pragma once

#include <windows.h>

class MixerChannel;
struct QZTRACK;

struct ITimelineSurroundPanner {
  // Opens (or retargets) the panner on the track or bus; the anchor rectangle
  // is in client coordinates of the anchor window (either may be null).
  virtual HRESULT OpenTrack(QZTRACK* track, HWND anchor, const RECT* anchorRect, BOOL automationBound) = 0;
  virtual HRESULT OpenBus(MixerChannel* bus, HWND anchor, const RECT* anchorRect, BOOL automationBound) = 0;

 protected:
  ~ITimelineSurroundPanner() = default;
};

// Installs the implementation (null takes it back); returns the one it replaces.
ITimelineSurroundPanner* TimelinePanner_Install(ITimelineSurroundPanner* panner);
HRESULT TimelinePanner_OpenTrack(QZTRACK* track, HWND anchor, const RECT* anchorRect, BOOL automationBound);
HRESULT TimelinePanner_OpenBus(MixerChannel* bus, HWND anchor, const RECT* anchorRect, BOOL automationBound);
