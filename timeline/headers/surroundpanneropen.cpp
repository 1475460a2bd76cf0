/*
 * Passes requests to open the surround panner to whichever implementation is installed through
 * TimelinePanner_Install, with NoPanner standing in while there is none. The open calls check the
 * track or bus for null before the service is reached.
 */
#include "timeline/headers/surroundpanneropen.h"

#include "kernel/base/qzservice.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"

namespace {

constexpr UINT IDS_NO_SURROUND_PANNER = 46989;

// The text is added to the error details before the return, so a caller that reports the failure
// can show the reason.
HRESULT NotThere() {
  QzErrorHandler_DetailsAddString(E_NOTIMPL, QzGetString(nullptr, IDS_NO_SURROUND_PANNER));
  return E_NOTIMPL;
}

// Without the mixer side there is no panner window to open.
class NoPanner final : public ITimelineSurroundPanner {
 public:
  HRESULT OpenTrack(QZTRACK*, HWND, const RECT*, BOOL) override { return NotThere(); }
  HRESULT OpenBus(MixerChannel*, HWND, const RECT*, BOOL) override { return NotThere(); }
};

QzService<ITimelineSurroundPanner, NoPanner> g_panner;

}  // namespace

ITimelineSurroundPanner* TimelinePanner_Install(ITimelineSurroundPanner* panner) { return g_panner.Install(panner); }

HRESULT TimelinePanner_OpenTrack(QZTRACK* track, HWND anchor, const RECT* anchorRect, BOOL automationBound) {
  if (!track) return E_POINTER;
  return g_panner->OpenTrack(track, anchor, anchorRect, automationBound);
}

HRESULT TimelinePanner_OpenBus(MixerChannel* bus, HWND anchor, const RECT* anchorRect, BOOL automationBound) {
  if (!bus) return E_POINTER;
  return g_panner->OpenBus(bus, anchor, anchorRect, automationBound);
}
