/*
 * Runs an interactive 3D view control: a Win32 window class that shows a box in a frame and lets
 * the user move, size and turn the box or pan and zoom the view. WndProc takes every message and
 * works on one heap-allocated ModelViewData, kept in the window's extra bytes from WM_CREATE to
 * WM_DESTROY. A press hit-tests the pointer and saves the box or view, later mouse moves compute a
 * new state, mostly from that saved one, and EndDrag keeps or restores it. Drawing and hit tests
 * depend on the same chain: box, base orientation, view, clip, device. ModelView_Layout must run
 * after a change of size, style, view type or field of view, because it rebuilds the rectangles
 * and the clip matrix. Owners drive the control through the ModelView_ functions and hear back
 * through callbacks and WM_NOTIFY.
 */
#include "motion/modelview/modelview.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <new>

#include <commctrl.h>

#include "kernel/text/qzlang.h"
#include "kernel/ui/qzwheel.h"
#include "motion/modelview/modelviewdata.h"
#include "motion/modelview/modelviewborder.h"

const wchar_t kModelViewClass[] = L"ModelViewCtrl";

// Corners 0 to 3 lie at z = -1 and 4 to 7 at z = +1, and both groups go round in the same order.
// ResizeStep's anchor arithmetic and the corner numbers in the hit codes rely on this order.
const double kModelViewCube[8][3] = {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1},
                                     {-1, 1, 1},  {1, 1, 1},  {1, -1, 1},  {-1, -1, 1}};
// Each row walks round one face, so neighbouring entries, and the last with the first, are the
// face's edges. BoxHit depends on that to form edges with (i + 1) % 4.
const int kModelViewFaces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {4, 0, 3, 7}, {1, 5, 6, 2}, {4, 5, 1, 0}, {3, 2, 6, 7}};

namespace {

constexpr double kModelViewPi = 3.14159265358979323846;
constexpr double kDefaultFov = kModelViewDefaultFieldOfView;
constexpr double kMaxAngle = 31.41592653589793;     // 10 turns
constexpr double kFovMin = kModelViewLeastFieldOfView, kFovMax = kModelViewLargestFieldOfView;
// In pixels, for x and y separately: a drag starts to act once either distance exceeds 4, so a
// press with a slight tremble changes nothing.
constexpr int kDragThreshold = 4;
constexpr double kPerspectiveTilt = -0.45, kPerspectiveTurn = 0.6;

// Indexed by view type, 0 to 8. Each window's baseOrientation points into this table, so its
// entries must keep their place and their values once built.
QZMATRIXDP g_base[9];
bool g_baseBuilt = false;

// Builds the table on the first call and returns at once afterwards. All nine entries start as
// identity and five are then turned by a quarter or half turn, so the view types not named here
// look at the scene unturned.
void BuildBase() {
  if (g_baseBuilt) return;
  const QZVECTORDP x{1, 0, 0, 0}, y{0, 1, 0, 0};
  for (QZMATRIXDP& m : g_base) QzMatrixDP_MakeIdentity(&m);
  QzMatrixDP_Rotate(&g_base[kViewLeft], &y, kModelViewPi / 2);
  QzMatrixDP_Rotate(&g_base[kViewTop], &x, kModelViewPi / 2);
  QzMatrixDP_Rotate(&g_base[kViewRight], &y, -kModelViewPi / 2);
  QzMatrixDP_Rotate(&g_base[kViewBottom], &x, -kModelViewPi / 2);
  QzMatrixDP_Rotate(&g_base[kViewBack], &y, kModelViewPi);
  g_baseBuilt = true;
}

// The camera's view matrix: the perspective view looks at the scene from
// above and to the side, the camera view straight on; both from the camera
// position (the eye of the clip matrix sits at z = 1).
void CameraMatrix(const ModelViewData* d, QZMATRIXDP* m) {
  if (d->viewType != kViewPerspective) return d->camera.GetMatrix(m, 0);
  QzMatrixDP_MakeIdentity(m);
  QzMatrixDP_Scale(m, 0.5, 0.5, 0.5);
  const QZVECTORDP x{1, 0, 0, 0}, y{0, 1, 0, 0};
  QzMatrixDP_Rotate(m, &y, kPerspectiveTurn);
  QzMatrixDP_Rotate(m, &x, -kPerspectiveTilt);
  // The translation comes last, after scaling and turning, so the camera position is measured
  // along the view's own axes. It is negated because the scene moves instead of the camera.
  QzMatrixDP_Translate(m, -d->camera.x, -d->camera.y, -d->camera.z);
}

void DefaultCamera(ModelViewCamera* c) { *c = ModelView_CameraFor(kDefaultFov); }

// Sends a WM_NOTIFY to the parent and waits for it, so the structure can live on the stack; a
// receiver must copy what it wants to keep. Without words the four values are zero, and without a
// parent nothing is sent.
void SendNotify(ModelViewData* d, int code, const int32_t* words) {
  ModelViewNotify n{};
  n.header.hwndFrom = d->window;
  n.header.idFrom = static_cast<UINT_PTR>(d->id);
  n.header.code = static_cast<UINT>(code);
  if (words)
    for (int i = 0; i < 4; ++i) n.words[i] = words[i];
  HWND parent = GetParent(d->window);
  if (parent) SendMessageW(parent, WM_NOTIFY, static_cast<WPARAM>(d->id), reinterpret_cast<LPARAM>(&n));
}

// Rounds to the nearest multiple of step, halves going up: SnapTo(0.33, 0.2) computes floor(2.15)
// = 2 and gives 0.4. A step below 0.00001 returns v untouched, which callers use to switch
// snapping off for one axis by passing 0.
double SnapTo(double v, double step) { return step >= 0.00001 ? step * std::floor(v / step + 0.5) : v; }

// The view types after kViewBack don't snap, even with MVC_SNAP set.
bool SnapApplies(const ModelViewData* d) { return (d->Constraints() & MVC_SNAP) && d->viewType <= kViewBack; }

// The frame is 2 * aspect wide and 2 high, cut into gridDivisions parts. Aspect 1.5 with 10
// divisions gives steps of 0.3, 0.2 and 0.2. Zero or negative settings fall back to aspect 1 and
// 10 divisions, so the result is finite and positive.
void SnapSteps(const ModelViewData* d, double steps[3]) {
  const double a = d->frameAspect > 0 ? d->frameAspect : 1.0;
  const double n = d->gridDivisions > 0 ? d->gridDivisions : 10;
  steps[0] = 2 * a / n, steps[1] = 2 / n, steps[2] = 2 / n;
}

// Returns the squared distance to the segment, so callers compare with a squared limit. tOut gets
// the position along the line before clamping: it runs below 0 or above 1 beyond the ends, and
// RotateStep needs that to go on turning past them. A segment of almost no length counts as its
// point a, with t = 0.
double Dist2Seg(double px, double py, double ax, double ay, double bx, double by, double* tOut) {
  const double ex = bx - ax, ey = by - ay, len2 = ex * ex + ey * ey;
  double t = 0;
  if (len2 > 1e-8) t = ((px - ax) * ex + (py - ay) * ey) / len2;
  if (tOut) *tOut = t;
  const double ct = std::clamp(t, 0.0, 1.0);
  const double nx = ax + ct * ex - px, ny = ay + ct * ey - py;
  return nx * nx + ny * ny;
}

// ---- hit tests ----

bool PivotHit(ModelViewData* d, int x, int y) {
  if (!(d->Constraints() & MVC_PIVOT)) return false;
  QZMATRIXDP m;
  ModelView_ViewChain(d, &m, d->box, false, kPivotFrame | kChainBase | kChainView);
  QZVECTORDP p;
  if (!ModelView_Project(ModelView_Projection(d, m), {0, 0, 0, 1}, &p, 0)) return false;
  // The pivot's hit radius follows the zoom, and the 5 pixels added below keep it clickable when
  // it is drawn very small.
  const double r = ModelView_ScreenLength(d, 0.1);
  return std::hypot(x - p.x, y - p.y) < r + 5;
}

// Tests the pointer against each ring as 64 straight pieces of a circle of radius 0.5. Axes are
// tried in the order x, y, z and the first hit wins, so x is preferred where rings cross. An axis
// locked against rotation is skipped and lets the pointer through to what lies behind.
uint32_t RingHit(ModelViewData* d, int x, int y) {
  if (!(d->Constraints() & MVC_ROTATE)) return 0;
  QZMATRIXDP m;
  // RotateStep picks the frame by the same rule; the two must agree, or the ring that was grabbed
  // would not be the one that turns.
  const uint32_t frame = (d->Constraints() & MVC_OBJECTSPACE) ? kBoxFrame : kPivotFrame;
  ModelView_ViewChain(d, &m, d->box, false, frame | kChainBase | kChainView);
  const ModelViewProjection p = ModelView_Projection(d, m);
  static const uint32_t kAxisBits[3] = {kMvRingX, kMvRingY, kMvRingZ};
  static const uint32_t kNoRotate[3] = {MVC_NOROTATE_X, MVC_NOROTATE_Y, MVC_NOROTATE_Z};
  for (int axis = 0; axis < 3; ++axis) {
    if (d->Constraints() & kNoRotate[axis]) continue;
    for (int i = 0; i < 64; ++i) {
      const double a0 = 2 * kModelViewPi * i / 64, a1 = 2 * kModelViewPi * (i + 1) / 64;
      auto ringPoint = [&](double a) {
        QZVECTORDP v{0, 0, 0, 1};
        double c = 0.5 * std::cos(a), s = 0.5 * std::sin(a);
        if (axis == 0) v.y = c, v.z = s;
        else if (axis == 1) v.z = c, v.x = s;
        else v.x = c, v.y = s;
        return v;
      };
      QZVECTORDP A, B;
      if (!ModelView_ProjectLine(p, ringPoint(a0), ringPoint(a1), &A, &B, 1)) continue;
      // A piece that projects to a single point has no direction, so it can't be measured against.
      if ((B.x - A.x) * (B.x - A.x) + (B.y - A.y) * (B.y - A.y) <= 1e-8) continue;
      // Dist2Seg gives a squared distance, so 25 means within 5 pixels.
      if (Dist2Seg(x, y, A.x, A.y, B.x, B.y, nullptr) < 25) return kMvHitRing | kAxisBits[axis];
    }
  }
  return 0;
}

// Looks first for a face under the pointer, then for a corner close to it. The result is a corner
// code, the plain box code, or 0 for a miss.
uint32_t BoxHit(ModelViewData* d, int x, int y) {
  QZMATRIXDP m;
  ModelView_ViewChain(d, &m, d->box, false, kBoxFull | kChainBase | kChainView);
  const ModelViewProjection p = ModelView_Projection(d, m);
  int insideFace = -1, insideCorner = -1;
  int nearCorner[6];
  for (int f = 0; f < 6; ++f) {
    nearCorner[f] = -1;
    int visible = 0, inside = 0;
    for (int i = 0; i < 4; ++i) {
      const int a = kModelViewFaces[f][i], b = kModelViewFaces[f][(i + 1) % 4];
      QZVECTORDP A, B;
      if (!ModelView_ProjectLine(p, {kModelViewCube[a][0], kModelViewCube[a][1], kModelViewCube[a][2], 1},
                                 {kModelViewCube[b][0], kModelViewCube[b][1], kModelViewCube[b][2], 1}, &A, &B, 1))
        continue;
      ++visible;
      const double ex = B.x - A.x, ey = B.y - A.y, ez = B.z - A.z;
      if (ex * ex + ey * ey + ez * ez <= 1e-8) continue;
      const double vx = x - A.x, vy = y - A.y;
      // The cross product tells on which side of the edge the pointer lies. For an edge from (0,
      // 0) to (10, 0) and the pointer at (5, 3) it is 10 * 3 - 0 * 5 = 30, so this edge counts as
      // inside.
      if (ex * vy - ey * vx > 1e-8) ++inside;
      // Testing the edge's start is enough, because going round the face makes each of its four
      // corners the start of one edge.
      if (std::hypot(vx, vy) < 5) nearCorner[f] = a;
    }
    // Faces wound either way count: the pointer is on the same side of every edge.
    if (visible > 0 && inside == visible) insideFace = f, insideCorner = nearCorner[f];
    else if (visible > 0 && inside == 0) {
      // A face seen from behind winds the other way.
      bool allOutside = true;
      // The count above can't tell an edge with the pointer on its other side from one passing
      // through the pointer or one too short to have a side. This second pass walks the edges
      // again and insists on a clearly negative cross product.
      for (int i = 0; i < 4 && allOutside; ++i) {
        const int a = kModelViewFaces[f][i], b = kModelViewFaces[f][(i + 1) % 4];
        QZVECTORDP A, B;
        if (!ModelView_ProjectLine(p, {kModelViewCube[a][0], kModelViewCube[a][1], kModelViewCube[a][2], 1},
                                   {kModelViewCube[b][0], kModelViewCube[b][1], kModelViewCube[b][2], 1}, &A, &B, 1))
          continue;
        const double ex = B.x - A.x, ey = B.y - A.y;
        if (ex * ex + ey * ey <= 1e-8) continue;
        if (ex * (y - A.y) - ey * (x - A.x) > -1e-8) allOutside = false;
      }
      if (allOutside) insideFace = f, insideCorner = nearCorner[f];
    }
  }
  // When several faces contain the pointer, the last one in table order has set insideFace,
  // together with its near corner if it has one.
  if (insideFace >= 0) return insideCorner >= 0 ? ModelView_CornerCode(insideCorner) : kMvHitBox;
  // The pointer is outside all the faces but may still be within 5 pixels of a corner, so corners
  // can be grabbed from outside too. Among the candidates, the corner with the largest projected z
  // is taken.
  int best = -1;
  double bestZ = -1e300;
  for (int f = 0; f < 6; ++f) {
    if (nearCorner[f] < 0) continue;
    const int k = nearCorner[f];
    QZVECTORDP c;
    if (!ModelView_Project(p, {kModelViewCube[k][0], kModelViewCube[k][1], kModelViewCube[k][2], 1}, &c, 1)) continue;
    if (c.z > bestZ) bestZ = c.z, best = k;
  }
  return best >= 0 ? ModelView_CornerCode(best) : 0;
}

// The order sets the priority: the label and buttons lie over the scene, then the pivot, the rings
// and the box, so small handles can be reached in front of the box. A part whose style bit is off
// is not tested and can't be hit. A null point gives kMvHitNone.
uint32_t HitTest(ModelViewData* d, const POINT* pt) {
  if (!pt) return kMvHitNone;
  const int x = pt->x, y = pt->y;
  if ((d->style & MVS_LABEL) && PtInRect(&d->label, *pt)) return kMvHitLabel;
  if (d->style & MVS_BUTTONS) {
    if (PtInRect(&d->zoomButton, *pt)) return kMvHitZoomButton;
    if (PtInRect(&d->panButton, *pt)) return kMvHitPanButton;
  }
  if ((d->style & MVS_PIVOT) && PivotHit(d, x, y)) return kMvHitPivot;
  if (d->style & MVS_RINGS)
    if (uint32_t r = RingHit(d, x, y)) return r;
  if (d->style & MVS_BOX)
    if (uint32_t b = BoxHit(d, x, y)) return b;
  RECT client;
  GetClientRect(d->window, &client);
  return PtInRect(&client, *pt) ? kMvHitBackground : kMvHitOutside;
}

void UpdateHover(ModelViewData* d, const POINT* pt) {
  const uint32_t code = HitTest(d, pt);
  // Repaints are tied to a changed code, so moving about within one part costs no redraw.
  if (code == d->hover) return;
  d->hover = code;
  InvalidateRect(d->window, nullptr, FALSE);
}

// ---- drags ----

void MoveStep(ModelViewData* d, POINT pt, bool keyboard) {
  QZMATRIXDP m;
  const bool object = d->Constraints() & MVC_OBJECTSPACE;
  QzMatrixDP_MakeIdentity(&m);
  if (object) {
    ModelView_BoxMatrix(&m, d->savedBox, false, kPartRotation | kPartOrientation, false);
    // Rotating about centreOffset leaves a translation in the matrix. It is cleared because m
    // serves here to turn directions, and the box's place must not enter into the delta.
    m.m[0][3] = m.m[1][3] = m.m[2][3] = 0;
  }
  QZMATRIXDP base = m;
  QzMatrixDP_Concatenate(&base, d->baseOrientation);
  QzMatrixDP_Concatenate(&base, &d->view);
  const ModelViewProjection p = ModelView_Projection(d, base);
  double depth = 0, w = 1;
  if (d->Perspective()) {
    QZVECTORDP c;
    // In perspective, a pixel covers more of the scene the farther away it is. Projecting a point
    // at the box's z supplies the depth and the w that ModelView_Unproject needs to measure on
    // that plane.
    if (!ModelView_Project(p, {0, 0, d->savedBox.position.z, 1}, &c, 0, &w)) return;
    depth = c.z;
  }
  QZVECTORDP a, b;
  if (!ModelView_Unproject(p, d->dragOrigin.x, d->dragOrigin.y, depth, w, &a) ||
      !ModelView_Unproject(p, pt.x, pt.y, depth, w, &b))
    return;
  const uint32_t c = d->Constraints();
  QZVECTORDP delta{(b.x - a.x) * ((c & MVC_NOMOVE_X) ? 0 : 1), (b.y - a.y) * ((c & MVC_NOMOVE_Y) ? 0 : 1),
                   (b.z - a.z) * ((c & MVC_NOMOVE_Z) ? 0 : 1), 0};
  // The axis locks were applied along the box's own axes; this turns the result back to frame
  // axes, in which the position is stored.
  if (object) QzMatrixDP_TransformInPlace(&delta, &m);
  tBOUNDINGEDITBOX& box = d->box;
  box.position.x = d->savedBox.position.x + delta.x;
  box.position.y = d->savedBox.position.y + delta.y;
  box.position.z = d->savedBox.position.z + delta.z;
  if (SnapApplies(d)) {
    double steps[3];
    SnapSteps(d, steps);
    // A zero step makes SnapTo return its input, so a locked axis isn't pulled onto the grid.
    if (c & MVC_NOMOVE_X) steps[0] = 0;
    if (c & MVC_NOMOVE_Y) steps[1] = 0;
    if (c & MVC_NOMOVE_Z) steps[2] = 0;
    // An arrow key moves one pixel, which rounding to the grid would usually cancel. So its
    // direction is kept and its length replaced by a full step: from 0.33 with step 0.2 the box
    // goes to 0.53, which snaps to 0.6.
    if (keyboard) {
      auto sign = [](double v) { return v > 1e-12 ? 1.0 : v < -1e-12 ? -1.0 : 0.0; };
      box.position.x = d->savedBox.position.x + sign(delta.x) * steps[0];
      box.position.y = d->savedBox.position.y + sign(delta.y) * steps[1];
      box.position.z = d->savedBox.position.z + sign(delta.z) * steps[2];
    }
    box.position.x = SnapTo(box.position.x, steps[0]);
    box.position.y = SnapTo(box.position.y, steps[1]);
    box.position.z = SnapTo(box.position.z, steps[2]);
  }
  ModelView_Notify(d, kMvChangeBox, kMvPhaseStep, true);
}

// Works like MoveStep but changes centreOffset and leaves the position alone. Here the locks act
// along the frame axes even with MVC_OBJECTSPACE set.
void PivotStep(ModelViewData* d, POINT pt) {
  QZMATRIXDP m;
  QzMatrixDP_MakeIdentity(&m);
  QzMatrixDP_Concatenate(&m, d->baseOrientation);
  QzMatrixDP_Concatenate(&m, &d->view);
  const ModelViewProjection p = ModelView_Projection(d, m);
  double depth = 0, w = 1;
  if (d->Perspective()) {
    QZVECTORDP c;
    if (!ModelView_Project(p, {0, 0, d->savedBox.position.z + d->savedBox.centreOffset.z, 1}, &c, 0, &w)) return;
    depth = c.z;
  }
  QZVECTORDP a, b;
  if (!ModelView_Unproject(p, d->dragOrigin.x, d->dragOrigin.y, depth, w, &a) ||
      !ModelView_Unproject(p, pt.x, pt.y, depth, w, &b))
    return;
  const uint32_t c = d->Constraints();
  double delta[3] = {(b.x - a.x) * ((c & MVC_NOMOVE_X) ? 0 : 1), (b.y - a.y) * ((c & MVC_NOMOVE_Y) ? 0 : 1),
                     (b.z - a.z) * ((c & MVC_NOMOVE_Z) ? 0 : 1)};
  double* offset[3] = {&d->box.centreOffset.x, &d->box.centreOffset.y, &d->box.centreOffset.z};
  const double saved[3] = {d->savedBox.centreOffset.x, d->savedBox.centreOffset.y, d->savedBox.centreOffset.z};
  const double pos[3] = {d->savedBox.position.x, d->savedBox.position.y, d->savedBox.position.z};
  double steps[3];
  SnapSteps(d, steps);
  const uint32_t locks[3] = {MVC_NOMOVE_X, MVC_NOMOVE_Y, MVC_NOMOVE_Z};
  for (int i = 0; i < 3; ++i) {
    *offset[i] = saved[i] + delta[i];
    // The offset is relative to the position, so the sum is what gets snapped, and the pivot
    // itself lands on the grid. With position 0.05, offset 0.28 and step 0.2, the sum 0.33 goes to
    // 0.4 and the offset becomes 0.35.
    if (SnapApplies(d) && !(c & locks[i])) *offset[i] = SnapTo(pos[i] + *offset[i], steps[i]) - pos[i];
  }
  ModelView_Notify(d, kMvChangeBox, kMvPhaseStep, true);
}

// Sizes the box by dragging corner k. With MVC_SCALECENTER the box grows about its centre;
// otherwise the position moves along with the size to make up for the growth on the far side. Both
// are computed from savedBox.
void ResizeStep(ModelViewData* d, POINT pt, int k) {
  const uint32_t c = d->Constraints();
  const bool aboutCentre = c & MVC_SCALECENTER;
  QZMATRIXDP q;
  ModelView_ViewChain(d, &q, d->savedBox, false, kBoxFull | kChainBase | kChainView);
  const ModelViewProjection Q = ModelView_Projection(d, q);
  // Picks the corner diagonally across in x and y on the same z side: corner 0 gives 2, and corner
  // 5 gives 3 + 4 = 7.
  const int anchorIndex = k < 4 ? (k + 2) % 4 : (k + 2) % 4 + 4;
  const QZVECTORDP anchor = aboutCentre ? QZVECTORDP{0, 0, 0, 1}
                                        : QZVECTORDP{kModelViewCube[anchorIndex][0], kModelViewCube[anchorIndex][1],
                                                     kModelViewCube[anchorIndex][2], 1};
  const QZVECTORDP corner{kModelViewCube[k][0], kModelViewCube[k][1], kModelViewCube[k][2], 1};
  QZVECTORDP pa, pc;
  double ratio = 2;
  if (ModelView_Project(Q, anchor, &pa, 0) && ModelView_Project(Q, corner, &pc, 0)) {
    const double den = std::hypot(pc.x - pa.x, pc.y - pa.y);
    // For proportional sizing, the scale is the pointer's screen distance from the anchor over the
    // corner's original one: 150 pixels where the corner stood at 100 gives 1.5.
    if (den > 1e-8) ratio = std::hypot(pt.x - pa.x, pt.y - pa.y) / den;
  }
  QZMATRIXDP q2;
  QzMatrixDP_MakeIdentity(&q2);
  // This matrix gets inverted by ModelView_Unproject, so it is built guarded: a size of zero
  // counts as 1 here, as a flat box would otherwise have no inverse. The first matrix above is
  // used for projecting forwards and needs no guard.
  ModelView_BoxMatrix(&q2, d->savedBox, false, kBoxFull, true);
  QzMatrixDP_Concatenate(&q2, d->baseOrientation);
  QzMatrixDP_Concatenate(&q2, &d->view);
  const ModelViewProjection Q2 = ModelView_Projection(d, q2);
  double depth = 0, w = 1;
  if (d->Perspective()) {
    QZVECTORDP cc;
    if (!ModelView_Project(Q2, corner, &cc, 0, &w)) return;
    depth = cc.z;
  }
  QZVECTORDP a, b;
  if (!ModelView_Unproject(Q2, d->dragOrigin.x, d->dragOrigin.y, depth, w, &a) ||
      !ModelView_Unproject(Q2, pt.x, pt.y, depth, w, &b))
    return;
  double delta[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
  // Without centre scaling, half of the movement comes from the size and half from the position
  // shift below. A drag of 0.5 at a corner at 1 is halved to 0.25, so the factor is 1.25; the
  // shift adds the other 0.25 and the corner reaches 1.5, under the pointer.
  if (!aboutCentre)
    for (double& v : delta) v /= 2;
  double f[3];
  const uint32_t noScale[3] = {MVC_NOSCALE_X, MVC_NOSCALE_Y, MVC_NOSCALE_Z};
  for (int i = 0; i < 3; ++i) {
    f[i] = (kModelViewCube[k][i] + delta[i]) / kModelViewCube[k][i];
    // Keeps a freely scaled axis away from zero but preserves its sign, so the box can be dragged
    // through itself and come out mirrored. An exact 0 becomes 1e-8.
    if (f[i] >= 0 && f[i] < 1e-8) f[i] = 1e-8;
    if (f[i] < 0 && f[i] > -1e-8) f[i] = -1e-8;
  }
  for (int i = 0; i < 3; ++i) {
    // A locked axis keeps its size even when sizing is proportional. The ratio is a distance and
    // so has no sign; the mirroring seen in f is carried over to it while Shift is held.
    if (c & noScale[i]) f[i] = 1;
    else if (c & MVC_PROPORTIONAL) f[i] = ((c & MVC_SHIFT) && f[i] < 0) ? -ratio : ratio;
  }
  d->box.size.x = d->savedBox.size.x * f[0];
  d->box.size.y = d->savedBox.size.y * f[1];
  d->box.size.z = d->savedBox.size.z * f[2];
  if (!aboutCentre) {
    QZMATRIXDP before, after;
    ModelView_BoxMatrix(&before, d->savedBox, false, 0x1A, false);
    ModelView_BoxMatrix(&after, d->box, false, 0x1A, false);
    QZVECTORDP p0, p1;
    // The position moves by as much as the dragged corner moves between the old and the new
    // matrix. Using the matrices instead of the plain size difference takes the box's rotation
    // into account.
    QzMatrixDP_Transform(&p0, &corner, &before);
    QzMatrixDP_Transform(&p1, &corner, &after);
    d->box.position.x = d->savedBox.position.x + p1.x - p0.x;
    d->box.position.y = d->savedBox.position.y + p1.y - p0.y;
    d->box.position.z = d->savedBox.position.z + p1.z - p0.z;
  }
  ModelView_Notify(d, kMvChangeBox, kMvPhaseStep, true);
}

// Turns the box about one axis. How the pointer's movement becomes an angle depends on whether the
// axis has any depth on screen, and how the angle is stored depends on MVC_OBJECTSPACE: as a
// quaternion turn or as one of three rotation angles.
void RotateStep(ModelViewData* d, POINT pt, uint32_t axisBit) {
  const bool object = d->Constraints() & MVC_OBJECTSPACE;
  QZMATRIXDP m;
  ModelView_ViewChain(d, &m, d->box, false, (object ? kBoxFrame : kPivotFrame) | kChainBase | kChainView);
  const ModelViewProjection p = ModelView_Projection(d, m);
  const int axis = axisBit == kMvRingX ? 0 : axisBit == kMvRingY ? 1 : 2;
  QZVECTORDP a{axis == 0 ? 1.0 : 0, axis == 1 ? 1.0 : 0, axis == 2 ? 1.0 : 0, 1};
  QZVECTORDP c, e;
  if (!ModelView_ProjectLine(p, {0, 0, 0, 1}, a, &c, &e, 0)) return;
  const double Dx = e.x - c.x, Dy = e.y - c.y, Dz = e.z - c.z;
  double q = 0;
  // The axis points towards or away from the viewer, so the ring is seen as an ellipse or circle.
  // The angle is the one between the lines from the projected centre to the drag origin and to the
  // pointer.
  if (Dz > 1e-8 || Dz < -1e-8) {
    double ux = d->dragOrigin.x - c.x, uy = d->dragOrigin.y - c.y, vx = pt.x - c.x, vy = pt.y - c.y;
    const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    // A pointer exactly on the centre has no direction, so the step is dropped.
    if (lu == 0 || lv == 0) return;
    ux /= lu, uy /= lu, vx /= lv, vy /= lv;
    const double g = ux * vx + uy * vy;
    // Rounding can carry the dot product of two unit vectors just beyond 1, where acos gives NaN.
    // In that case q stays 0.
    if (g >= -1 && g <= 1) {
      double theta = std::acos(g);
      // acos gives 0 to pi without a direction, so the cross product supplies the sign. The next
      // line flips it according to which end of the axis faces the viewer, so the ring follows the
      // pointer from either side.
      if (ux * vy - uy * vx > 0) theta = -theta;
      q = Dz > 1e-8 ? -theta : theta;
    }
  } else {
    const double l = ModelView_ScreenLength(d, 1.0);
    const double len = std::hypot(Dx, Dy);
    if (len <= 0) return;
    // The axis lies flat in the screen plane and its ring is seen edge-on, as a line. The movement
    // is measured along a line through the centre at right angles to the axis, 2 * l long.
    const double tx = -Dy / len * l, ty = Dx / len * l;
    double t0 = 0, t1 = 0;
    Dist2Seg(d->dragOrigin.x, d->dragOrigin.y, c.x - tx, c.y - ty, c.x + tx, c.y + ty, &t0);
    Dist2Seg(pt.x, pt.y, c.x - tx, c.y - ty, c.x + tx, c.y + ty, &t1);
    // Covering the whole line changes t by 1, which makes half a turn. Since t isn't clamped, the
    // drag can go beyond the line's ends.
    q = (t0 - t1) * kModelViewPi;
    if (object) q = std::fmod(q, 2 * kModelViewPi);
  }
  const double t = SnapApplies(d) ? d->snapAngle : 0;
  if (object) {
    tQZQUATERNION turn;
    QZVECTORDP axisW = {a.x, a.y, a.z, 0};
    QZMATRIXDP r;
    ModelView_BoxMatrix(&r, d->savedBox, false, kPartRotation | kPartOrientation, false);
    // Clears the translation so that r turns the axis as a direction.
    r.m[0][3] = r.m[1][3] = r.m[2][3] = 0;
    QzMatrixDP_TransformInPlace(&axisW, &r);
    QzVectorDP_Unit(&axisW);
    // In object space the turn itself is snapped and added to the saved orientation. The rotation
    // angles below snap the sum instead, so they land on multiples of the step: saved 0.1 plus 0.2
    // with step 0.25 gives 0.25.
    turn.Set(t > 1e-8 ? SnapTo(q, t) : q, axisW.x, axisW.y, axisW.z);
    d->box.orientation = d->savedBox.orientation;
    d->box.orientation.Concatenate(turn);
  } else if (axis == 0) {
    d->box.rotation.x = std::clamp(SnapTo(q + d->savedBox.rotation.x, t), -kMaxAngle, kMaxAngle);
  } else if (axis == 1) {
    d->box.rotation.y = std::clamp(SnapTo(q + d->savedBox.rotation.y, t), -kMaxAngle, kMaxAngle);
  } else {
    const double value = q + d->runningZ;
    // Rotation about z is summed up step by step, because acos can't tell more than half a turn.
    // The running value is kept unsnapped, so movements too small to reach the next snap step
    // still count towards it.
    d->runningZ = value;
    if (!(std::fabs(c.x - pt.x) <= 2 && std::fabs(c.y - pt.y) <= 2)) d->dragOrigin = pt;
    d->box.rotation.z = std::clamp(SnapTo(value, t), -kMaxAngle, kMaxAngle);
  }
  ModelView_Notify(d, kMvChangeBox, kMvPhaseStep, true);
}

// Shifts the view by the pointer's movement in clip space, measured from the state saved at the
// press. In perspective the camera moves the opposite way, so the scene follows the pointer;
// otherwise the view matrix is translated.
void PanStep(ModelViewData* d, POINT pt) {
  QZMATRIXDP n = d->clip;
  QzMatrixDP_Concatenate(&n, &d->device);
  QZMATRIXDP inv;
  if (!QzMatrixDP_Invert(&inv, &n)) return;
  QZVECTORDP a{double(d->dragOrigin.x), double(d->dragOrigin.y), 0, 1}, b{double(pt.x), double(pt.y), 0, 1};
  QzMatrixDP_TransformInPlace(&a, &inv);
  QzMatrixDP_TransformInPlace(&b, &inv);
  const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  if (d->Perspective()) {
    d->camera.x = d->savedCamera.x - dx * 2, d->camera.y = d->savedCamera.y - dy * 2;
    CameraMatrix(d, &d->view);
  } else {
    d->view = d->savedView;
    QzMatrixDP_Translate(&d->view, dx, dy, dz);
  }
  ModelView_Notify(d, kMvChangeView, kMvPhaseOnce, true);
}

// A factor above 1 enlarges. In perspective it divides the field of view; otherwise it scales the
// view matrix. Drags pass fromSaved because their factor covers the whole distance since the
// press, while the wheel builds on the current state.
void Zoom(ModelViewData* d, double f, bool fromSaved) {
  f = std::clamp(f, 1e-8, 1000.0);
  if (d->Perspective()) {
    const ModelViewCamera& base = fromSaved ? d->savedCamera : d->camera;
    const ModelViewCamera keep = base;
    d->camera = keep;
    d->camera.fieldOfView = std::clamp(keep.fieldOfView / f, kFovMin, kFovMax);
    CameraMatrix(d, &d->view);
    RECT r;
    GetClientRect(d->window, &r);
    // The field of view goes into the clip matrix and not into the view matrix, so the layout has
    // to be redone for it to show.
    ModelView_Layout(d, r.right, r.bottom);
  } else {
    const QZMATRIXDP base = fromSaved ? d->savedView : d->view;
    QZMATRIXDP m;
    QzMatrixDP_MakeIdentity(&m);
    QzMatrixDP_Scale(&m, f, f, f);
    // The scale is applied before the old view, so the view's translation is kept as it is. A zoom
    // of 0.5 with factor 1.075 becomes 0.5375.
    QzMatrixDP_Concatenate(&m, &base);
    for (int i = 0; i < 3; ++i) m.m[i][i] = std::clamp(m.m[i][i], 0.01, 10.0);
    d->view = m;
  }
  // OnMouseMove ignores a move to the position it last tested. Resetting that position makes the
  // next message test again, since the scene has shifted under a resting pointer.
  d->lastHover = {-1, -1};
  ModelView_Notify(d, kMvChangeView, kMvPhaseOnce, true);
}

// Hands the movement to the step that fits d->hover. The code was fixed at the press and isn't
// tested again during a drag, so the pointer may leave the part without changing what the drag
// does.
void DragStep(ModelViewData* d, POINT pt, bool keyboard) {
  if (!keyboard && !(d->capture & 2)) {
    if (std::abs(pt.x - d->dragOrigin.x) <= kDragThreshold && std::abs(pt.y - d->dragOrigin.y) <= kDragThreshold)
      return;
    // Bit 1 of capture marks a running drag and bit 2 one past the threshold. Bit 2 stays set
    // until the drag ends, so returning to within 4 pixels of the start still moves things.
    d->capture |= 2;
  }
  const uint32_t code = d->hover;
  // Bits 16 to 19 hold the corner number plus one, and zero means no corner: a 3 there drags
  // corner 2. A box hit without a corner moves the box as a whole.
  if ((code & 0xFF) == kMvHitBox && (code & 0xF0000)) ResizeStep(d, pt, static_cast<int>((code >> 16) & 0xF) - 1);
  else if ((code & 0xFF) == kMvHitBox) MoveStep(d, pt, keyboard);
  else if (code == kMvHitPivot) PivotStep(d, pt);
  else if ((code & 0xFF) == kMvHitRing) {
    if (code & 0x700) RotateStep(d, pt, code & 0x700);
  } else if (code == kMvHitBackground || code == kMvHitPanButton) PanStep(d, pt);
  else if (code == kMvHitZoomButton) {
    const int dy = pt.y - d->dragOrigin.y;
    // Down enlarges and up reduces: 100 pixels down give a factor of about 1.49, 100 pixels up
    // about 0.67.
    Zoom(d, dy > 0 ? std::pow(1.004, dy) : std::pow(0.996, -dy), true);
  }
}

// Ends a drag, putting back what was saved if it was cancelled. In dragFlags, 1 means the box was
// saved, 2 the view and camera, and 4 that a begin was announced and so needs a matching end or
// cancel.
void EndDrag(ModelViewData* d, bool cancelled) {
  if (d->capture & 1) {
    if (cancelled) {
      if (d->dragFlags & 1) d->box = d->savedBox;
      if (d->dragFlags & 2) d->view = d->savedView, d->camera = d->savedCamera;
    }
    const uint32_t flags = d->dragFlags;
    // Must come before ReleaseCapture, which sends WM_CAPTURECHANGED at once. With bit 1 still
    // set, that handler would call EndDrag again as a cancel and undo the drag.
    d->capture = 0;
    d->dragFlags = 0;
    if (GetCapture() == d->window) ReleaseCapture();
    if (flags & 3) ModelView_Notify(d, kMvChangeEnd, !(flags & 4) ? kMvPhaseOnce : cancelled ? kMvPhaseCancel : kMvPhaseEnd, true);
  }
  d->capture = 0;
  d->dragFlags = 0;
  d->lastHover = {-1, -1};
}

// Plays a complete drag of one pixel for an arrow key, so the owner sees the same begin, step and
// end as with the mouse. With snapping on, MoveStep turns the pixel into a grid step. Ignored
// while another drag runs.
void Nudge(ModelViewData* d, int dx, int dy) {
  if (d->dragFlags) return;
  d->dragFlags = 1 | 4;
  d->capture = 1;
  d->dragOrigin = {0, 0};
  d->savedBox = d->box;
  ModelView_Notify(d, kMvChangeBox, kMvPhaseBegin, false);
  const uint32_t hover = d->hover;
  // Anyone asking for the hover code during the step, such as an owner's callback through
  // ModelView_GetHoverCode, sees a box drag. The real code comes back right after.
  d->hover = kMvHitBox;
  MoveStep(d, {dx, dy}, true);
  d->hover = hover;
  ModelView_Notify(d, kMvChangeEnd, kMvPhaseEnd, true);
  d->capture = 0;
  d->dragFlags = 0;
  d->lastHover = {-1, -1};
}

// Allocates the window's state and stores it in its extra bytes; WM_DESTROY frees it. Returning -1
// when memory runs out makes the window's creation fail.
LRESULT OnCreate(HWND window, const CREATESTRUCTW* create) {
  BuildBase();
  ModelViewData* d = new (std::nothrow) ModelViewData{};
  if (!d) return -1;
  d->window = window;
  d->id = static_cast<int32_t>(reinterpret_cast<INT_PTR>(create->hMenu));
  d->gridDivisions = 10;
  DefaultCamera(&d->camera);
  d->baseOrientation = &g_base[0];
  QzMatrixDP_MakeIdentity(&d->view);
  QzMatrixDP_MakeIdentity(&d->clip);
  // A 1 by 1 device matrix gives the projections something to work with until the first WM_SIZE
  // with a real size.
  Qz3D_CreateDeviceMatrix(&d->device, 1, 1);
  d->box.SetToDefault();
  SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(d));
  return 0;
}

// The coordinates are signed: with the mouse captured, the pointer can be left of or above the
// window. A low word of 0xFFFB means -5, not 65531.
POINT ClientPoint(LPARAM lParam) { return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}; }

// The pointer over a ring turns, over the zoom button sizes up and down, over
// the pan button moves.
LPCWSTR CursorFor(uint32_t hover) {
  return (hover & 0xFF) == kMvHitRing ? IDC_CROSS
         : hover == kMvHitZoomButton ? IDC_SIZENS
         : hover == kMvHitPanButton  ? IDC_SIZEALL
                                     : IDC_ARROW;
}

void OnMouseMove(ModelViewData* d, POINT pt) {
  if (d->capture & 1) DragStep(d, pt, false);
  else if (pt.x != d->lastHover.x || pt.y != d->lastHover.y) {
    d->lastHover = pt;
    UpdateHover(d, &pt);
  }
}

// A press on the box, pivot or a ring starts a box drag; on the background or
// a button a view drag; on the label it tells the owner where the label is.
void OnLeftButtonDown(ModelViewData* d, POINT pt) {
  HWND window = d->window;
  if (GetFocus() != window) SetFocus(window);
  // Tested afresh, as the last mouse move may be out of date. This code decides what the whole
  // drag does.
  d->hover = HitTest(d, &pt);
  const uint32_t low = d->hover & 0xFF;
  if (low == kMvHitBox || low == kMvHitPivot || low == kMvHitRing) {
    SetCapture(window);
    d->capture = 1;
    d->dragOrigin = pt;
    d->dragFlags = 1;
    d->savedBox = d->box;
    // RotateStep adds to this value while turning about z, so it has to start from the box's
    // present angle.
    if (low == kMvHitRing) d->runningZ = d->box.rotation.z;
    d->dragFlags |= 4;
    ModelView_Notify(d, kMvChangeBox, kMvPhaseBegin, false);
  } else if (low == kMvHitBackground || low == kMvHitZoomButton || low == kMvHitPanButton) {
    SetCapture(window);
    d->capture = 1;
    d->dragOrigin = pt;
    d->dragFlags = 2;
    d->savedView = d->view;
    d->savedCamera = d->camera;
  } else if (low == kMvHitLabel) {
    RECT r = d->label;
    // Treats the rectangle as two points and converts them to screen coordinates, which the owner
    // can use directly to place a menu.
    MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&r), 2);
    const int32_t words[4] = {r.left, r.top, r.right, r.bottom};
    SendNotify(d, MVN_LABELCLICK, words);
  }
}

// Relies on the hover code left by the first press. The second press arrives as WM_LBUTTONDBLCLK
// instead of WM_LBUTTONDOWN, so it starts no drag.
void OnDoubleClick(ModelViewData* d) {
  const uint32_t low = d->hover & 0xFF;
  if (low == kMvHitBox) SendNotify(d, MVN_DBLCLK_BOX, nullptr);
  else if (low == kMvHitRing) SendNotify(d, MVN_DBLCLK_RING, nullptr);
  else if (low == kMvHitPivot) SendNotify(d, MVN_DBLCLK_PIVOT, nullptr);
}

// Shift constrains, Escape cancels a drag, the arrows nudge the box (true:
// the key is used up; every other key goes on to the owner).
bool OnKeyDown(ModelViewData* d, WPARAM key) {
  switch (key) {
    // Kept in ownConstraints, apart from the owner's bits, so ModelView_SetConstraints and the
    // Shift key can't overwrite each other.
    case VK_SHIFT: d->ownConstraints |= MVC_SHIFT; return false;
    case VK_ESCAPE: SendMessageW(d->window, WM_CANCELMODE, 0, 0); return false;
    case VK_LEFT: Nudge(d, -1, 0); return true;
    case VK_UP: Nudge(d, 0, -1); return true;
    case VK_RIGHT: Nudge(d, 1, 0); return true;
    case VK_DOWN: Nudge(d, 0, 1); return true;
    default: return false;
  }
}

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ModelViewData* d = ModelView_Data(window);
  if (message == WM_CREATE) return OnCreate(window, reinterpret_cast<const CREATESTRUCTW*>(lParam));
  // The border is the window's own from its first size on (before WM_CREATE).
  switch (message) {
    case WM_NCCALCSIZE: return ModelViewBorder_CalcSize(window, wParam, lParam);
    case WM_NCPAINT: return ModelViewBorder_Paint(window, wParam, lParam);
    case WM_PRINT:
      if (ModelViewBorder_Print(window, reinterpret_cast<HDC>(wParam), lParam)) return 0;
      break;
    case WM_THEMECHANGED:
      // SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE again, so the border is measured anew
      // for the changed theme. Nothing else about the window changes.
      SetWindowPos(window, nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    default: break;
  }
  // Messages before WM_CREATE and after WM_DESTROY find no state and get the default handling.
  if (!d) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_DESTROY:
      // The slot is cleared before the delete, so messages still to come and the ModelView_
      // functions find null instead of a freed pointer.
      SetWindowLongPtrW(window, 0, 0);
      delete d;
      return 0;
    case WM_SIZE:
      ModelView_Layout(d, LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      ModelView_Paint(d, dc, 0xFFFFFFFF);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      ModelView_Paint(d, reinterpret_cast<HDC>(wParam), 0xFFFFFFFF);
      return 0;
    // Claims the background as erased, so the system doesn't fill it first, which would flicker
    // before each paint.
    case WM_ERASEBKGND: return 1;
    case WM_SETFOCUS:
      SendNotify(d, NM_SETFOCUS, nullptr);
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_KILLFOCUS:
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, CursorFor(d->hover)));
      return 1;
    case WM_MOUSEMOVE:
      OnMouseMove(d, ClientPoint(lParam));
      return 0;
    case WM_LBUTTONDOWN:
      OnLeftButtonDown(d, ClientPoint(lParam));
      return 0;
    case WM_LBUTTONUP:
      EndDrag(d, false);
      return 0;
    case WM_CANCELMODE:
      EndDrag(d, true);
      return 0;
    case WM_CAPTURECHANGED:
      // Another window has taken the mouse, so the button's release may not arrive here. The drag
      // is cancelled instead of being left running.
      if ((d->capture & 1) && reinterpret_cast<HWND>(lParam) != window) EndDrag(d, true);
      return 0;
    case WM_LBUTTONDBLCLK:
      OnDoubleClick(d);
      return 0;
    case WM_RBUTTONDOWN: return 0;
    case WM_RBUTTONUP:
      // WM_RBUTTONUP doesn't go to DefWindowProc, which would otherwise produce WM_CONTEXTMENU, so
      // it is sent from here.
      if (!d->dragFlags) SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), -1);
      return 0;
    case WM_CONTEXTMENU: {
      POINT p;
      if (!d->dragFlags && GetCursorPos(&p)) {
        const int32_t words[4] = {p.x, p.y, 0, 0};
        SendNotify(d, d->hover == kMvHitBackground ? MVN_CONTEXTMENU_BACKGROUND : MVN_CONTEXTMENU, words);
      }
      return 0;
    }
    case WM_MOUSEWHEEL: {
      if (QzWheel_PassToHover(window, wParam, lParam)) return 0;
      // Counts whole notches: 240 gives 2 and a factor of 1.075 squared, about 1.16. Less than one
      // notch gives 0 and leaves the view alone.
      const int n = static_cast<short>(HIWORD(wParam)) / WHEEL_DELTA;
      if (n != 0) Zoom(d, n > 0 ? std::pow(1.075, n) : std::pow(0.925, -n), false);
      return 0;
    }
    case WM_KEYDOWN:
      if (OnKeyDown(d, wParam)) return 0;
      if (HWND parent = GetParent(window)) return SendMessageW(parent, message, wParam, lParam);
      return 1;
    case WM_KEYUP:
      if (wParam == VK_SHIFT) d->ownConstraints &= ~MVC_SHIFT;
      if (HWND parent = GetParent(window)) return SendMessageW(parent, message, wParam, lParam);
      return 1;
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
      // The Edit menu's clipboard commands reach the focused view: the owner's.
      if (HWND parent = GetParent(window)) return SendMessageW(parent, message, wParam, lParam);
      return 0;
    // Inside a dialog, the arrow keys would otherwise move the focus between controls and not
    // reach OnKeyDown.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default: break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

ModelViewData* ModelView_Data(HWND view) {
  return view ? reinterpret_cast<ModelViewData*>(GetWindowLongPtrW(view, 0)) : nullptr;
}

// Builds the box's matrix from the parts asked for, in a fixed order: size, offset, rotation,
// orientation, position. With keep the parts are added to what m holds; otherwise m starts as
// identity. With guarded, a size within 1e-8 of zero counts as 1, so that the result can be
// inverted.
void ModelView_BoxMatrix(QZMATRIXDP* m, const tBOUNDINGEDITBOX& box, bool keep, uint32_t parts, bool guarded) {
  if (!keep) QzMatrixDP_MakeIdentity(m);
  if (parts & kPartSize) {
    auto guard = [&](double v) { return guarded && v > -1e-8 && v < 1e-8 ? 1.0 : v; };
    QzMatrixDP_Scale(m, guard(box.size.x), guard(box.size.y), guard(box.size.z));
  }
  if (parts & kPartOffset) QzMatrixDP_Translate(m, box.centreOffset.x, box.centreOffset.y, box.centreOffset.z);
  if (parts & kPartRotation) {
    const QZVECTORDP x{1, 0, 0, 0}, y{0, 1, 0, 0}, z{0, 0, 1, 0};
    // The three turns go about centreOffset and not the origin. Without kPartOffset this leaves a
    // translation behind, which callers wanting a pure rotation clear themselves.
    QzMatrixDP_Translate(m, -box.centreOffset.x, -box.centreOffset.y, -box.centreOffset.z);
    QzMatrixDP_Rotate(m, &x, box.rotation.x);
    QzMatrixDP_Rotate(m, &y, box.rotation.y);
    QzMatrixDP_Rotate(m, &z, box.rotation.z);
    QzMatrixDP_Translate(m, box.centreOffset.x, box.centreOffset.y, box.centreOffset.z);
  }
  if (parts & kPartOrientation) {
    // Takes out the translation gathered so far, turns, and puts it back, so the orientation turns
    // the box in place instead of swinging it round the frame's origin.
    const double tx = m->m[0][3], ty = m->m[1][3], tz = m->m[2][3];
    QzMatrixDP_Translate(m, -tx, -ty, -tz);
    QzMatrixDP_Rotate(m, &box.orientation);
    QzMatrixDP_Translate(m, tx, ty, tz);
  }
  if (parts & kPartPosition) QzMatrixDP_Translate(m, box.position.x, box.position.y, box.position.z);
}

// Goes from box coordinates to view coordinates. The low five bits choose the box parts and two
// further flags add the base orientation and the view. Leaving out box parts gives the frames used
// for the rings and the pivot.
void ModelView_ViewChain(const ModelViewData* d, QZMATRIXDP* m, const tBOUNDINGEDITBOX& box, bool keep, uint32_t bits) {
  if (!keep) QzMatrixDP_MakeIdentity(m);
  ModelView_BoxMatrix(m, box, true, bits & 0x1F, false);
  if (bits & kChainBase) QzMatrixDP_Concatenate(m, d->baseOrientation);
  if (bits & kChainView) QzMatrixDP_Concatenate(m, &d->view);
}

ModelViewProjection ModelView_Projection(const ModelViewData* d, const QZMATRIXDP& m) {
  return {d->Perspective(), m, d->clip, d->device};
}

// Carries a point to device pixels. It fails in perspective when the clip test refuses the point,
// and must do so before the divide by w. The w given back is the one from before the divide;
// ModelView_Unproject needs it to go the other way. Without perspective it is 1.
bool ModelView_Project(const ModelViewProjection& p, const QZVECTORDP& in, QZVECTORDP* out, int flag, double* w) {
  QZVECTORDP v;
  QzMatrixDP_Transform(&v, &in, &p.m);
  QzMatrixDP_TransformInPlace(&v, &p.c);
  if (p.perspective) {
    if (!Qz3D_ClipPointInHomogeneousSpace(&v, flag)) return false;
    if (w) *w = v.w;
    v.x /= v.w, v.y /= v.w, v.z /= v.w, v.w = 1;
  } else if (w) {
    *w = 1;
  }
  QzMatrixDP_Transform(out, &v, &p.d);
  return true;
}

// Does the same for both ends of a line. They are clipped as a pair, before the divide, and out
// values are written only on success.
bool ModelView_ProjectLine(const ModelViewProjection& p, QZVECTORDP a, QZVECTORDP b, QZVECTORDP* outA,
                           QZVECTORDP* outB, int flag) {
  QZVECTORDP va, vb;
  QzMatrixDP_Transform(&va, &a, &p.m);
  QzMatrixDP_TransformInPlace(&va, &p.c);
  QzMatrixDP_Transform(&vb, &b, &p.m);
  QzMatrixDP_TransformInPlace(&vb, &p.c);
  if (p.perspective) {
    if (!Qz3D_ClipLineInHomogeneousSpace(&va, &vb, flag)) return false;
    va.x /= va.w, va.y /= va.w, va.z /= va.w, va.w = 1;
    vb.x /= vb.w, vb.y /= vb.w, vb.z /= vb.w, vb.w = 1;
  }
  QzMatrixDP_Transform(outA, &va, &p.d);
  QzMatrixDP_Transform(outB, &vb, &p.d);
  return true;
}

// Reverses ModelView_Project: undoes the device step, multiplies by w to undo the perspective
// divide, then undoes clip and model together. depth and w must come from projecting a point at
// the wanted depth, or be 0 and 1 without perspective. Returns false if a matrix has no inverse.
bool ModelView_Unproject(const ModelViewProjection& p, double x, double y, double depth, double w, QZVECTORDP* out) {
  QZMATRIXDP dInv, mc = p.m, mcInv;
  QzMatrixDP_Concatenate(&mc, &p.c);
  if (!QzMatrixDP_Invert(&dInv, &p.d) || !QzMatrixDP_Invert(&mcInv, &mc)) return false;
  QZVECTORDP v{x, y, depth, 1};
  QzMatrixDP_TransformInPlace(&v, &dInv);
  v.x *= w, v.y *= w, v.z *= w, v.w *= w;
  QzMatrixDP_Transform(out, &v, &mcInv);
  return true;
}

// Projects a line from the box's position to a point distance / 2 along x and returns its length
// in pixels, or 20 if the line is refused by clipping.
double ModelView_ScreenLength(const ModelViewData* d, double distance) {
  QZMATRIXDP m;
  ModelView_ViewChain(d, &m, d->box, false, kPartPosition | kChainBase | kChainView);
  QZVECTORDP a, b;
  if (!ModelView_ProjectLine(ModelView_Projection(d, m), {0, 0, 0, 1}, {distance / 2, 0, 0, 1}, &a, &b, 0)) return 20;
  return std::hypot(b.x - a.x, b.y - a.y);
}

const wchar_t* ModelView_LabelText(int32_t type) {
  static const wchar_t* const kFallback[9] = {L"", L"Left", L"Top", L"Right", L"Bottom", L"Front", L"Back",
                                              L"Perspective", L"Camera"};
  if (type <= 0 || type > 8) return L"";
  // String numbers run from 1831 for type 1 to 1838 for type 8. A missing or empty string falls
  // back to the English name, and a type outside that range has no label.
  const wchar_t* text = QzGetString(nullptr, static_cast<UINT>(1830 + type));
  return text && *text ? text : kFallback[type];
}

// Places the label and buttons and rebuilds the clip and device matrices for this size. Parts
// switched off get empty rectangles.
void ModelView_Layout(ModelViewData* d, int width, int height) {
  const int cx = GetSystemMetrics(SM_CXEDGE), cy = GetSystemMetrics(SM_CYEDGE);
  d->label = {};
  if (d->style & MVS_LABEL) {
    HDC dc = GetDC(d->window);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE s{};
    const wchar_t* text = ModelView_LabelText(d->viewType);
    GetTextExtentPoint32W(dc, text, lstrlenW(text), &s);
    SelectObject(dc, old);
    ReleaseDC(d->window, dc);
    d->label = {2 * cx, 2 * cy, 2 * cx + s.cx, 2 * cy + s.cy};
  }
  d->zoomButton = d->panButton = {};
  if (d->style & MVS_BUTTONS) {
    const int gw = 16, gh = 16;
    // With width 200 and 2-pixel edges, the zoom button spans x from 162 to 178 and the pan button
    // from 182 to 198, one edge's gap on either side of the gap between them.
    d->zoomButton = {width - 3 * cx - 2 * gw, height - 2 * cy - gh, width - 3 * cx - gw, height - 2 * cy};
    d->panButton = {width - 2 * cx - gw, height - 2 * cy - gh, width - 2 * cx, height - 2 * cy};
  }
  // A minimized window has no area. Its matrices are left as they were, because scaling to zero
  // could not be inverted.
  if (width && height) {
    Qz3D_CreateClipspaceMatrix(&d->clip, width, height, 1.0, d->Perspective() ? d->camera.fieldOfView : 0.0);
    Qz3D_CreateDeviceMatrix(&d->device, width, height);
  }
}

// Reports a change in a fixed order. The layout comes first, so callbacks already project with the
// new clip matrix; redrawing comes last, so it shows whatever the owner changed in response.
void ModelView_Notify(ModelViewData* d, uint32_t mask, int phase, bool redraw) {
  if (mask & kMvChangeView) {
    RECT r;
    GetClientRect(d->window, &r);
    ModelView_Layout(d, r.right, r.bottom);
  }
  if (d->boxCallback && (mask & kMvChangeBox)) {
    // The callback gets a copy, so the values it reads stay the same even if it sets the box again
    // during the call.
    const tBOUNDINGEDITBOX copy = d->box;
    d->boxCallback(d->window, &copy, mask, d->boxCookie, phase);
  }
  if (mask & kMvChangeView) SendNotify(d, MVN_VIEWCHANGED, nullptr);
  if (d->cameraCallback && (mask & kMvChangeView)) {
    const ModelViewCamera copy = d->camera;
    d->cameraCallback(d->window, &copy, mask, d->cameraCookie, phase);
  }
  if (redraw) RedrawWindow(d->window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

extern "C" int WINAPI ModelViewClassInitialize(HINSTANCE instance, const wchar_t* className) {
  WNDCLASSW existing;
  // A class already registered counts as success, so calling this more than once does no harm.
  if (GetClassInfoW(instance, className, &existing)) return 1;
  WNDCLASSW wc{};
  // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive at all.
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = WndProc;
  // Room for the one pointer that OnCreate stores at offset 0 and ModelView_Data reads.
  wc.cbWndExtra = sizeof(void*);
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = className;
  return RegisterClassW(&wc) ? 1 : 0;
}

extern "C" int WINAPI ModelViewClassTerminate(HINSTANCE instance, const wchar_t* className) {
  return UnregisterClassW(className, instance) ? 1 : 0;
}

HRESULT ModelView_SetStyle(HWND view, uint32_t bits, uint32_t mask) {
  ModelViewData* d = ModelView_Data(view);
  if (!d) return E_UNEXPECTED;
  // Bits outside mask keep their value: style 0110 with mask 0011 and bits 0001 becomes 0101.
  d->style = (d->style & ~mask) | (bits & mask);
  RECT r;
  GetClientRect(view, &r);
  ModelView_Layout(d, r.right, r.bottom);
  InvalidateRect(view, nullptr, FALSE);
  return S_OK;
}

HRESULT ModelView_SetConstraints(HWND view, uint32_t bits, uint32_t mask) {
  ModelViewData* d = ModelView_Data(view);
  if (!d) return E_UNEXPECTED;
  d->ownerConstraints = (d->ownerConstraints & ~mask) | (bits & mask);
  InvalidateRect(view, nullptr, FALSE);
  return S_OK;
}

ModelViewCamera ModelView_CameraFor(double fieldOfView) {
  ModelViewCamera camera;
  camera.Init(fieldOfView, 1);
  return camera;
}

// Switches the view and resets its zoom and pan. Passing no camera keeps the present camera's
// values but drops the camera callback. A type out of range is moved to the nearest valid one, so
// 12 becomes 8.
HRESULT ModelView_SetViewType(HWND view, int32_t type, double frameAspect, const ModelViewCamera* camera,
                              ModelViewCameraCallback callback, void* cookie) {
  ModelViewData* d = ModelView_Data(view);
  if (!d) return E_UNEXPECTED;
  BuildBase();
  d->viewType = std::clamp(type, 0, 8);
  d->frameAspect = frameAspect;
  d->baseOrientation = &g_base[d->viewType];
  if (camera) {
    d->camera = *camera;
    d->cameraCallback = callback, d->cameraCookie = cookie;
  } else {
    d->cameraCallback = nullptr, d->cameraCookie = nullptr;
  }
  // The view type and camera must be set by now, since CameraMatrix and the layout below both read
  // them.
  if (d->Perspective()) {
    CameraMatrix(d, &d->view);
  } else {
    QzMatrixDP_MakeIdentity(&d->view);
    QzMatrixDP_Scale(&d->view, 0.5, 0.5, 0.5);
  }
  RECT r;
  GetClientRect(view, &r);
  ModelView_Layout(d, r.right, r.bottom);
  InvalidateRect(view, nullptr, FALSE);
  return S_OK;
}

// Replaces the box and its callback together; a null box restores the default and drops the
// callback. The callback isn't called for this change, so an owner may set the box from within it
// without calling itself over and over.
HRESULT ModelView_SetEditBox(HWND view, const tBOUNDINGEDITBOX* box, const tBOUNDINGEDITBOX* parent,
                             ModelViewBoxCallback callback, void* cookie) {
  ModelViewData* d = ModelView_Data(view);
  if (!d) return E_UNEXPECTED;
  if (box) {
    d->box = *box;
    d->boxCallback = callback, d->boxCookie = cookie;
  } else {
    d->box.SetToDefault();
    d->boxCallback = nullptr, d->boxCookie = nullptr;
  }
  if (parent) d->parentBox = *parent, d->style |= MVS_PARENTBOX;
  else d->style &= ~MVS_PARENTBOX;
  RedrawWindow(view, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  return S_OK;
}

// Copies the pixels, so the caller may free them on return; null removes the picture. Each pixel
// is 4 bytes, so a width of 100 needs a stride of at least 400. A negative stride reads rows
// backwards through memory, starting from the one pixels points to.
HRESULT ModelView_SetPicture(HWND view, const void* pixels, int32_t width, int32_t height, int32_t stride) {
  ModelViewData* d = ModelView_Data(view);
  if (!d) return E_UNEXPECTED;
  if (!pixels) {
    d->picture = {};
  } else {
    if (width <= 0 || height <= 0 || width > kModelViewMaxPicture || height > kModelViewMaxPicture ||
        std::abs(static_cast<int64_t>(stride)) < static_cast<int64_t>(width) * 4)
      return E_INVALIDARG;
    ModelViewPicture copy;
    try {
      copy.pixels.resize(static_cast<size_t>(width) * height);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    const auto* row = static_cast<const uint8_t*>(pixels);
    for (int32_t y = 0; y < height; ++y, row += stride)
      std::memcpy(&copy.pixels[static_cast<size_t>(y) * width], row, static_cast<size_t>(width) * 4);
    copy.width = width, copy.height = height;
    // The old picture is replaced once the copy is complete, so a failed allocation leaves it in
    // place.
    d->picture = std::move(copy);
  }
  InvalidateRect(view, nullptr, FALSE);
  return S_OK;
}

HRESULT ModelView_FinishDrag(HWND view) {
  wchar_t name[64] = {};
  // The class is checked because the extra bytes of a different kind of window would not hold a
  // ModelViewData pointer.
  if (!view || !GetClassNameW(view, name, 64) || std::wcscmp(name, kModelViewClass) != 0) return E_INVALIDARG;
  ModelViewData* d = ModelView_Data(view);
  if (!d || !(d->capture & 1)) return S_FALSE;
  EndDrag(d, false);
  return S_OK;
}

HRESULT ModelView_GetBox(HWND view, tBOUNDINGEDITBOX* box) {
  ModelViewData* d = ModelView_Data(view);
  if (!d || !box) return E_UNEXPECTED;
  *box = d->box;
  return S_OK;
}

// Each pointer may be null. Zoom and field of view exclude each other: the one that doesn't fit
// the current view is reported as 0. The position comes from the view matrix, or from the camera
// in perspective.
HRESULT ModelView_GetViewValues(HWND view, double* zoom, int32_t* grid, double* fieldOfView, double* x, double* y,
                                double* z, double* snapAngle) {
  ModelViewData* d = ModelView_Data(view);
  if (!d) return E_UNEXPECTED;
  if (snapAngle) *snapAngle = d->snapAngle;
  if (grid) *grid = d->gridDivisions;
  if (!d->Perspective()) {
    if (zoom) *zoom = d->view.m[0][0];
    if (fieldOfView) *fieldOfView = 0;
    if (x) *x = d->view.m[0][3];
    if (y) *y = d->view.m[1][3];
    if (z) *z = d->view.m[2][3];
  } else {
    if (zoom) *zoom = 0;
    if (fieldOfView) *fieldOfView = d->camera.fieldOfView;
    if (x) *x = d->camera.x;
    if (y) *y = d->camera.y;
    if (z) *z = d->camera.z;
  }
  return S_OK;
}

HRESULT ModelView_SetViewValues(HWND view, const double* zoom, const int32_t* grid, const double* fieldOfView,
                                const double* x, const double* y, const double* z, const double* snapAngle) {
  ModelViewData* d = ModelView_Data(view);
  if (!d) return E_UNEXPECTED;
  HRESULT hr = S_OK;
  if (grid) d->gridDivisions = *grid;
  if (snapAngle) d->snapAngle = *snapAngle;
  if (!d->Perspective()) {
    // A value that doesn't apply to this kind of view is skipped and reported with S_FALSE; the
    // others still take effect.
    if (fieldOfView) hr = S_FALSE;
    if (zoom) d->view.m[0][0] = d->view.m[1][1] = d->view.m[2][2] = *zoom;
    if (x) d->view.m[0][3] = *x;
    if (y) d->view.m[1][3] = *y;
    if (z) d->view.m[2][3] = *z;
  } else {
    if (zoom) hr = S_FALSE;
    if (fieldOfView) d->camera.fieldOfView = *fieldOfView;
    if (x) d->camera.x = *x;
    if (y) d->camera.y = *y;
    if (z) d->camera.z = *z;
    if (x || y || z) CameraMatrix(d, &d->view);
    // The notification also redoes the layout, which carries a new field of view into the clip
    // matrix. It doesn't redraw, because the window is invalidated below.
    if (fieldOfView || x || y || z) ModelView_Notify(d, kMvChangeView, kMvPhaseOnce, false);
  }
  InvalidateRect(view, nullptr, FALSE);
  return hr;
}

int32_t ModelView_GetViewType(HWND view) {
  ModelViewData* d = ModelView_Data(view);
  return d ? d->viewType : 0;
}

uint32_t ModelView_GetHoverCode(HWND view) {
  ModelViewData* d = ModelView_Data(view);
  return d ? d->hover : 0;
}

// Takes a point in the box's own coordinates, where the corners are at -1 and 1, and gives client
// pixels. On failure px and py are left untouched.
bool ModelView_ProjectBoxPoint(HWND view, double x, double y, double z, double* px, double* py) {
  ModelViewData* d = ModelView_Data(view);
  if (!d) return false;
  QZMATRIXDP m;
  ModelView_ViewChain(d, &m, d->box, false, kBoxFull | kChainBase | kChainView);
  QZVECTORDP out;
  if (!ModelView_Project(ModelView_Projection(d, m), {x, y, z, 1}, &out, 0)) return false;
  *px = out.x, *py = out.y;
  return true;
}

// The same for a point of the frame: the box is left out of the chain, so its position and size
// have no influence.
bool ModelView_ProjectFramePoint(HWND view, double x, double y, double z, double* px, double* py) {
  ModelViewData* d = ModelView_Data(view);
  if (!d) return false;
  QZMATRIXDP m;
  QzMatrixDP_MakeIdentity(&m);
  QzMatrixDP_Concatenate(&m, d->baseOrientation);
  QzMatrixDP_Concatenate(&m, &d->view);
  QZVECTORDP out;
  if (!ModelView_Project(ModelView_Projection(d, m), {x, y, z, 1}, &out, 0)) return false;
  *px = out.x, *py = out.y;
  return true;
}

bool ModelView_ProjectPivot(HWND view, double* px, double* py) {
  ModelViewData* d = ModelView_Data(view);
  if (!d) return false;
  QZMATRIXDP m;
  // Uses the same chain as PivotHit, so the point given is the centre of the area where the pivot
  // can be grabbed.
  ModelView_ViewChain(d, &m, d->box, false, kPivotFrame | kChainBase | kChainView);
  QZVECTORDP out;
  if (!ModelView_Project(ModelView_Projection(d, m), {0, 0, 0, 1}, &out, 0)) return false;
  *px = out.x, *py = out.y;
  return true;
}
