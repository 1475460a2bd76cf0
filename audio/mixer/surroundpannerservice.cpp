/*
 * Forwards the timeline's requests to open the panner to the window's free functions, passing
 * arguments and HRESULT through unchanged.
 */
#include "audio/mixer/surroundpannerservice.h"

#include "audio/mixer/surroundpanner.h"

namespace {

class TimelinePanner final : public ITimelineSurroundPanner {
 public:
  HRESULT OpenTrack(QZTRACK* track, HWND anchor, const RECT* anchorRect, BOOL automationBound) override {
    return SurroundPanner_OpenTrack(track, anchor, anchorRect, automationBound);
  }
  HRESULT OpenBus(MixerChannel* bus, HWND anchor, const RECT* anchorRect, BOOL automationBound) override {
    return SurroundPanner_OpenBus(bus, anchor, anchorRect, automationBound);
  }
};

TimelinePanner g_service;

}  // namespace

// Points to a static object: never null, the same on each call, and not the caller's to delete.
ITimelineSurroundPanner* SurroundPanner_TimelineService() { return &g_service; }
