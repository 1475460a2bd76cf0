#include "shell/transport/timedisplaysnap.h"

#include "shell/app/framecontext.h"
#include "shell/docking/docksnap.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/headers/tracklist.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace {

// The strip holds the display only from this height (the track list paints
// no display in a lower one) and this width (the window's smallest).
constexpr int kLowestStrip = 5;
constexpr int kNarrowestStrip = 16 + kDockSnapWidthInset;

TrackViewContext* SnapView() {
  FrameContext* frame = Frame_GetContext();
  return frame && frame->timeline ? frame->timeline->ctx : nullptr;
}

class TimelineSnap final : public IDockCompanionSnap {
 public:
  int Snap(DockWindow*, RECT* moving) override {
    POINT corner{};
    SIZE size{};
    if (!moving || !TimeDisplaySnap_Companion(SnapView(), &corner, &size)) return 0;
    return DockSnap_CompanionRect(corner, size, moving);
  }
};
TimelineSnap g_snap;

}  // namespace

bool TimeDisplaySnap_Companion(TrackViewContext* view, POINT* topLeft, SIZE* size) {
  if (!view || !view->window || !IsWindowVisible(view->window) || !topLeft || !size) return false;
  const TrackListState* state = TrackList_GetState(view);
  const TrackViewPane* pane = view->panes[kPaneTrackList];
  if (!state || !pane) return false;
  // The strip above the track rows, less the list's right edge line (as the list paints it).
  const RECT strip = {pane->rect.left, pane->rect.top, pane->rect.left + pane->width - 1, state->rows.top};
  if (strip.bottom - strip.top < kLowestStrip || strip.right - strip.left < kNarrowestStrip) return false;
  POINT corner{strip.left, strip.top};
  ClientToScreen(view->window, &corner);
  *topLeft = corner;
  *size = SIZE{strip.right - strip.left, strip.bottom - strip.top};
  return true;
}

IDockCompanionSnap* TimeDisplaySnap_Service() { return &g_snap; }
