// The mouse editor of the workspace: hit tests of the quad and the mask,
// the click actions of the mask row, drag steps of every element, button up
// and double click, storing the edited keyframe at the editing cursor. A
// press opens one undo step that the release closes, so a whole drag is one
// step however many moves it stores.
#include <algorithm>
#include <cmath>

#include "framework/appprefs.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/event.h"
#include "motion/pancrop/pancropeval.h"
#include "motion/pancropwindow/workspace.h"
#include "motion/common/motionrefresh.h"

namespace {

// Angles here are in radians and, since window y runs downward, grow clockwise on screen.
constexpr double kPi = 3.14159265358979323846;
// Sizes, moves and angles below this count as zero. The same limit guards divisions by a width or
// height, so a collapsed quad does not give a huge ratio.
constexpr double kWorkspaceEditSmall = 0.001;
constexpr double kSnapAngle = 0.08726646259971647;  // 5 degrees
constexpr double kMaxRotation = 628.3185307179587;  // 100 turns
// Distance in square units at which a dragged pivot jumps exactly onto the centre's coordinate.
constexpr double kPivotSnap = 0.1;
// Squared, so it can be compared with Dist2 without a square root; both are in window pixels.
constexpr double kTol2 = kHitTolerance * kHitTolerance;

double Dist2(double ax, double ay, double bx, double by) { return (ax - bx) * (ax - bx) + (ay - by) * (ay - by); }

// Brings an angle difference into -pi to pi, so a drag across the atan2 seam stays a small turn:
// from 179 to -179 degrees the raw difference is -358, which wraps to +2.
double WrapAngle(double a) {
  while (a > kPi) a -= 2 * kPi;
  while (a < -kPi) a += 2 * kPi;
  return a;
}

// The position keyframe in square form and its window corners.
struct QuadView {
  // In square form too: x values are multiplied by the map's aspect, so that lengths and angles
  // can be computed as on square pixels. Convert back before storing.
  PanCropPositionKeyframe k;
  // Corners run round the quad: with no rotation and positive sizes, 0 is top left, 1 top right, 2
  // bottom right and 3 bottom left. Side i joins corner i to corner i + 1, so side 0 is the top
  // one.
  double corners[4][2];  // square form
  double win[4][2];
  double pivot[2], centre[2];
};

// Reads the keyframe afresh at each call, so a drag step starts from what the step before it
// stored. The result is a snapshot: it does not follow later stores or a changed map.
QuadView ReadQuad(EventPanCropWindow* w, const WorkspaceMap& map) {
  QuadView q;
  EventPanCropWnd_GetCurrentPositionKeyframe(w, &q.k);
  PanCropKeyframe_MultiplyX(&q.k, map.aspect);
  PanCropKeyframe_GetCorners(&q.k, q.corners);
  for (int i = 0; i < 4; ++i) q.win[i][0] = map.ToWindowX(q.corners[i][0]), q.win[i][1] = map.ToWindowY(q.corners[i][1]);
  q.pivot[0] = map.ToWindowX(q.k.pivotX), q.pivot[1] = map.ToWindowY(q.k.pivotY);
  q.centre[0] = map.ToWindowX(q.k.centreX), q.centre[1] = map.ToWindowY(q.k.centreY);
  return q;
}

// Takes window coordinates and compares them in square form, the form Workspace_SquareExtent
// returns. The edges count as inside.
bool InsideExtent(EventPanCropWindow* w, const WorkspaceMap& map, double x, double y) {
  const WorkspaceBounds e = Workspace_SquareExtent(w);
  const double sx = map.ToSquareX(x), sy = map.ToSquareY(y);
  return sx >= e.left && sx <= e.right && sy >= e.top && sy <= e.bottom;
}

// Takes the point in window pixels. The bounding box rejects most far points first, then an
// upright quad is accepted at once, and a turned one is decided by counting side crossings.
bool InsideQuad(const QuadView& q, double x, double y) {
  double minX = q.win[0][0], maxX = minX, minY = q.win[0][1], maxY = minY;
  for (int i = 1; i < 4; ++i) {
    minX = std::min(minX, q.win[i][0]), maxX = std::max(maxX, q.win[i][0]);
    minY = std::min(minY, q.win[i][1]), maxY = std::max(maxY, q.win[i][1]);
  }
  if (x < minX || x > maxX || y < minY || y > maxY) return false;
  // Corners 0 and 1 are level and 0 and 3 are above each other, to within a pixel, so the quad
  // fills its bounding box and the test above has already answered.
  if (std::fabs(q.win[0][1] - q.win[1][1]) <= 1 && std::fabs(q.win[0][0] - q.win[3][0]) <= 1) return true;
  // Crossings of the horizontal through the point with the sides.
  int left = 0, right = 0;
  for (int i = 0; i < 4; ++i) {
    const double* a = q.win[i];
    const double* b = q.win[(i + 1) % 4];
    // A side counts when just one of its ends is at or above the point's height. A corner shared
    // by two sides is therefore not counted twice, and a level side is skipped, which also keeps
    // the division below from a zero divisor.
    if ((a[1] <= y) == (b[1] <= y)) continue;
    const double cx = a[0] + (y - a[1]) * (b[0] - a[0]) / (b[1] - a[1]);
    if (cx < x) ++left;
    else ++right;
  }
  // An inner point of the quad has one crossing on either side of it; a point beside the quad has
  // both crossings on the same side, giving 2 and 0.
  return left % 2 == 1 && right % 2 == 1;
}

// The order of the tests is the priority where elements overlap: corners, pivot, sides, inside,
// ring. On a small quad a corner therefore wins over the pivot or the inside. With the zoom tool
// no element can be grabbed.
int HitPosition(EventPanCropWindow* w, const WorkspaceMap& map, double x, double y) {
  if (w->options.tool == kToolZoom) return kHitEmpty;
  const QuadView q = ReadQuad(w, map);
  for (int i = 0; i < 4; ++i)
    if (Dist2(x, y, q.win[i][0], q.win[i][1]) <= kTol2) return kHitCorner0 + i;
  if (Dist2(x, y, q.pivot[0], q.pivot[1]) <= kTol2) return kHitPivot;
  for (int i = 0; i < 4; ++i) {
    const double* a = q.win[i];
    const double* b = q.win[(i + 1) % 4];
    const double ex = b[0] - a[0], ey = b[1] - a[1], len2 = ex * ex + ey * ey;
    // A collapsed side has no direction to project on, and dividing by its zero length would spoil
    // t.
    if (len2 <= 0) continue;
    // The point's foot on the side, as a fraction from corner a to corner b. Feet at or beyond the
    // ends are left to the corner test.
    const double t = ((x - a[0]) * ex + (y - a[1]) * ey) / len2;
    if (t <= 0 || t >= 1) continue;
    if (Dist2(x, y, a[0] + t * ex, a[1] + t * ey) < kTol2) return kHitSide0 + i;
  }
  if (InsideQuad(q, x, y)) return kHitInside;
  double win[4][2];
  for (int i = 0; i < 4; ++i) win[i][0] = q.win[i][0], win[i][1] = q.win[i][1];
  // The ring reaches 1.1 times as far from the pivot as the farthest corner, and 1.21 is 1.1
  // squared. With that corner 100 pixels away, points less than 110 pixels from the pivot turn the
  // quad.
  if (Dist2(x, y, q.pivot[0], q.pivot[1]) < 1.21 * Corners_MaxDistanceSquared(win, q.pivot)) return kHitRing;
  // Empty workspace can be dragged to pan, while a press outside the extent starts nothing.
  return InsideExtent(w, map, x, y) ? kHitEmpty : kHitNone;
}

// Click and drag words of a mask hit for the tool and keys.
void MaskActions(EventPanCropWindow* w, const Mask* mask, WorkspaceHit* hit) {
  // Both words start at zero, so a case that returns early leaves a hit that does nothing when
  // clicked. ApplyMaskClick later reads the action, DragMask the drag word.
  hit->action = hit->drag = 0;
  uint32_t keys = hit->keys;
  const int tool = w->options.tool;
  if (tool == kToolZoom) return;
  // These two tools act as if Ctrl were held, and holding Ctrl turns that off again. Just the
  // local copy changes; hit->keys keeps the keys really pressed, which the press and double click
  // code read.
  if (tool == kToolAddAnchor || tool == kToolSplitTangent) keys ^= kKeyCtrl;
  // Ctrl suspends the delete tool. The next line then drops Ctrl, so the click words come out as
  // for a plain click and not as for a Ctrl click. The flag must be taken before Ctrl is cleared.
  const bool deleting = tool == kToolDeleteAnchor && !(keys & kKeyCtrl);
  if (tool == kToolDeleteAnchor && (keys & kKeyCtrl)) keys &= ~kKeyCtrl;
  const bool ctrl = keys & kKeyCtrl, shift = keys & kKeyShift, alt = keys & kKeyAlt;
  // The lookups may fail: an empty hit usually names no path. The anchor is then null, and the
  // cases below that need one return with no action.
  const Path* path = mask && hit->pathId >= 0 ? mask->FindPath(hit->pathId) : nullptr;
  const int index = path && hit->anchorId >= 0 ? path->FindAnchorIndex(hit->anchorId) : -1;
  const Anchor* anchor = index >= 0 ? path->AnchorAt(index) : nullptr;
  switch (hit->code) {
    case kHitEmpty:
      if (ctrl && tool != kToolSplitTangent) {
        // HitMask names an anchor in an empty hit when a lone selected end can be extended. The
        // last anchor is tested before the first, so a path of one anchor, whose index 0 is also
        // its last, takes this branch.
        if (path && anchor && index == path->AnchorCount() - 1) hit->action = 0x400A3, hit->drag = 0x204000;
        else if (path && anchor && index == 0) hit->action = 0x400A5, hit->drag = 0x104000;
        else hit->action = 0x400A1, hit->drag = 0x204000;
      } else {
        hit->action = kActDeselectAll;
      }
      return;
    case kHitAnchor: {
      // With an anchor found, the path is non-null as well, so the code below uses it untested.
      if (!anchor) return;
      // No drag word is set, so a press that deletes cannot go on as a move.
      if (deleting) {
        hit->action = alt ? 0x40010 : 0x20010;
        return;
      }
      const int selected = path->SelectedAnchorCount();
      if (ctrl) {
        // Holds the highest selected index, which is the selected anchor when there is just one.
        // The test below uses it in that case alone.
        int selIndex = -1;
        for (int i = 0; i < path->AnchorCount(); ++i)
          if (path->AnchorAt(i)->selected) selIndex = i;
        const int last = path->AnchorCount() - 1;
        // Joining needs an open path of more than one anchor, with one end selected and the
        // opposite end clicked. With four anchors and index 3 selected, a Ctrl click on index 0
        // qualifies; a click on index 3 itself falls to the tangent case.
        if (selected == 1 && path->AnchorCount() > 1 && !path->IsClosed() &&
            ((index == 0 && selIndex == last) || (index == last && selIndex == 0))) {
          hit->action = 0x202A0, hit->drag = kDragAnchors;
        } else {
          hit->action = anchor->tangentType == kTangentNone ? kActPullTangents : kActHideTangents;
          // PullOrHideTangents works on selected anchors, so an unselected one must be selected by
          // the same click. Without Shift the others are deselected first, so that their tangents
          // stay as they are.
          if (!anchor->selected) hit->action |= (shift ? 0u : static_cast<uint32_t>(kActDeselectAll)) | kActSelect | kScopeAnchor;
          hit->drag = 0x204000;
        }
        return;
      }
      if (shift) {
        if (alt) {
          // The choice depends on how much of the path is selected: nothing, all of it, or a part.
          hit->action = selected == 0 ? 0x20080 : selected == path->AnchorCount() ? 0x20040 : 0x20100;
        } else {
          hit->action = anchor->selected ? 0x40040 : 0x40080;
          // A Shift click on a selected anchor gets no drag word. ApplyPathActions takes a
          // deselect without a drag as the end of the gesture and the hit is dropped.
          if (!anchor->selected) hit->drag = kDragAnchors;
        }
        return;
      }
      // An anchor that is already selected gets no action, so pressing it keeps the whole
      // selection and the drag moves all of it together.
      if (alt) hit->action = selected == path->AnchorCount() ? 0 : 0x200A0;
      else hit->action = anchor->selected ? 0 : 0x400A0;
      hit->drag = kDragAnchors;
      return;
    }
    case kHitInHandle:
    case kHitOutHandle: {
      if (!anchor) return;
      uint32_t mode;
      // A plain drag keeps the two handles in line unless they are already split. Ctrl reverses
      // this: it splits handles that are joined, and makes split ones symmetric.
      if (!ctrl) mode = anchor->tangentType != kTangentSplit ? kDragLocked : kDragSplit;
      else mode = anchor->tangentType != kTangentSplit ? kDragSplit : kDragSymmetric;
      // The word holds both which handle moves and how the other follows; SetHandle reads the mode
      // from it.
      hit->drag = (hit->code == kHitInHandle ? kDragIn : kDragOut) | mode;
      return;
    }
    case kHitSegment: {
      if (!anchor) return;
      const int next = path->Next(index);
      // The hit names the segment by its start anchor. At the end of an open path there is no next
      // anchor, and then both flags are false.
      const bool both = next >= 0 && anchor->selected && path->AnchorAt(next)->selected;
      const bool neither = next >= 0 && !anchor->selected && !path->AnchorAt(next)->selected;
      if (ctrl) {
        hit->action = 0x400A9, hit->drag = 0x208000;
      } else if (shift) {
        if (alt) hit->action = path->SelectedAnchorCount() == path->AnchorCount() ? 0x20100 : 0x20080;
        else hit->action = both ? 0x80040 : 0x80080;
        // With Shift the segment can be bent in the same press just when neither end was selected
        // before.
        if (neither) hit->drag = kDragBend;
      } else {
        if (alt) hit->action = path->SelectedAnchorCount() == path->AnchorCount() ? 0 : 0x200A0;
        else hit->action = both ? 0 : 0x800A0;
        // Unlike the Shift case, a plain press can bend the segment whatever was selected.
        hit->drag = kDragBend;
      }
      return;
    }
    default: return;
  }
}

// The box is in source pixels, so its x values take the aspect before they are mapped. The growth
// is in window pixels and so does not change with the zoom.
bool InBox(const MaskBox& box, const WorkspaceMap& map, double x, double y, double grow) {
  if (box.IsEmpty()) return false;
  const double l = map.ToWindowX(box.minX * map.aspect) - grow, r = map.ToWindowX(box.maxX * map.aspect) + grow;
  const double t = map.ToWindowY(box.minY) - grow, b = map.ToWindowY(box.maxY) + grow;
  return x >= l && x <= r && y >= t && y <= b;
}

// Fills the hit that Workspace_HitTest has just cleared. The loops run while the code is kHitNone,
// so the first match wins and the order of the loops sets the priority. MaskActions runs last, as
// it needs the final code and ids.
int HitMask(EventPanCropWindow* w, const WorkspaceMap& map, double x, double y, WorkspaceHit* hit) {
  if (w->options.tool == kToolZoom) return hit->code = kHitEmpty;
  PanCropMaskKeyframe mk;
  EventPanCropWnd_GetCurrentMaskKeyframe(w, &mk);
  // Read only here. Unlike the copy from Workspace_ReadMaskCopy, this mask is not freed by the
  // function that reads it.
  const Mask* mask = mk.mask;
  if (mask) {
    // Paths with a selected anchor are tried in the first pass and the others in the second, so
    // where two paths overlap the one being edited is grabbed.
    for (int pass = 0; pass < 2 && hit->code == kHitNone; ++pass) {
      for (int p = 0; p < mask->PathCount() && hit->code == kHitNone; ++p) {
        const Path& path = *mask->PathAt(p);
        const bool selectedPath = path.SelectedAnchorCount() > 0;
        if (selectedPath != (pass == 0)) continue;
        MaskBox grown = path.box;
        if (!InBox(grown, map, x, y, pass == 0 ? kHitTolerance : 49)) {
          // Boxes may be stale on a fresh copy; test the anchors' own boxes too.
          bool any = false;
          for (int i = 0; i < path.AnchorCount() && !any; ++i) {
            MaskBox b = MaskBox::Empty();
            b.Add(path.AnchorAt(i)->point);
            b.Add(path.AnchorAt(i)->in);
            b.Add(path.AnchorAt(i)->out);
            any = InBox(b, map, x, y, 49);
          }
          if (!any) continue;
        }
        MaskHit mh{};
        // Selected anchors go before unselected ones, and later anchors before earlier ones.
        // Segments are tested after all anchors and handles of the path, or the curve would cover
        // the anchors lying on it.
        for (int sel = 1; sel >= 0 && hit->code == kHitNone; --sel)
          for (int i = path.AnchorCount() - 1; i >= 0 && hit->code == kHitNone; --i) {
            if (path.AnchorAt(i)->selected != (sel == 1)) continue;
            if (MaskHit_AnchorOrHandle(&mh, path, i, map, x, y))
              hit->code = mh.kind, hit->pathId = mh.pathId, hit->anchorId = mh.anchorId;
          }
        // A closed path has one more segment, from its last anchor back to the first: four anchors
        // give four segments when closed and three when open.
        const int segments = path.IsClosed() ? path.AnchorCount() : path.AnchorCount() - 1;
        for (int i = 0; i < segments && hit->code == kHitNone; ++i)
          if (MaskHit_Segment(&mh, path, i, map, x, y))
            hit->code = kHitSegment, hit->pathId = mh.pathId, hit->anchorId = mh.anchorId, hit->t = mh.t;
      }
    }
    if (hit->code == kHitNone) {
      // One open path with one selected end anchor: a click extends it.
      const Path* only = nullptr;
      // Counted over the whole mask: with two selected paths it would be unclear which one a click
      // extends, and then the hit names neither.
      int selectedPaths = 0;
      for (int p = 0; p < mask->PathCount(); ++p)
        if (mask->PathAt(p)->SelectedAnchorCount() > 0) ++selectedPaths, only = mask->PathAt(p);
      if (selectedPaths == 1 && only->SelectedAnchorCount() == 1 && !only->IsClosed()) {
        const int last = only->AnchorCount() - 1;
        // On a path of one anchor both indexes are 0 and the same ids are simply set twice.
        for (int i : {0, last})
          if (only->AnchorAt(i)->selected) {
            // The code says empty, but the ids name the end to extend. MaskActions turns them into
            // an append or a prepend.
            hit->code = kHitEmpty, hit->pathId = only->id, hit->anchorId = only->AnchorAt(i)->id;
          }
      }
    }
  }
  // The code may have been set to empty just above, with ids; this line then leaves it alone.
  if (hit->code == kHitNone && InsideExtent(w, map, x, y)) hit->code = kHitEmpty;
  MaskActions(w, mask, hit);
  return hit->code;
}

HCURSOR SystemCursor(LPCWSTR id) { return LoadCursorW(nullptr, id); }

// Storing in square form: x values back to source pixels first.
HRESULT StoreSquare(EventPanCropWindow* w, PanCropPositionKeyframe k, double aspect) {
  // The keyframe was passed by value, so the division does not change the caller's square form,
  // which DragPosition's handler still holds.
  PanCropKeyframe_DivideX(&k, aspect);
  return Workspace_StorePositionKeyframe(w, k);
}

void SnapPoint(double* x, double* y, bool snap, double cellX, double cellY) {
  if (!snap) return;
  *x = Workspace_Snap(*x, cellX);
  *y = Workspace_Snap(*y, cellY);
}

// One drag step of a position handle: what every handle's step shares, the
// keyframe it changes (`k`, from the quad `q` shown before the step), and a
// step per kind of handle that gives the grabbed element's new window point
// (false: the step changes nothing).
struct PositionDrag {
  PositionDrag(EventPanCropWindow* window, const WorkspaceMap& workspace, bool* limitedOut)
      : w(window), map(workspace), limited(limitedOut) {
    // Read at every step, so pressing or letting go of an override key takes effect in the middle
    // of a drag.
    const uint32_t options = Workspace_ApplyKeyOverrides(w->options.optionBits);
    snap = options & kOptionSnap;
    lock = options & kOptionLockAspect;
    aboutCentre = options & kOptionSizeAboutCentre;
    if (snap) PanCropData_GetGridCell(w->data, &cellX, &cellY);
    q = ReadQuad(w, map);
    // The handlers change k and leave q as it was, so that moves can be measured against the state
    // before the step.
    k = q.k;
    W = w->data->sourceWidth * map.aspect;
    H = w->data->sourceHeight;
    // Sizes are limited to eight times the source in either direction, negative (mirrored) sizes
    // included.
    limitW = 8 * W;
    limitH = 8 * H;
    // A tiny leftover angle is taken as none, so that resizing an upright quad does not mix its
    // axes.
    r = std::fabs(k.rotation) <= kWorkspaceEditSmall ? 0 : k.rotation;
    // The quad's own axes as unit vectors: xa points to its right and ya to its top. With no
    // rotation xa is (1, 0) and ya is (0, -1), as y grows downward. They are perpendicular, so a
    // dot product gives a component and the weighted sum gives the vector back.
    xa[0] = std::cos(r), xa[1] = std::sin(r);
    ya[0] = std::sin(r), ya[1] = -std::cos(r);
    constraint = w->options.constraint;
    *limited = snap || lock;
  }

  // The pivot keeps its place relative to the quad.
  void KeepPivot(double oldW, double oldH) {
    // Needs k with its new size and centre but still the old pivot: the old offset is taken from
    // q's centre and laid off from k's new one. Setting the pivot before this call would scale it
    // twice.
    const double ox = k.pivotX - q.k.centreX, oy = k.pivotY - q.k.centreY;
    const double lx = ox * xa[0] + oy * xa[1], ly = ox * ya[0] + oy * ya[1];
    // The offset grows with the quad along its own axes: a pivot 10 right of the centre ends up 15
    // right of it when the width goes from 100 to 150. A size that was zero has no ratio, and the
    // offset is then kept as it is.
    const double fx = std::fabs(oldW) <= kWorkspaceEditSmall ? 1 : k.width / oldW, fy = std::fabs(oldH) <= kWorkspaceEditSmall ? 1 : k.height / oldH;
    double nlx = lx * fx, nly = ly * fy;
    if (std::fabs(nlx) < kWorkspaceEditSmall) nlx = 0;
    if (std::fabs(nly) < kWorkspaceEditSmall) nly = 0;
    k.pivotX = k.centreX + nlx * xa[0] + nly * ya[0];
    k.pivotY = k.centreY + nlx * xa[1] + nly * ya[1];
  }

  // The centre's and pivot's moves of a resize, limited so that the circle
  // about the pivot through the centre stays inside the extent; true when the
  // centre's move was limited.
  bool LimitMoves(double mc[2], double mp[2]) {
    // Call it after the handler has set the new centre and pivot in k. The moves are taken against
    // q, limited by Workspace_LimitCentreAndPivot, and written back to k. The arrays return the
    // limited moves, from which the callers work out the size again.
    const WorkspaceBounds e = Workspace_SquareExtent(w);
    const double c[2] = {q.k.centreX, q.k.centreY}, p[2] = {q.k.pivotX, q.k.pivotY};
    mc[0] = k.centreX - c[0], mc[1] = k.centreY - c[1];
    mp[0] = k.pivotX - p[0], mp[1] = k.pivotY - p[1];
    const bool limitedCentre = Workspace_LimitCentreAndPivot(e, c, p, mc, mp);
    k.centreX = c[0] + mc[0], k.centreY = c[1] + mc[1];
    k.pivotX = p[0] + mp[0], k.pivotY = p[1] + mp[1];
    return limitedCentre;
  }

  bool Corner(int code, double dx, double dy, double* newX, double* newY) {
    const int corner = code - kHitCorner0;
    // Signs that make an outward pull positive on the corner's two axes: corners 0 and 3 lie on
    // the left, 2 and 3 at the bottom.
    const double sx = (corner == 0 || corner == 3) ? -1 : 1, sy = (corner == 2 || corner == 3) ? -1 : 1;
    // For the bottom right corner of an upright quad, a drag of (10, 6) gives cw = 10 and ch = (6
    // * -1) * -1 = 6, so both sizes grow.
    double cw = (dx * xa[0] + dy * xa[1]) * sx, ch = (dx * ya[0] + dy * ya[1]) * sy;
    // With the centre fixed the opposite corner moves as much the other way, so the size changes
    // by twice the drag for the grabbed corner to stay under the pointer.
    if (aboutCentre) cw *= 2, ch *= 2;
    // Sizes grow outward whatever their sign.
    const double signW = k.width < 0 ? -1 : 1, signH = k.height < 0 ? -1 : 1;
    double nw = k.width + cw * signW, nh = k.height + ch * signH;
    if (snap) {
      const double m = aboutCentre ? 2 : 1;
      // When sizing about the centre the size is snapped to two cells, since half of the change
      // goes to either side and the edges then move by whole cells.
      nw = Workspace_Snap(nw, cellX * m), nh = Workspace_Snap(nh, cellY * m);
  }
  if (std::fabs(nw) > limitW || std::fabs(nh) > limitH) *limited = true;
  nw = std::clamp(nw, -limitW, limitW), nh = std::clamp(nh, -limitH, limitH);
  if (lock) {
    // The ratio comes from the current shape, not from the source. Just a quad without width falls
    // back to the source's proportions.
    const double rho = std::fabs(k.width) <= kWorkspaceEditSmall ? H / W : k.height / k.width;
    // The smaller fit wins. From 200 by 100 the ratio is 0.5; a drag to 240 by 130 allows a height
    // of 120, so 130 is cut to 120. A drag to 240 by 110 instead cuts the width to 220.
    if (std::fabs(nh) > std::fabs(rho * nw)) nh = rho * nw;
    else if (std::fabs(rho) > kWorkspaceEditSmall) nw = nh / rho;
  }
  const double dw = nw - k.width, dh = nh - k.height;
  if (std::fabs(dw) < kWorkspaceEditSmall && std::fabs(dh) < kWorkspaceEditSmall) return false;
  const double oldW = k.width, oldH = k.height;
  k.width = nw, k.height = nh;
  if (!aboutCentre) {
    // Half of the change moves the centre towards the grabbed corner, which leaves the opposite
    // corner in place. In the example of (10, 6) the centre moves by (5, 3).
    const double mw = dw * signW / 2 * sx, mh = dh * signH / 2 * sy;
    k.centreX += mw * xa[0] + mh * ya[0];
    k.centreY += mw * xa[1] + mh * ya[1];
  }
  // The exact comparison works because Pivot sets the coordinates equal when they come close. A
  // pivot on the centre just follows it, with no rounding from the scaling.
  if (k.pivotX != q.k.centreX || k.pivotY != q.k.centreY) KeepPivot(oldW, oldH);
  else k.pivotX = k.centreX, k.pivotY = k.centreY;
  double mc[2], mp[2];
  if (LimitMoves(mc, mp)) {
    // The size follows the centre's limited move.
    const double lx = mc[0] * xa[0] + mc[1] * xa[1], ly = mc[0] * ya[0] + mc[1] * ya[1];
    if (std::fabs(2 * lx) < kWorkspaceEditSmall) return false;
    // The centre moves by half of the change in size, so twice its allowed move, taken along the
    // quad's axes, gives the size that fits.
    k.width = oldW + 2 * lx * signW * sx, k.height = oldH + 2 * ly * signH * sy;
    *limited = true;
  }
  // The grabbed point is read from the finished keyframe, after snapping and limits, so that the
  // next step measures from where the corner really is.
  double corners[4][2];
  PanCropKeyframe_GetCorners(&k, corners);
  *newX = map.ToWindowX(corners[corner][0]), *newY = map.ToWindowY(corners[corner][1]);
    return true;
  }

  bool Side(int code, double dx, double dy, double* newX, double* newY) {
    const int side = code - kHitSide0;
    // Each side lies a quarter turn after the one before, and n is its outward normal: (0, -1) for
    // the top, (1, 0) for the right, (0, 1) for the bottom, (-1, 0) for the left.
    const double phi = r + side * kPi / 2;
    double n[2] = {std::sin(phi), -std::cos(phi)};
    for (double& c : n)
      if (std::fabs(c) < 1e-6) c = 0;
    // The drag across the side is all that counts; movement along it is ignored.
    double amount = dx * n[0] + dy * n[1];
    if (aboutCentre) amount *= 2;
    if (std::fabs(amount) < kWorkspaceEditSmall) return false;
    const bool widthSide = side == 1 || side == 3;
    const double oldW = k.width, oldH = k.height;
    // References into k: writing to dim or other changes the keyframe, so the old sizes and the
    // ratio must be taken before the writes below.
    double& dim = widthSide ? k.width : k.height;
    const double sign = dim < 0 ? -1 : 1;
    double nd = dim + amount * sign;
    if (snap) nd = Workspace_Snap(nd, (widthSide ? cellX : cellY) * (aboutCentre ? 2 : 1));
    nd = std::clamp(nd, widthSide ? -limitW : -limitH, widthSide ? limitW : limitH);
    const double change = nd - dim;
    double& other = widthSide ? k.height : k.width;
    // Size of the other dimension per unit of the dragged one: a width of 200 and a height of 100
    // give 0.5 for a left or right side and 2 for a top or bottom one.
    const double ratio = std::fabs(dim) <= kWorkspaceEditSmall ? (widthSide ? H / W : W / H) : other / dim;
    const double otherLimit = widthSide ? limitH : limitW;
    if (lock) other = std::clamp(ratio * nd, -otherLimit, otherLimit);
    if (std::fabs(change) < kWorkspaceEditSmall && std::fabs(k.width - oldW) < kWorkspaceEditSmall && std::fabs(k.height - oldH) < kWorkspaceEditSmall)
      return false;
    // Written after the test above, which may still give up the step. A changed other size does no
    // harm there, as DragPosition does not store k when a handler returns false.
    dim = nd;
    if (!aboutCentre) {
      // The centre goes half the change along the normal, which holds the opposite side still. The
      // sign lets a mirrored quad grow outward too.
      const double m = change * sign / 2;
      k.centreX += m * n[0], k.centreY += m * n[1];
  }
  if (q.k.pivotX != q.k.centreX || q.k.pivotY != q.k.centreY) KeepPivot(oldW, oldH);
  else k.pivotX = k.centreX, k.pivotY = k.centreY;
  double mc[2], mp[2];
  if (LimitMoves(mc, mp)) {
    // The change follows the centre's limited move along the side's normal.
    const double limitedChange = 2 * (mc[0] * n[0] + mc[1] * n[1]) * sign;
    dim = (widthSide ? oldW : oldH) + limitedChange;
    if (lock) other = std::clamp(ratio * dim, -otherLimit, otherLimit);
    *limited = true;
  }
  double corners[4][2];
  PanCropKeyframe_GetCorners(&k, corners);
  *newX = map.ToWindowX((corners[side][0] + corners[(side + 1) % 4][0]) / 2);
  *newY = map.ToWindowY((corners[side][1] + corners[(side + 1) % 4][1]) / 2);
    return true;
  }

  bool Inside(double dx, double dy, double* newX, double* newY) {
    const WorkspaceBounds e = Workspace_SquareExtent(w);
    const double c[2] = {k.centreX, k.centreY}, p[2] = {k.pivotX, k.pivotY};
    double mx = dx, my = dy;
    // The move is clamped first and snapped second, both before the constraint, which can then
    // cancel a shift that snapping made on the locked axis.
    if (Workspace_ClampMove(c, e, p, &mx, &my)) *limited = true;
    // Setting limited keeps the hit point on the quad and not under the pointer, which has
    // wandered along the locked axis.
    if (constraint != kConstraintFree) *limited = true;
    if (snap) {
      double nx = k.centreX + mx, ny = k.centreY + my;
      SnapPoint(&nx, &ny, true, cellX, cellY);
      mx = nx - k.centreX, my = ny - k.centreY;
  }
  if (constraint == kConstraintXOnly) my = 0;
  if (constraint == kConstraintYOnly) mx = 0;
  if (mx == 0 && my == 0) return false;
  // Centre and pivot get the same move, so the pivot keeps its place in the quad and the rotation
  // is untouched.
  k.centreX += mx, k.centreY += my, k.pivotX += mx, k.pivotY += my;
  *newX = w->hit.pointX + mx * map.zoom, *newY = w->hit.pointY + my * map.zoom;
    return true;
  }

  bool Pivot(double dx, double dy, double* newX, double* newY) {
    const WorkspaceBounds e = Workspace_SquareExtent(w);
    double p[2] = {k.pivotX + dx, k.pivotY + dy};
    const double c[2] = {k.centreX, k.centreY};
    // The clamp works on p in place, so the test below finds out whether it did anything by
    // comparing with the wanted position.
    Workspace_ClampCornerDrag(p, c, e);
    if (p[0] != k.pivotX + dx || p[1] != k.pivotY + dy || constraint != kConstraintFree) *limited = true;
    SnapPoint(&p[0], &p[1], snap, cellX, cellY);
    // Applied after snapping, which could otherwise pull the locked coordinate to the grid.
    if (constraint == kConstraintXOnly) p[1] = k.pivotY;
    if (constraint == kConstraintYOnly) p[0] = k.pivotX;
    if (p[0] == k.pivotX && p[1] == k.pivotY) return false;
    // Made exactly equal and not just close, because Corner, Side and Ring test for equality to
    // tell whether the pivot is off the centre. Either coordinate can catch on its own.
    if (std::fabs(p[0] - k.centreX) <= kPivotSnap) p[0] = k.centreX, *limited = true;
    if (std::fabs(p[1] - k.centreY) <= kPivotSnap) p[1] = k.centreY, *limited = true;
    k.pivotX = p[0], k.pivotY = p[1];
    *newX = map.ToWindowX(p[0]), *newY = map.ToWindowY(p[1]);
      return true;
  }

  bool Ring(int px, int py, double* newX, double* newY) {
    const double a = std::atan2(py - q.pivot[1], px - q.pivot[0]);
    // The turn since the angle last accounted for. Workspace_OnLeftDown sets that angle at the
    // press, and it must be set before the first step.
    double delta = WrapAngle(a - w->mouseAngle);
    double rotation = k.rotation + delta;
    // The total rotation is snapped, not the step. From 0, a pointer turn of 4 degrees gives
    // floor(0.8 + 0.5) = 1 step, so the quad turns by 5.
    if (snap) rotation = kSnapAngle * std::floor(rotation / kSnapAngle + 0.5), delta = rotation - k.rotation;
    if (delta == 0) return false;
    // Returns before mouseAngle changes, so a refused turn leaves the drag where it was and
    // turning back works from there.
    if (std::fabs(rotation) > kMaxRotation) return false;
    // Advances by the turn applied and not to the pointer's angle, so the part lost to snapping
    // carries over. After the 5 degree step, a pointer at 6 degrees leaves 1, the total rounds to
    // 5 again and nothing is stored.
    w->mouseAngle = WrapAngle(w->mouseAngle + delta);
    PanCropKeyframe_Rotate(&k, delta);
    // Turning about a pivot off the centre swings the centre round it, possibly out of the extent,
    // so it is clamped back.
    if (k.pivotX != k.centreX || k.pivotY != k.centreY) {
      const WorkspaceBounds e = Workspace_SquareExtent(w);
      k.centreX = std::clamp(k.centreX, e.left, e.right), k.centreY = std::clamp(k.centreY, e.top, e.bottom);
  }
  *newX = px, *newY = py;
    return true;
  }

  EventPanCropWindow* w;
  // A reference: the map must outlive this object, which DragPosition builds and drops within one
  // call.
  const WorkspaceMap& map;
  // Written by the constructor and then raised by the handlers. It tells Workspace_OnMouseMove to
  // keep the hit point on the element and not under the pointer.
  bool* limited;
  bool snap = false, lock = false, aboutCentre = false;
  // Grid cell in square units, read from the data when snapping is on.
  double cellX = 1, cellY = 1;
  // The quad before the step; compare k with it to know what has moved.
  QuadView q;
  // The keyframe being changed, in square form, which DragPosition stores after a handler returned
  // true.
  PanCropPositionKeyframe k;
  // Source size in square units, the size limits, and the rotation with tiny angles taken as zero.
  double W = 0, H = 0, limitW = 0, limitH = 0, r = 0;
  double xa[2] = {}, ya[2] = {};
  int constraint = 0;
};

// Builds a fresh PositionDrag from the stored keyframe, lets the handler for the grabbed element
// change it, and stores the result. On false the caller must ignore newX and newY and keep its hit
// point.
bool DragPosition(EventPanCropWindow* w, const WorkspaceMap& map, double dx, double dy, int px, int py,
                  double* newX, double* newY, bool* limited) {
  PositionDrag drag(w, map, limited);
  const int code = w->hit.code;
  bool moved = false;
  if (code >= kHitCorner0 && code < kHitCorner0 + 4) moved = drag.Corner(code, dx, dy, newX, newY);
  else if (code >= kHitSide0 && code < kHitSide0 + 4) moved = drag.Side(code, dx, dy, newX, newY);
  else if (code == kHitInside) moved = drag.Inside(dx, dy, newX, newY);
  else if (code == kHitPivot) moved = drag.Pivot(dx, dy, newX, newY);
  else if (code == kHitRing) moved = drag.Ring(px, py, newX, newY);
  if (!moved) return false;
  if (FAILED(StoreSquare(w, drag.k, map.aspect))) return false;
  return true;
}

// The anchor and handle a mask hit names in a mask copy.
struct MaskTarget {
  // These point into the mask copy that was searched. They are of no use after that copy is stored
  // or deleted, and must be looked up again by id when anchors are inserted.
  Path* path = nullptr;
  int index = -1;
  Anchor* anchor = nullptr;
};

// The result can be partial: a path with a null anchor when the anchor id is not found. Callers
// test the member they need.
MaskTarget Resolve(Mask* mask, const WorkspaceHit& hit) {
  MaskTarget t;
  if (!mask || hit.pathId < 0) return t;
  t.path = mask->FindPath(hit.pathId);
  if (!t.path) return t;
  t.index = t.path->FindAnchorIndex(hit.anchorId);
  if (t.index >= 0) t.anchor = t.path->AnchorAt(t.index);
  return t;
}

void DeselectAll(Mask* mask) {
  for (int p = 0; p < mask->PathCount(); ++p) {
    Path* path = mask->PathAt(p);
    path->selected = false;
    for (int i = 0; i < path->AnchorCount(); ++i) path->AnchorAt(i)->selected = false;
  }
}

void SetScope(Path* path, int index, uint32_t scope, int how) {  // how: 1 select, 0 deselect, 2 toggle
  // A toggle flips the anchors one by one, so a segment with one selected end comes out with the
  // other end selected.
  auto apply = [&](Anchor* a) { a->selected = how == 2 ? !a->selected : how == 1; };
  // The widest scope wins when several bits are set. The segment branch takes the index as valid,
  // while the anchor branch tests it.
  if (scope & kScopePath) {
    for (int i = 0; i < path->AnchorCount(); ++i) apply(path->AnchorAt(i));
  } else if (scope & kScopeSegment) {
    apply(path->AnchorAt(index));
    const int next = path->Next(index);
    if (next >= 0) apply(path->AnchorAt(next));
  } else if (index >= 0) {
    apply(path->AnchorAt(index));
  }
  // The path's own flag is derived from its anchors and must be set again after any of them
  // changed.
  path->selected = path->SelectedAnchorCount() > 0;
}

// Moves a handle of the anchor to `to` by the drag mode.
void SetHandle(Anchor* a, bool in, const MaskPoint& to, uint32_t mode) {
  // Worked out on copies and handed over in one Set call, since the other handle's new place
  // depends on its old length.
  MaskPoint newIn = a->in, newOut = a->out;
  MaskPoint& mine = in ? newIn : newOut;
  MaskPoint& other = in ? newOut : newIn;
  mine = to;
  int32_t type = kTangentSplit;
  const double vx = to.x - a->point.x, vy = to.y - a->point.y;
  // Symmetric is tested first, then locked; a word with neither bit moves the one handle alone and
  // makes the anchor split.
  if (mode & kDragSymmetric) {
    other = {a->point.x - vx, a->point.y - vy};
    type = kTangentSymmetric;
  } else if (mode & kDragLocked) {
    const double len = std::hypot(other.x - a->point.x, other.y - a->point.y);
    const double vl = std::hypot(vx, vy);
    // The other handle keeps its length and turns to point away from the dragged one: with the
    // anchor at (0, 0), the other handle 6 long and a drag to (0, 2), it goes to (0, -6). A handle
    // dragged onto the anchor has no direction, so the other stays.
    if (vl > 0) other = {a->point.x - vx / vl * len, a->point.y - vy / vl * len};
    type = kTangentLocked;
  }
  a->Set(a->point, newIn, newOut, type);
  // A handle pulled off its point keeps tangents even when the other stays on it.
  if (a->tangentType == kTangentNone && (vx != 0 || vy != 0)) {
    a->in = newIn, a->out = newOut, a->tangentType = kTangentSplit;
    a->RecalculateBox();
  }
}

// A delete removes the hit's anchor (the rest of its path selected), or its
// whole path when asked or when the anchor is the path's last.
void DeleteHitAnchor(Mask* mask, const MaskTarget& t, uint32_t action) {
  if (!t.path) return;
  // A path is not left without anchors: taking the last one takes the path.
  if ((action & kScopePath) || t.path->AnchorCount() <= 1) {
    for (int p = 0; p < mask->PathCount(); ++p)
      if (mask->PathAt(p) == t.path) mask->RemovePath(p);
  } else if (t.index >= 0) {
    t.path->RemoveAnchor(t.index);
    for (int i = 0; i < t.path->AnchorCount(); ++i) t.path->AnchorAt(i)->selected = true;
  }
}

// An anchor inserted into the hit's segment at the hit's parameter, the
// segment's shape kept: corners between two corners, else a smooth anchor
// whose neighbours' handles are shortened to match; the hit then holds its
// out handle.
void InsertAnchorInSegment(EventPanCropWindow* w, const WorkspaceMap& map, Mask* mask, const MaskTarget& t) {
  WorkspaceHit& hit = w->hit;
  MaskPoint seg[4];
  Path_Segment(*t.path, t.index, seg);
  MaskPoint five[5];
  // The five points come in order along the curve: the first anchor's out handle, the new in
  // handle, the new point, the new out handle, the second anchor's in handle. For a segment at 0,
  // 10, 20, 30 split in the middle they are 5, 10, 15, 20, 25.
  Bezier_InsertPoint(seg, hit.t, five);
  const int next = t.path->Next(t.index);
  const bool corners =
      t.anchor->tangentType == kTangentNone && (next < 0 || t.path->AnchorAt(next)->tangentType == kTangentNone);
  // Kept as an id because the insertion shifts the indexes; the neighbours are found again through
  // it.
  const int64_t afterId = t.anchor->id;
  DeselectAll(mask);
  Anchor* a = corners ? PanCropData_InsertAnchor(t.path, w->data, five[2], five[2], five[2], kTangentNone, afterId)
                      : PanCropData_InsertAnchor(t.path, w->data, five[2], five[1], five[3], kTangentLocked, afterId);
  if (!a) return;
  const int64_t newId = a->id;
  if (!corners) {
    Anchor* first = t.path->FindAnchor(afterId);
    const int ni = t.path->Next(t.path->FindAnchorIndex(newId));
    // An end without tangents is skipped, so that it stays a corner.
    if (first && first->tangentType != kTangentNone) first->Set(first->point, first->in, five[0], first->tangentType);
    if (ni >= 0) {
      Anchor* second = t.path->AnchorAt(ni);
      if (second->tangentType != kTangentNone) second->Set(second->point, five[4], second->out, second->tangentType);
    }
  }
  a = t.path->FindAnchor(newId);
  a->selected = true;
  t.path->selected = true;
  hit.anchorId = newId, hit.code = kHitOutHandle;
  // Moves the hit point from the click to the new handle. The first drag step measures from here,
  // so the handle comes to the pointer.
  const POINT p{Workspace_Round(map.ToWindowX(a->out.x * map.aspect)), Workspace_Round(map.ToWindowY(a->out.y))};
  hit.pointX = p.x, hit.pointY = p.y;
}

// The add actions: a new path of one anchor at the cursor, an anchor
// appended or prepended to the hit's path, or one inserted into its segment;
// the hit then names the new anchor's handle.
void AddAnchorAtHit(EventPanCropWindow* w, const WorkspaceMap& map, Mask* mask, const MaskTarget& t,
                    const MaskPoint& at, uint32_t add) {
  // A reference to the window's own hit: the new ids and code written here steer the drag that
  // follows the press.
  WorkspaceHit& hit = w->hit;
  if (add == kActNewPath) {
    DeselectAll(mask);
    Path* path = PanCropData_AddPath(w->data, mask);
    Anchor* a = path ? PanCropData_AddAnchor(at, path, w->data, TRUE) : nullptr;
    if (a) hit.pathId = path->id, hit.anchorId = a->id, hit.code = kHitOutHandle;
  } else if ((add == kActAppend || add == kActPrepend) && t.path) {
    // The new end becomes the path's one selected anchor, which is what HitMask looks for, so the
    // next click can extend the path again.
    for (int i = 0; i < t.path->AnchorCount(); ++i) t.path->AnchorAt(i)->selected = false;
    Anchor* a = nullptr;
    if (add == kActAppend) {
      a = PanCropData_AddAnchor(at, t.path, w->data, TRUE);
    } else {
      // The path's own counter gives the id and moves on, so the next anchor does not get the same
      // one.
      const int64_t id = t.path->nextAnchorId++;
      a = t.path->AddAnchorAtPoint(id, at, true);
      if (a) a->selected = true;
    }
    // The drag word chosen by MaskActions tells which of the new anchor's handles the pointer
    // pulls out.
    if (a) hit.anchorId = a->id, hit.code = (hit.drag & kDragIn) ? kHitInHandle : kHitOutHandle;
  } else if (add == kActInsert && t.path && t.index >= 0) {
    InsertAnchorInSegment(w, map, mask, t);
  }
}

// The selected anchors of the hit's path lose their tangents, or get
// symmetric automatic ones held inside the extent; pulled, the hit holds
// the hit anchor's out handle.
void PullOrHideTangents(EventPanCropWindow* w, const WorkspaceMap& map, const MaskTarget& t) {
  WorkspaceHit& hit = w->hit;
  const WorkspaceBounds e = w->extent;
  for (int i = 0; i < t.path->AnchorCount(); ++i) {
    Anchor* a = t.path->AnchorAt(i);
    if (!a->selected) continue;
    if (hit.action & kActHideTangents) {
      a->HideTangents();
      continue;
    }
    MaskPoint v = t.path->AutoTangent(i);
    // The distance to the nearest edge of the extent bounds the tangent. An anchor 30 from an edge
    // with an automatic tangent of (40, 30), which is 50 long, gets (24, 18), which is 30 long, so
    // neither handle crosses the edge.
    const double edge = std::min({a->point.x - e.left, e.right - a->point.x, a->point.y - e.top, e.bottom - a->point.y});
    const double len = std::hypot(v.x, v.y);
    if (len > edge && len > 0) v = {v.x * edge / len, v.y * edge / len};
    if (v.x != 0 || v.y != 0)
      a->Set(a->point, {a->point.x - v.x, a->point.y - v.y}, {a->point.x + v.x, a->point.y + v.y}, kTangentSymmetric);
  }
  if (hit.action & kActPullTangents) {
    hit.code = kHitOutHandle;
    const Anchor* a = t.path->FindAnchor(hit.anchorId);
    // The hit point goes to the pulled handle, so that the drag that follows starts from the
    // handle and not from the anchor that was clicked.
    if (a) hit.pointX = map.ToWindowX(a->out.x * map.aspect), hit.pointY = map.ToWindowY(a->out.y);
  }
}

// What follows an add, or is the whole of a click that adds nothing: the
// path closed, the selection changed in the hit's scope, tangents pulled or
// hidden; true when the click clears the hit (a deselect that starts no drag).
bool ApplyPathActions(EventPanCropWindow* w, const WorkspaceMap& map, Mask* mask, uint32_t add) {
  WorkspaceHit& hit = w->hit;
  // Looked up again, since AddAnchorAtHit may have changed the ids in the hit.
  const MaskTarget t = Resolve(mask, hit);
  if ((hit.action & kActClose) && t.path) {
    t.path->Close();
    // Closing a path also switches the mask row on, so callers must read this flag after the click
    // and not before.
    w->data->flags |= kPanCropMaskRowEnabled;
  }
  // Skipped after an add, which has already set the selection; clearing here would deselect the
  // new anchor.
  if ((hit.action & kActDeselectAll) && !(add)) DeselectAll(mask);
  if (t.path && !add) {
    const uint32_t scope = hit.action & (kScopePath | kScopeAnchor | kScopeSegment);
    // The order matters: all are deselected first and then the clicked scope is selected, so one
    // click can do both. Tangents come last because they work on the selection left by these
    // steps.
    if (hit.action & kActDeselect) SetScope(t.path, t.index, scope, 0);
    if (hit.action & kActSelect) SetScope(t.path, t.index, scope, 1);
    if (hit.action & kActToggle) SetScope(t.path, t.index, scope, 2);
  }
  if ((hit.action & (kActPullTangents | kActHideTangents)) && t.path) PullOrHideTangents(w, map, t);
  return (hit.action & kActDeselect) && !hit.drag;
}

// Applies the click action of the hit to the mask at the cursor; false when
// nothing was opened or done.
bool ApplyMaskClick(EventPanCropWindow* w, const WorkspaceMap& map, int x, int y) {
  WorkspaceHit& hit = w->hit;
  if (!hit.action && !hit.drag) {
    // A press on empty workspace with no action still opens an undo step, as the drag that follows
    // pans the view. On anything else there is nothing to do.
    if (hit.code != kHitEmpty) return false;
    return SUCCEEDED(EventPanCropWnd_BeginUndo(w, kUndoOpPanCropChange)) && (EventPanCropWnd_RecordUndo(w), true);
  }
  if (FAILED(EventPanCropWnd_BeginUndo(w, kUndoOpMaskKeyframe))) return false;
  EventPanCropWnd_RecordUndo(w);
  // The undo step must be open already here, since the drag stores its steps into it.
  if (!hit.action) return true;  // a drag of what is there
  PanCropMaskKeyframe mk;
  if (FAILED(Workspace_ReadMaskCopy(w, &mk))) return false;
  // No mask at the cursor yet: an empty one is made so that a first path can be added.
  if (!mk.mask) mk.mask = new Mask;
  Mask* mask = mk.mask;
  bool cleared = false;
  if (hit.action & kActDelete) {
    DeleteHitAnchor(mask, Resolve(mask, hit), hit.action);
    // The hit's anchor is gone, so its ids must not reach a drag.
    Workspace_ClearHit(&hit);
    cleared = true;
  } else {
    const uint32_t add = hit.action & kActAddKindMask;
    // Anchors are kept in source pixels, so the aspect is divided out of x but not out of y.
    const MaskPoint at{map.ToSquareX(x) / map.aspect, map.ToSquareY(y)};
    // Runs before ApplyPathActions, which resolves the hit again and must find the new anchor
    // there.
    AddAnchorAtHit(w, map, mask, Resolve(mask, hit), at, add);
    cleared = ApplyPathActions(w, map, mask, add);
  }
  // Workspace_StoreMaskKeyframe clears the window's hit. The copy is put back after it, or the
  // press could not go on as a drag.
  const WorkspaceHit keep = hit;
  // A mask without paths is stored as no mask at all.
  if (mask->PathCount() == 0) {
    delete mk.mask;
    mk.mask = nullptr;
  }
  const HRESULT hr = Workspace_StoreMaskKeyframe(w, &mk);
  if (!cleared) w->hit = keep;
  if (FAILED(hr)) return false;
  // Makes the release keep the undo step.
  w->undo.changed = true;
  Workspace_AfterEdit(w, w->data->flags & kPanCropMaskRowEnabled);
  return !cleared || true;
}

bool DragMask(EventPanCropWindow* w, const WorkspaceMap& map, double dx, double dy, double* newX, double* newY) {
  const int code = w->hit.code;
  // The delete tool works on the press alone.
  if (w->options.tool == kToolDeleteAnchor) return false;
  const uint32_t options = Workspace_ApplyKeyOverrides(w->options.optionBits);
  double cellX = 1, cellY = 1;
  const bool snap = options & kOptionSnap;
  if (snap) PanCropData_GetGridCell(w->data, &cellX, &cellY);
  const int constraint = w->options.constraint;
  PanCropMaskKeyframe mk;
  // The copy belongs to this function from here on: it is either handed to
  // Workspace_StoreMaskKeyframe or deleted when nothing changed.
  if (FAILED(Workspace_ReadMaskCopy(w, &mk)) || !mk.mask) return false;
  MaskTarget t = Resolve(mk.mask, w->hit);
  bool changed = false;
  const WorkspaceBounds e = Workspace_SquareExtent(w);
  if (code == kHitAnchor && (w->hit.drag & kDragAnchors) && t.anchor) {
    // Just the grabbed anchor is snapped to the grid. The others get the same move, so the shape
    // of the selection is kept even if they are off the grid.
    double nx = t.anchor->point.x * map.aspect + dx, ny = t.anchor->point.y + dy;
    SnapPoint(&nx, &ny, snap, cellX, cellY);
    double mx = nx - t.anchor->point.x * map.aspect, my = ny - t.anchor->point.y;
    if (constraint == kConstraintXOnly) my = 0;
    if (constraint == kConstraintYOnly) mx = 0;
    // Last of the limits, so that the extent wins over the grid and the whole selection stops
    // together.
    Workspace_ClampSelectionMove(*mk.mask, map.aspect, e, &mx, &my);
    if (mx != 0 || my != 0) {
      for (int p = 0; p < mk.mask->PathCount(); ++p) {
        Path* path = mk.mask->PathAt(p);
        for (int i = 0; i < path->AnchorCount(); ++i) {
          Anchor* a = path->AnchorAt(i);
          // The move is in square units; x goes back to source pixels.
          if (a->selected) a->MoveTo(a->point.x + mx / map.aspect, a->point.y + my);
        }
        path->RecalculateBox();
      }
      t = Resolve(mk.mask, w->hit);
      *newX = map.ToWindowX(t.anchor->point.x * map.aspect), *newY = map.ToWindowY(t.anchor->point.y);
      changed = true;
    }
  } else if ((code == kHitInHandle || code == kHitOutHandle) && t.anchor) {
    const bool in = code == kHitInHandle;
    const MaskPoint& h = in ? t.anchor->in : t.anchor->out;
    double nx = h.x * map.aspect + dx, ny = h.y + dy;
    SnapPoint(&nx, &ny, snap, cellX, cellY);
    // Puts back the coordinate from before the drag, which also undoes what snapping did to it.
    if (constraint == kConstraintXOnly) ny = h.y;
    if (constraint == kConstraintYOnly) nx = h.x * map.aspect;
    const MaskPoint to{nx / map.aspect, ny};
    if (to.x != h.x || to.y != h.y) {
      SetHandle(t.anchor, in, to, w->hit.drag);
      t.path->RecalculateBox();
      *newX = map.ToWindowX(nx), *newY = map.ToWindowY(ny);
      changed = true;
    }
  } else if (code == kHitSegment && (w->hit.drag & kDragBend) && t.anchor) {
    const int next = t.path->Next(t.index);
    // Moves both inner handles so that the grabbed curve point moves by exactly the drag. A
    // cubic's point weighs them by 3*u*u*t and 3*u*t*t; with the shares below these products add
    // up to (u*u + t*t) / v = 1.
    const double tt = w->hit.t, u = 1 - tt, v = u * u + tt * tt;
    // At t of 0 or 1 the shares would divide by zero, and there no handle moves the curve point.
    if (next >= 0 && tt > 0 && tt < 1) {
      Anchor* second = t.path->AnchorAt(next);
      // The handle nearer the grabbed point takes more of the move. At t = 0.25, v is 0.625 and
      // the first handle moves 2.13 times the drag, the second 0.71 times; in the middle both move
      // 1.33 times.
      const double ax = dx / map.aspect / (3 * tt * v), ay = dy / (3 * tt * v);
      const double bx = dx / map.aspect / (3 * u * v), by = dy / (3 * u * v);
      // Bending keeps the kind of tangents an anchor has; an anchor without any becomes symmetric.
      auto typeMode = [](int32_t type) {
        return type == kTangentLocked ? kDragLocked : type == kTangentSplit ? kDragSplit : kDragSymmetric;
      };
      // Out handle of the first anchor and in handle of the second: the two that shape this
      // segment. A joined opposite handle follows, so a neighbouring segment may bend too.
      SetHandle(t.anchor, false, {t.anchor->out.x + ax, t.anchor->out.y + ay}, typeMode(t.anchor->tangentType));
      SetHandle(second, true, {second->in.x + bx, second->in.y + by}, typeMode(second->tangentType));
      t.path->RecalculateBox();
      *newX = w->hit.pointX + dx * map.zoom, *newY = w->hit.pointY + dy * map.zoom;
      changed = true;
    }
  }
  if (!changed) {
    delete mk.mask;
    return false;
  }
  // Saved across the store, which clears the hit, so that the next move still knows what is
  // dragged.
  const WorkspaceHit keep = w->hit;
  const HRESULT hr = Workspace_StoreMaskKeyframe(w, &mk);
  w->hit = keep;
  return SUCCEEDED(hr);
}

}  // namespace

// Limits a move, given in square units, so that the selected anchors of all paths stay in the
// extent together. With the selection reaching to 90 and the extent ending at 100, a move of 25
// becomes 10.
void Workspace_ClampSelectionMove(const Mask& mask, double aspect, const WorkspaceBounds& extent, double* dx, double* dy) {
  double l = 1e300, r = -1e300, t = 1e300, b = -1e300;
  for (int p = 0; p < mask.PathCount(); ++p) {
    const Path* path = mask.PathAt(p);
    for (int i = 0; i < path->AnchorCount(); ++i) {
      const Anchor* a = path->AnchorAt(i);
      if (!a->selected) continue;
      // The longer handle is used as a radius about the anchor, so the box leaves room for the
      // handles in whatever direction they point.
      const double h = std::max(std::hypot((a->in.x - a->point.x) * aspect, a->in.y - a->point.y),
                                std::hypot((a->out.x - a->point.x) * aspect, a->out.y - a->point.y));
      l = std::min(l, a->point.x * aspect - h), r = std::max(r, a->point.x * aspect + h);
      t = std::min(t, a->point.y - h), b = std::max(b, a->point.y + h);
    }
  }
  // The box is still inverted, so nothing is selected and the move stays as asked.
  if (l > r) return;
  // A box already wider than the extent moves only back towards it.
  *dx = std::clamp(*dx, std::min(0.0, extent.left - l), std::max(0.0, extent.right - r));
  *dy = std::clamp(*dy, std::min(0.0, extent.top - t), std::max(0.0, extent.bottom - b));
}


// Sets the values that mean nothing is hit: ids of -1, which Resolve and MaskActions take as none,
// window coordinates no pointer has, and a curve parameter outside 0 to 1.
void Workspace_ClearHit(WorkspaceHit* hit) {
  *hit = WorkspaceHit{};
  hit->windowX = hit->windowY = INT32_MAX;
  hit->pathId = hit->anchorId = -1;
  hit->t = -1.0;
}

// Fills the hit for a window point and returns its code. The hit is cleared first because HitMask
// searches just while no code is set, and the keys are read before it because they choose the
// actions.
int Workspace_HitTest(EventPanCropWindow* w, int x, int y, WorkspaceHit* hit) {
  Workspace_ClearHit(hit);
  hit->keys = Workspace_ReadModifiers();
  if (!w->data) return 0;
  const WorkspaceMap map = Workspace_Map(w);
  hit->windowX = x, hit->windowY = y;
  // The drag's reference point: moves are measured from here, and the drag steps then carry it
  // along.
  hit->pointX = x, hit->pointY = y;
  hit->pictureX = map.ToSquareX(x), hit->pictureY = map.ToSquareY(y);
  if (w->data->currentRow == kRowMask) return HitMask(w, map, x, y, hit);
  return hit->code = HitPosition(w, map, x, y);
}

// Returns during a drag, when the window's hit names the grabbed element and a new hit test would
// let go of it. Elsewhere it replaces the hit and redraws if something visible in it changed.
void Workspace_UpdateHover(EventPanCropWindow* w, int x, int y, bool force) {
  if (w->dragging || !w->data) return;
  const uint32_t keys = Workspace_ReadModifiers();
  // On the mask row a key press alone can change what a click would do, so the keys are compared
  // there too; on the position row the same point gives the same hit.
  if (!force && x == w->hoverX && y == w->hoverY && (w->data->currentRow != kRowMask || keys == w->hoverKeys)) return;
  w->hoverX = x, w->hoverY = y, w->hoverKeys = keys;
  WorkspaceHit hit;
  Workspace_HitTest(w, x, y, &hit);
  const bool differs = hit.code != w->hit.code || hit.pathId != w->hit.pathId || hit.anchorId != w->hit.anchorId ||
                       hit.action != w->hit.action || hit.drag != w->hit.drag;
  w->hit = hit;
  if (differs) Workspace_Invalidate(w, false);
}

// Chooses from the window's current hit, so the hit test or click must come first.
void Workspace_SetCursor(EventPanCropWindow* w) {
  LPCWSTR id = IDC_ARROW;
  int pen = -1;  // one of the mask row's own cursors
  const int code = w->hit.code;
  const uint32_t action = w->hit.action, drag = w->hit.drag;
  // Goes before the tests of the hit, so the delete cursor shows over the whole mask workspace.
  if (w->data && w->data->currentRow == kRowMask && w->options.tool == kToolDeleteAnchor) {
    pen = kPenCursorDelete;
  } else if ((code >= kHitCorner0 && code <= kHitCorner0 + 3) || (code >= kHitSide0 && code <= kHitSide0 + 3)) {
    // The sizing cursors turn with the quad.
    static const LPCWSTR kSizing[] = {IDC_SIZEWE, IDC_SIZENWSE, IDC_SIZENS, IDC_SIZENESW};
    PanCropPositionKeyframe k;
    EventPanCropWnd_GetCurrentPositionKeyframe(w, &k);
    // True when one size alone is negative. Two negative sizes amount to a half turn, which leaves
    // the diagonals' directions as they were.
    const bool mirrored = (k.width < 0) != (k.height < 0);
    id = kSizing[Workspace_SizingCursorStep(code, k.rotation, mirrored)];
  } else if (code == kHitPivot || code == kHitInside) {
    id = IDC_SIZEALL;
  } else if (code == kHitRing) {
    id = IDC_CROSS;
  } else if (code == kHitEmpty) {
    if (action & kActAddKindMask) pen = kPenCursorAdd;
    else if (w->options.tool == kToolZoom) pen = kZoomCursorIn;
    else id = IDC_HAND;
  } else if (code == kHitAnchor) {
    // Closing goes before tangents, so a click that would join the path's ends shows that.
    pen = (action & kActClose)                              ? kPenCursorClose
          : (action & (kActPullTangents | kActHideTangents)) ? kPenCursorTangent
                                                              : kPenCursorPlain;
  } else if (code == kHitInHandle || code == kHitOutHandle) {
    pen = (drag & kDragSplit) ? kPenCursorTangent : kPenCursorPlain;
  } else if (code == kHitSegment) {
    pen = (action & kActAddKindMask) ? kPenCursorAddOnSegment : kPenCursorPlain;
  }
  // A pen cursor that could not be made is null, and the system hand takes its place.
  HCURSOR cursor = pen >= 0 ? WorkspaceCursors_Get(&w->penCursors, pen) : nullptr;
  SetCursor(cursor ? cursor : SystemCursor(pen >= 0 ? IDC_HAND : id));
}

// Takes source pixels; keyframes in square form go through StoreSquare, which converts them first.
HRESULT Workspace_StorePositionKeyframe(EventPanCropWindow* w, const PanCropPositionKeyframe& k) {
  if (!w->data) return E_POINTER;
  const HRESULT hr = PanCropData_StoreKeyframe(w->data, kRowPosition, w->data->cursor, &k, nullptr);
  if (SUCCEEDED(hr)) {
    w->cachedPosition = k;
    w->cachedPosition.header.time = w->data->cursor;
    // The stored keyframe keeps its header from the list.
    w->cachedPosition.header.time = -1;
  } else {
    w->cachedPosition.header.time = -1;
  }
  return hr;
}

// On success the caller owns out->mask and must delete it or pass it to
// Workspace_StoreMaskKeyframe. It can be null, so test it as well as the result.
HRESULT Workspace_ReadMaskCopy(EventPanCropWindow* w, PanCropMaskKeyframe* out) {
  if (!w->data) return E_POINTER;
  const HRESULT hr = PanCropData_GetMaskAt(w->data, w->data->cursor, nullptr, out, nullptr, nullptr);
  if (FAILED(hr)) return hr;
  out->header.time = w->data->cursor;
  return S_OK;
}

// Takes the mask over whatever the result, so callers must not delete it afterwards. It also
// clears the window's hit; a caller in the middle of a drag saves the hit before and puts it back
// after.
HRESULT Workspace_StoreMaskKeyframe(EventPanCropWindow* w, PanCropMaskKeyframe* k) {
  if (!w->data) return E_POINTER;
  // Brings the box in line with the edited anchors, since HitMask rejects paths by their boxes.
  if (k->mask) k->mask->RecalculateBox();
  const HRESULT hr = PanCropData_StoreKeyframe(w->data, kRowMask, w->data->cursor, k, nullptr);
  if (FAILED(hr)) {
    delete k->mask;
    k->mask = nullptr;
  }
  EventPanCropWnd_InvalidateCurrentKeyframes(w);
  Workspace_ClearHit(&w->hit);
  return hr;
}

// Call after a successful store: it brings the pane, the preset box and the workspace up to date.
// Mask edits ask for the picture refresh just when the mask row is enabled.
void Workspace_AfterEdit(EventPanCropWindow* w, bool setRefreshFlag) {
  w->previewTime = -1;
  PanCropPane_Refresh(w);
  EventPanCropWnd_SyncPresetCombo(w);
  Workspace_Invalidate(w, true);
  if (setRefreshFlag) RefreshFlags_Or(kMotionRefreshWord, kMotionRefreshPicture);
}

void Workspace_OnLeftDown(EventPanCropWindow* w, int x, int y) {
  // A second press without a release between is ignored, so one undo step is not opened inside
  // another.
  if (!w->data || w->leftDown) return;
  w->leftDown = true;
  // The zoom tool acts on the release; leftDown is set already, so Workspace_OnLeftUp will see it.
  if (w->options.tool == kToolZoom) return;
  Workspace_HitTest(w, x, y, &w->hit);
  // Kept for Workspace_OnDoubleClick, where Shift may have been let go since the first click.
  w->firstClickShift = w->hit.keys & kKeyShift;
  if (w->hit.code == kHitNone) return;
  const WorkspaceMap map = Workspace_Map(w);
  bool ok;
  if (w->data->currentRow == kRowMask) {
    ok = ApplyMaskClick(w, map, x, y);
  } else {
    // Pressing empty workspace can just pan, so its undo step is named differently from a change
    // of the quad.
    ok = SUCCEEDED(EventPanCropWnd_BeginUndo(w, w->hit.code == kHitEmpty ? kUndoOpPanCropChange : kUndoOpPositionKeyframe));
    if (ok) EventPanCropWnd_RecordUndo(w);
    if (ok && w->hit.code == kHitRing) {
      const QuadView q = ReadQuad(w, map);
      // Where the pointer stands about the pivot at the press. Ring turns by the difference from
      // it, so the quad does not jump at the first move.
      w->mouseAngle = std::atan2(y - q.pivot[1], x - q.pivot[0]);
    }
  }
  if (!ok) return;
  if (GetFocus() != w->workspace) SetFocus(w->workspace);
  // With the capture, moves and the release arrive even outside the window, so the undo step gets
  // closed.
  SetCapture(w->workspace);
  Workspace_SetCursor(w);
  // Set last, when the undo step is open: Workspace_OnMouseMove stores nothing without it.
  w->dragging = true;
  w->lastX = x, w->lastY = y;
}

void Workspace_OnMouseMove(EventPanCropWindow* w, int x, int y) {
  if (!w->dragging || !w->data) return;
  // Windows may send a move without a change of place.
  if (x == w->lastX && y == w->lastY) return;
  w->lastX = x, w->lastY = y;
  const WorkspaceMap map = Workspace_Map(w);
  // Measured from the hit point, not from the last pointer position, and turned from window pixels
  // into square units: at a zoom of 0.5, 10 pixels are 20 units.
  const double dx = (x - w->hit.pointX) / map.zoom, dy = (y - w->hit.pointY) / map.zoom;
  if (dx == 0 && dy == 0) return;
  double newX = x, newY = y;
  // Starts true for mask drags, which do not report it: their hit point follows the element.
  // DragPosition sets it anew.
  bool stored = false, limited = true;
  if (w->hit.code == kHitEmpty) {
    // Pan: the picture follows the pointer.
    if (!(w->data->currentRow == kRowMask && (w->hit.action & kActAddKindMask))) {
      const double W = w->data->sourceWidth, H = w->data->sourceHeight;
      // The view can be panned up to 4.5 source widths or heights either way. The stored offset is
      // in source pixels, so x takes the aspect here and loses it below.
      const double ox = std::clamp(w->data->offsetX * map.aspect + dx, -4.5 * W * map.aspect, 4.5 * W * map.aspect);
      const double oy = std::clamp(w->data->offsetY + dy, -4.5 * H, 4.5 * H);
      if (ox != w->data->offsetX * map.aspect || oy != w->data->offsetY) {
        w->data->offsetX = ox / map.aspect, w->data->offsetY = oy;
        w->undo.changed = true;
        PanCropPane_Refresh(w);
        Workspace_Invalidate(w, true);
      }
    }
    // Moves on even when the offset is at its limit, so the view follows at once when the pointer
    // turns back.
    w->hit.pointX = x, w->hit.pointY = y;
    return;
  }
  if (w->data->currentRow == kRowMask) stored = DragMask(w, map, dx, dy, &newX, &newY);
  else stored = DragPosition(w, map, dx, dy, x, y, &newX, &newY, &limited);
  // The hit point stays, so small moves add up: a drag too short to reach the next grid cell is
  // measured from the same point again at the next move.
  if (!stored) return;
  w->undo.changed = true;
  // The grabbed point stays on the element when the step was limited.
  if (limited) w->hit.pointX = newX, w->hit.pointY = newY;
  else w->hit.pointX = x, w->hit.pointY = y;
  Workspace_AfterEdit(w, w->data->currentRow == kRowPosition || (w->data->flags & kPanCropMaskRowEnabled));
}

void Workspace_OnLeftUp(EventPanCropWindow* w, int x, int y) {
  // The press may have gone to another window, or been ended already.
  if (!w->leftDown) return;
  if (w->options.tool == kToolZoom && w->data) {
    const POINT p{x, y};
    Workspace_Zoom(w, 2.0, &p);
  } else if (w->data && w->data->currentRow == kRowMask && w->undo.changed &&
             (w->hit.code == kHitInHandle || w->hit.code == kHitOutHandle || w->hit.code == kHitSegment)) {
    // Symmetric tangents that were pulled become locked.
    PanCropMaskKeyframe mk;
    if (SUCCEEDED(Workspace_ReadMaskCopy(w, &mk)) && mk.mask) {
      MaskTarget t = Resolve(mk.mask, w->hit);
      bool changed = false;
      // Runs before the undo step is closed, so that the change of type belongs to the same step
      // as the drag.
      auto lockIt = [&](Anchor* a) {
        if (a && a->tangentType == kTangentSymmetric) a->SetTangentType(kTangentLocked), changed = true;
      };
      if (t.anchor) {
        lockIt(t.anchor);
        if (w->hit.code == kHitSegment) {
          const int next = t.path->Next(t.index);
          if (next >= 0) lockIt(t.path->AnchorAt(next));
        }
      }
      // Either way the copy is given up: the store takes it over, or it is deleted here.
      if (changed) Workspace_StoreMaskKeyframe(w, &mk);
      else delete mk.mask;
    }
  }
  // Cleared before the hover update below, which does nothing while a drag is on.
  w->leftDown = w->dragging = false;
  w->mouseAngle = 0;
  w->lastX = w->lastY = INT32_MAX;
  if (GetCapture() == w->workspace) ReleaseCapture();
  // Tests the undo step itself and not the drag, so a step opened by a press that then failed is
  // closed as well. Without a change it is closed as unchanged.
  if (w->undo.open) EventPanCropWnd_EndUndo(w, w->undo.changed);
  Workspace_UpdateHover(w, x, y, true);
  Workspace_Invalidate(w, false);
}

// On the mask row it repeats a press; on the position row it resets the element hit: the pivot to
// the centre, the rotation to zero, or the pivot, with the quad, to the middle of the source.
void Workspace_OnDoubleClick(EventPanCropWindow* w, int x, int y) {
  if (!w->data) return;
  if (w->data->currentRow == kRowMask) {
    WorkspaceHit hit;
    Workspace_HitTest(w, x, y, &hit);
    // Windows sends a double click in place of the second press. When keys or tools make fast
    // repeated clicks likely, it is handled as that press, or every other click would be lost.
    const bool again = w->firstClickShift || (hit.keys & (kKeyCtrl | kKeyShift)) ||
                       w->options.tool == kToolAddAnchor || w->options.tool == kToolSplitTangent;
    if ((hit.code == kHitAnchor || hit.code == kHitSegment) && again) Workspace_OnLeftDown(w, x, y);
    return;
  }
  WorkspaceHit hit;
  // Relies on the order of the hit codes: corners, sides, inside, pivot and ring must lie between
  // these two values.
  if (Workspace_HitTest(w, x, y, &hit) < kHitCorner0 || hit.code > kHitRing) return;
  PanCropPositionKeyframe k;
  EventPanCropWnd_GetCurrentPositionKeyframe(w, &k);
  // No aspect here, because k was read in source pixels and is stored without conversion.
  const double W = w->data->sourceWidth, H = w->data->sourceHeight;
  if (hit.code == kHitPivot) {
    // Nothing to reset: returning before the undo step is opened avoids an empty one.
    if (k.pivotX == k.centreX && k.pivotY == k.centreY) return;
    k.pivotX = k.centreX, k.pivotY = k.centreY;
  } else if (hit.code == kHitRing) {
    if (k.rotation == 0) return;
    PanCropKeyframe_Rotate(&k, -k.rotation);
    // Clears what rounding may have left, so that later tests for exactly zero hold.
    k.rotation = 0;
  } else {
    if (k.pivotX == W / 2 && k.pivotY == H / 2) return;
    // The whole quad moves with its pivot: with a source of 720 by 480 and the pivot at (300,
    // 200), pivot and centre both move by (60, 40).
    const double mx = W / 2 - k.pivotX, my = H / 2 - k.pivotY;
    k.pivotX += mx, k.pivotY += my, k.centreX += mx, k.centreY += my;
  }
  if (FAILED(EventPanCropWnd_BeginUndo(w, kUndoOpPositionKeyframe))) return;
  EventPanCropWnd_RecordUndo(w);
  const bool ok = SUCCEEDED(Workspace_StorePositionKeyframe(w, k));
  // Opened and closed within this call, as no drag follows; a failed store ends the step as
  // unchanged.
  EventPanCropWnd_EndUndo(w, ok);
  // Moving the pivot alone does not ask for the picture refresh.
  if (ok) Workspace_AfterEdit(w, hit.code != kHitPivot);
  Workspace_UpdateHover(w, x, y, true);
}

void Workspace_OnRightDown(EventPanCropWindow* w, int, int) {
  // Workspace_OnRightUp acts just when this is set, so a release whose press went elsewhere does
  // nothing.
  w->rightDown = true;
  if (w->options.tool == kToolZoom)
    if (HCURSOR out = WorkspaceCursors_Get(&w->penCursors, kZoomCursorOut)) SetCursor(out);
}

void Workspace_OnRightUp(EventPanCropWindow* w, int x, int y) {
  if (!w->rightDown) return;
  w->rightDown = false;
  if (!w->data) return;
  if (w->options.tool == kToolZoom) {
    const POINT p{x, y};
    // Halves the zoom about the pointer, the reverse of the doubling on the left button, then goes
    // back from the cursor shown while the button was down.
    Workspace_Zoom(w, 0.5, &p);
    if (HCURSOR in = WorkspaceCursors_Get(&w->penCursors, kZoomCursorIn)) SetCursor(in);
    return;
  }
  Workspace_ContextMenu(w, x, y);
  Workspace_UpdateHover(w, x, y, true);
}
