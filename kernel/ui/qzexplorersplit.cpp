// The explorer control's splitters, dragged with the mouse: the gap between
// the folder tree and the list sets the tree's width, the gap above the
// media tools' summary and region panes their height. The sizes are the
// control's state (QZEXP_GETSTATE), which its host keeps.
#include <windowsx.h>

#include "kernel/ui/qzexplorerctlimpl.h"

namespace {

constexpr int kMinTreeWidth = 20;     // the tree keeps room for its marks
constexpr int kMinListRoom = 40;      // and the list beside it
constexpr int kMinPaneHeight = 20;    // the panes keep a row
constexpr int kMinListHeight = 40;    // and the list above them

// The child's rectangle in the control's client coordinates; false when it
// is not shown.
bool ChildRect(const ExpControl* c, HWND child, RECT* r) {
  if (!child || !IsWindowVisible(child)) return false;
  GetWindowRect(child, r);
  MapWindowPoints(nullptr, c->window, reinterpret_cast<POINT*>(r), 2);
  return true;
}

// Which splitter lies under the point, if any.
ExpSplitter SplitterAt(const ExpControl* c, POINT p) {
  RECT tree{}, list{};
  if (!ChildRect(c, c->list, &list)) return kExpSplitNone;
  if (ChildRect(c, c->tree, &tree) && p.x >= tree.right && p.x < list.left && p.y >= tree.top && p.y < tree.bottom)
    return kExpSplitTree;
  RECT pane{};
  const bool panes = ChildRect(c, c->summary, &pane) || ChildRect(c, c->regions, &pane);
  if (panes && p.y >= list.bottom && p.y < pane.top) return kExpSplitPanes;
  return kExpSplitNone;
}

void Follow(ExpControl* c, POINT p) {
  RECT client{}, list{}, tree{};
  GetClientRect(c->window, &client);
  if (c->split == kExpSplitTree && ChildRect(c, c->tree, &tree) && ChildRect(c, c->list, &list)) {
    int width = p.x - c->splitGrip - tree.left;
    const int most = list.right - tree.left - kMinListRoom;
    if (width > most) width = most;
    if (width < kMinTreeWidth) width = kMinTreeWidth;
    c->treeWidth = width;
  } else if (c->split == kExpSplitPanes && ChildRect(c, c->list, &list)) {
    RECT pane{};
    if (!ChildRect(c, c->summary, &pane) && !ChildRect(c, c->regions, &pane)) return;
    int height = pane.bottom - (p.y - c->splitGrip + (pane.top - list.bottom));
    const int most = pane.bottom - list.top - kMinListHeight;
    if (height > most) height = most;
    if (height < kMinPaneHeight) height = kMinPaneHeight;
    c->summaryHeight = height;
  } else {
    return;
  }
  QzExpCtl_Layout(c);
}

}  // namespace

std::optional<LRESULT> QzExpSplit_OnMessage(ExpControl* c, UINT message, WPARAM wp, LPARAM lp) {
  if (!c) return std::nullopt;
  const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  switch (message) {
    case WM_SETCURSOR: {
      if (reinterpret_cast<HWND>(wp) != c->window || LOWORD(lp) != HTCLIENT) return std::nullopt;
      POINT at{};
      GetCursorPos(&at);
      ScreenToClient(c->window, &at);
      const ExpSplitter s = c->split != kExpSplitNone ? c->split : SplitterAt(c, at);
      if (s == kExpSplitNone) return std::nullopt;
      SetCursor(LoadCursorW(nullptr, s == kExpSplitTree ? IDC_SIZEWE : IDC_SIZENS));
      return TRUE;
    }
    case WM_LBUTTONDOWN: {
      const ExpSplitter s = SplitterAt(c, p);
      if (s == kExpSplitNone) return std::nullopt;
      RECT tree{}, list{};
      ChildRect(c, c->tree, &tree);
      ChildRect(c, c->list, &list);
      // Where in the gap it was taken, so that the gap does not jump.
      c->splitGrip = s == kExpSplitTree ? p.x - tree.right : p.y - list.bottom;
      c->split = s;
      SetCapture(c->window);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (c->split == kExpSplitNone || GetCapture() != c->window) return std::nullopt;
      Follow(c, p);
      return 0;
    case WM_LBUTTONUP:
      if (c->split == kExpSplitNone) return std::nullopt;
      Follow(c, p);
      c->split = kExpSplitNone;
      if (GetCapture() == c->window) ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED:
      if (c->split == kExpSplitNone) return std::nullopt;
      c->split = kExpSplitNone;
      return 0;
    default:
      return std::nullopt;
  }
}
