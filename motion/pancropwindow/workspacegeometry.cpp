#include "motion/pancropwindow/workspacegeometry.h"

#include <algorithm>
#include <cmath>

#include "model/core/motiondata.h"

namespace {

constexpr double kRoundBias = 1.5e-8;
constexpr double kSmall = 0.001;
constexpr double kZoomStart = 8.0;
constexpr double kLongestMagnified = 30000.0;

double Floor(double v) { return std::floor(v + kRoundBias); }

}  // namespace

int Workspace_Round(double v) { return static_cast<int>(std::floor(v + 0.5 + kRoundBias)); }

void Workspace_ZoomLimits(int width, int height, double* minimum, double* maximum) {
  double lo = 1.0 / kZoomStart, hi = kZoomStart;
  const double longest = std::max(width, height);
  while (longest * hi > kLongestMagnified) lo /= 2, hi /= 2;
  *minimum = lo, *maximum = hi;
}

WorkspaceMap WorkspaceMap::Build(const PanCropData* data, const RECT& client) {
  WorkspaceMap m{};
  m.width = data ? data->sourceWidth : 0;
  m.height = data ? data->sourceHeight : 0;
  double lo, hi;
  Workspace_ZoomLimits(m.width, m.height, &lo, &hi);
  m.zoom = std::clamp(data && data->zoom > 0 ? data->zoom : 1.0, lo, hi);
  m.aspect = data && data->sourcePixelAspect >= kSmall ? data->sourcePixelAspect : 1.0;
  const double cx = Floor((client.left + client.right) / 2.0), cy = Floor((client.top + client.bottom) / 2.0);
  const double offsetX = data ? data->offsetX : 0, offsetY = data ? data->offsetY : 0;
  m.originX = cx + m.aspect * m.zoom * (offsetX - m.width / 2.0);
  m.originY = cy + m.zoom * (offsetY - m.height / 2.0);
  return m;
}

uint32_t Workspace_ReadModifiers() {
  uint32_t keys = 0;
  if (GetKeyState(VK_CONTROL) < 0) keys |= kKeyCtrl;
  if (GetKeyState(VK_MENU) < 0) keys |= kKeyAlt;
  if (GetKeyState(VK_SHIFT) < 0) keys |= kKeyShift;
  return keys;
}

uint32_t Workspace_ApplyKeyOverrides(uint32_t options, const uint32_t* keys) {
  const uint32_t held = keys ? *keys : Workspace_ReadModifiers();
  if (held & kKeyShift) options ^= kOptionSnap;
  if (held & kKeyCtrl) options ^= kOptionLockAspect;
  if (held & kKeyAlt) options ^= kOptionSizeAboutCentre;
  return options;
}

int PanCropData_GetGridCell(const PanCropData* data, double* cellX, double* cellY) {
  *cellX = *cellY = 1;
  if (!data || data->zoom == 0 || data->gridDivisions <= 0 || data->sourceWidth <= 0 || data->sourceHeight <= 0)
    return 0;
  const double aspect = data->sourcePixelAspect >= kSmall ? data->sourcePixelAspect : 1.0;
  *cellX = data->sourceWidth * aspect / data->gridDivisions;
  *cellY = static_cast<double>(data->sourceHeight) / data->gridDivisions;
  return 1;
}

double Workspace_Snap(double v, double cell) {
  if (cell <= 0) return v;
  return cell * std::floor(v / cell + 0.5 + kRoundBias);
}

double Corners_MaxDistanceSquared(const double corners[4][2], const double point[2]) {
  double best = 0;
  for (int i = 0; i < 4; ++i) {
    const double dx = corners[i][0] - point[0], dy = corners[i][1] - point[1];
    best = std::max(best, dx * dx + dy * dy);
  }
  return best;
}

int Workspace_ClampMove(const double c[2], const WorkspaceBounds& b, const double p[2], double* dx, double* dy) {
  const double r = std::hypot(p[0] - c[0], p[1] - c[1]);
  int changed = 0;
  bool xChanged = false;
  if (*dx != 0) {
    const double lo = b.left + r, hi = b.right - r;
    if (p[0] + *dx < lo) *dx = std::min(0.0, lo - p[0]), changed = 1, xChanged = true;
    else if (p[0] + *dx > hi) *dx = std::max(0.0, hi - p[0]), changed = 1, xChanged = true;
  }
  if (*dy != 0) {
    const double lo = b.top + r, hi = b.bottom - r;
    if (p[1] + *dy < lo) *dy = std::min(0.0, lo - p[1]), changed = 1;
    else if (p[1] + *dy > hi) *dy = std::max(0.0, hi - p[1]), changed = 1;
    else if (xChanged) changed = 1;
    if (*dy != 0) {
      if (c[1] + *dy < b.top) *dy = b.top - c[1], changed = 1;
      if (c[1] + *dy > b.bottom) *dy = b.bottom - c[1], changed = 1;
    }
  }
  return changed;
}

void Workspace_ClampCornerDrag(double p[2], const double c[2], const WorkspaceBounds& b) {
  double vx = p[0] - c[0], vy = p[1] - c[1];
  double r = std::hypot(vx, vy);
  // Against top, bottom, left and right in turn: the circle of radius r about
  // C + v is shrunk (v with it) until it touches the bound.
  auto shrink = [&](double reach, double limit) {
    // reach: how far the circle may extend from C on that side.
    if (r < kSmall || limit <= 0) return;
    if (reach > limit) {
      const double f = limit / reach;
      vx *= f, vy *= f, r *= f;
    }
  };
  shrink(r - vy, c[1] - b.top);
  shrink(r + vy, b.bottom - c[1]);
  shrink(r - vx, c[0] - b.left);
  shrink(r + vx, b.right - c[0]);
  p[0] = std::clamp(c[0] + vx, b.left, b.right);
  p[1] = std::clamp(c[1] + vy, b.top, b.bottom);
}

int Bezier_FindRoots(const double w[6], double* roots, double a, double b, int depth, int maxDepth) {
  int changes = 0;
  for (int i = 1; i < 6; ++i)
    if ((w[i - 1] < 0) != (w[i] < 0)) ++changes;
  if (changes == 0) return 0;
  if (changes == 1 && depth >= maxDepth) {
    roots[0] = (a + b) / 2;
    return 1;
  }
  if (depth >= maxDepth) return 0;
  // de Casteljau at one half.
  double tri[6][6];
  for (int i = 0; i < 6; ++i) tri[0][i] = w[i];
  for (int k = 1; k < 6; ++k)
    for (int i = 0; i < 6 - k; ++i) tri[k][i] = (tri[k - 1][i] + tri[k - 1][i + 1]) / 2;
  double left[6], right[6];
  for (int k = 0; k < 6; ++k) left[k] = tri[k][0], right[k] = tri[5 - k][k];
  const double mid = (a + b) / 2;
  const int n = Bezier_FindRoots(left, roots, a, mid, depth + 1, maxDepth);
  return n + Bezier_FindRoots(right, roots + n, mid, b, depth + 1, maxDepth);
}

namespace {

bool HandlesShown(const Path& path, int index, bool in) {
  if (path.AnchorAt(index)->selected) return true;
  const int other = in ? path.Previous(index) : path.Next(index);
  return other >= 0 && path.AnchorAt(other)->selected;
}

bool Near(const WorkspaceMap& map, const MaskPoint& p, double x, double y) {
  const double dx = map.ToWindowX(p.x * map.aspect) - x, dy = map.ToWindowY(p.y) - y;
  return dx * dx + dy * dy <= kHitTolerance * kHitTolerance;
}

}  // namespace

int MaskHit_AnchorOrHandle(MaskHit* result, const Path& path, int index, const WorkspaceMap& map, double x,
                           double y) {
  const Anchor* a = path.AnchorAt(index);
  *result = MaskHit{kMaskHitNone, path.id, a->id, -1.0};
  if (Near(map, a->point, x, y)) return result->kind = kMaskHitAnchor;
  if (a->tangentType == kTangentNone) return result->kind = kMaskHitNone;
  if (HandlesShown(path, index, true) && Near(map, a->in, x, y)) return result->kind = kMaskHitIn;
  if (HandlesShown(path, index, false) && Near(map, a->out, x, y)) return result->kind = kMaskHitOut;
  return result->kind = kMaskHitNone;
}

int MaskHit_Segment(MaskHit* result, const Path& path, int index, const WorkspaceMap& map, double x, double y) {
  *result = MaskHit{kMaskHitNone, path.id, path.AnchorAt(index)->id, -1.0};
  if (path.Next(index) < 0) return 0;
  MaskPoint seg[4];
  Path_Segment(path, index, seg);
  double vx[4], vy[4];
  for (int i = 0; i < 4; ++i) vx[i] = map.ToWindowX(seg[i].x * map.aspect), vy[i] = map.ToWindowY(seg[i].y);
  // (P(t) - Q) . P'(t) in Bernstein form of degree 5: the product of the
  // cubic's control points less Q and the derivative's three points.
  static const double kBinom3[4] = {1, 3, 3, 1}, kBinom2[3] = {1, 2, 1}, kBinom5[6] = {1, 5, 10, 10, 5, 1};
  double w[6] = {};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) {
      const double cx = vx[i] - x, cy = vy[i] - y;
      const double dx = 3 * (vx[j + 1] - vx[j]), dy = 3 * (vy[j + 1] - vy[j]);
      w[i + j] += kBinom3[i] * kBinom2[j] / kBinom5[i + j] * (cx * dx + cy * dy);
    }
  double roots[8];
  const int n = Bezier_FindRoots(w, roots, 0.0, 1.0, 0, 10);
  double best = kHitTolerance * kHitTolerance, bestT = -1;
  for (int k = 0; k < n; ++k) {
    const double t = roots[k];
    if (t <= 0) continue;
    const double u = 1 - t;
    const double px = u * u * u * vx[0] + 3 * u * u * t * vx[1] + 3 * u * t * t * vx[2] + t * t * t * vx[3];
    const double py = u * u * u * vy[0] + 3 * u * u * t * vy[1] + 3 * u * t * t * vy[2] + t * t * t * vy[3];
    const double d = (px - x) * (px - x) + (py - y) * (py - y);
    if (d <= best) best = d, bestT = t;
  }
  if (bestT < 0) return 0;
  result->t = bestT;
  return result->kind = kMaskHitSegment;
}
