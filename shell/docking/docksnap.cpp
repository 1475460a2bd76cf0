#include "shell/docking/docksnap.h"

#include "kernel/base/qzservice.h"

namespace {

// Without an installed view nothing takes the window: it is left alone.
class QuietSnap final : public IDockCompanionSnap {
 public:
  int Snap(DockWindow*, RECT*) override { return 0; }
};
QzService<IDockCompanionSnap, QuietSnap> g_snap;

}  // namespace

IDockCompanionSnap* DockSnap_Install(IDockCompanionSnap* snap) { return g_snap.Install(snap); }

int DockSnap_CompanionRect(POINT viewTopLeft, SIZE companion, RECT* moving) {
  if (!moving) return 0;
  const long long dx = moving->left - viewTopLeft.x, dy = moving->top - viewTopLeft.y;
  if (dx * dx + dy * dy >= static_cast<long long>(kDockSnapDistance) * kDockSnapDistance) return 0;
  moving->right = moving->left + companion.cx - kDockSnapWidthInset;
  moving->bottom = moving->top + companion.cy - kDockSnapHeightInset;
  return 1;
}

bool DockSnap_IsSnapped(const DockWindow* w) {
  return w && w->kind == kDockKindTimeDisplay && (w->flags & DOCKF_KEEP_FLOAT_SIZE) && (w->flags & DOCKF_THIN_BORDER) &&
         w->slotA == kDockWordNoSlot;
}

bool DockSnap_TrackDrag(DockWindow* w, RECT* moving, bool ctrl) {
  if (!w || !moving || w->kind != kDockKindTimeDisplay) return false;
  RECT snapped = *moving;
  if (!ctrl && g_snap->Snap(w, &snapped)) {
    w->flags |= DOCKF_THIN_BORDER;
    if (!(w->flags & DOCKF_KEEP_FLOAT_SIZE)) {
      // Its size before the snap comes back when the drag leaves the view.
      RECT r{};
      GetWindowRect(w->window, &r);
      w->dockSize = SIZE{r.right - r.left, r.bottom - r.top};
      w->flags |= DOCKF_KEEP_FLOAT_SIZE;
    }
    snapped.bottom += kDockSnapDropBelow;
    *moving = snapped;
    w->slotA = kDockWordNoSlot;
    w->slotB = 0;
    return true;
  }
  const bool wasSnapped = DockSnap_IsSnapped(w);
  w->flags &= ~DOCKF_THIN_BORDER;
  if (wasSnapped) {
    w->flags &= ~DOCKF_KEEP_FLOAT_SIZE;
    moving->right = moving->left + w->dockSize.cx;
    moving->bottom = moving->top + w->dockSize.cy;
  }
  return false;
}
