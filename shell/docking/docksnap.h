// The time display's snap to the main timeline: while the time display window
// (kind 95) is dragged without Ctrl, the timeline view may take it as its
// companion when its top-left corner comes within 40 pixels of the view's
// client top-left corner. The view answers through the snap it installs
// here (it sets the companion's size); the dragged window then shows there
// with a thin border, and dropping it there closes the floating window, as
// the view shows the time display itself.
#pragma once

#include "shell/docking/docktypes.h"

constexpr uint16_t kDockKindTimeDisplay = 95;
constexpr int kDockSnapDistance = 40;  // pixels, straight-line
constexpr int kDockSnapWidthInset = 4;
constexpr int kDockSnapHeightInset = 2;
constexpr int kDockSnapDropBelow = 2;  // the snapped rectangle reaches 2 pixels lower

// What the timeline view installs: 1 when it takes the window at `moving`
// (screen), after setting the rectangle's size; 0 leaves it alone.
class IDockCompanionSnap {
 public:
  virtual int Snap(DockWindow* window, RECT* moving) = 0;

 protected:
  ~IDockCompanionSnap() = default;
};
// Installs the view's snap (null: none); returns the previous one.
IDockCompanionSnap* DockSnap_Install(IDockCompanionSnap* snap);

// The view's rule: with the rectangle's top-left corner closer than 40
// pixels to `viewTopLeft` (screen), its size becomes the companion size less
// 4 by 2 pixels and the answer is 1.
int DockSnap_CompanionRect(POINT viewTopLeft, SIZE companion, RECT* moving);

// During a drag of the time display: true when the installed snap took the
// rectangle (changed to where the window shows); the window remembers its
// size the first time. False gives back the remembered size of a window that
// was snapped before.
bool DockSnap_TrackDrag(DockWindow* window, RECT* moving, bool ctrl);
// The drag is ending with the window snapped: it closes.
bool DockSnap_IsSnapped(const DockWindow* window);
