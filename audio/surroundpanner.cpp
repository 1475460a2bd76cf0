#include "audio/surroundpanner.h"

#include "kernel/base/qzservice.h"

namespace {

// Without an installed window: nothing shows a track, nothing to let go.
struct NoSurroundPannerWindow final : ISurroundPannerWindow {
  void ReleaseTrack(QZTRACK*) override {}
};
QzService<ISurroundPannerWindow, NoSurroundPannerWindow> g_surroundPannerWindow;

}  // namespace

ISurroundPannerWindow* SurroundPanner_InstallWindow(ISurroundPannerWindow* window) { return g_surroundPannerWindow.Install(window); }

void SurroundPannerWindow_ReleaseTrack(QZTRACK* track) {
  if (track) g_surroundPannerWindow->ReleaseTrack(track);
}
