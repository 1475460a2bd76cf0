/*
 * Builds the image-to-window map for the workspace and does the geometry for dragging in it:
 * cursor direction, grid snapping, limits on moves and hit tests on mask paths. The functions keep
 * no state between calls; most limiters shorten the caller's move in place, while the single-axis
 * resize ones return the allowed change. Their common test is a circle about one point through
 * another, which has to stay inside the bounds. Workspace_LimitCentreAndPivot picks the limiter
 * from which of its two points move. The mask tests map path points to window coordinates first,
 * and the segment test finds the nearest curve point through the roots of a degree 5 polynomial.
 */
#include "motion/pancropwindow/workspacegeometry.h"

#include <algorithm>
#include <cmath>

#include "model/core/motiondata.h"

namespace {

// Added before taking a floor, so that a value a rounding error below a whole number, such as
// 2.99999999, still gives 3.
constexpr double kRoundBias = 1.5e-8;
constexpr double kSmall = 0.001;
constexpr double kZoomStart = 8.0;
constexpr double kLongestMagnified = 30000.0;

double Floor(double v) { return std::floor(v + kRoundBias); }

constexpr double kHalfTurn = 3.14159265358979323846;
constexpr int kSizingSteps = 4;       // directions a sizing cursor has (half a turn)
constexpr int kMirroredCornerSteps = 2;

// The unturned direction of each sizing hit: corners 1 to 4, then sides 6 to 9.
constexpr int kCornerStep[4] = {1, 3, 1, 3};
constexpr int kSideStep[4] = {2, 0, 2, 0};

}  // namespace

// Turns a hit code into one of four cursor directions, or -1 for a code that has none, such as 5.
// Code 1 at a quarter turn gives base 1 plus 2 steps, so 3.
int Workspace_SizingCursorStep(int code, double rotation, bool mirrored) {
  int base = 0;
  if (code >= 1 && code <= 4) {
    // Mirroring swaps the two diagonals, 1 with 3. The side directions 0 and 2 map onto
    // themselves, so they need no such shift.
    base = kCornerStep[code - 1] + (mirrored ? kMirroredCornerSteps : 0);
  } else if (code >= 6 && code <= 9) {
    base = kSideStep[code - 6];
  } else {
    return -1;
  }
  // The reduction to within one full turn keeps the later rounding to an integer in range. A
  // rotation that is not finite counts as unturned.
  const double turn = std::isfinite(rotation) ? std::fmod(rotation, 2 * kHalfTurn) : 0.0;
  const int steps = static_cast<int>(std::lround(kSizingSteps * turn / kHalfTurn));
  // fmod keeps the sign, so steps can be negative. The second modulo brings the result into 0 to
  // 3: base 1 with -2 steps gives -1, then 3.
  return ((base + steps) % kSizingSteps + kSizingSteps) % kSizingSteps;
}

// Halves round upwards for negative values too: 2.5 gives 3 and -2.5 gives -2.
int Workspace_Round(double v) { return static_cast<int>(std::floor(v + 0.5 + kRoundBias)); }

// Starts from 1/8 to 8 and halves both ends until the longest side, magnified fully, is at most
// 30000. A side of 4000 would reach 32000, so the limits become 1/16 and 4. A size of zero keeps
// the starting limits.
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
  // A missing or non-positive zoom becomes 1 before the clamp, and even that 1 can be lowered: a
  // side of 40000 has a maximum of 0.5.
  m.zoom = std::clamp(data && data->zoom > 0 ? data->zoom : 1.0, lo, hi);
  m.aspect = data && data->sourcePixelAspect >= kSmall ? data->sourcePixelAspect : 1.0;
  // The client centre is floored so that an odd client size does not put the origin half a pixel
  // off: 0 to 801 gives 400.
  const double cx = Floor((client.left + client.right) / 2.0), cy = Floor((client.top + client.bottom) / 2.0);
  const double offsetX = data ? data->offsetX : 0, offsetY = data ? data->offsetY : 0;
  // Only x carries the pixel aspect. With centre 400, width 1920, zoom 0.5, aspect 1 and no
  // offset, the origin is 400 - 960 * 0.5 = -80.
  m.originX = cx + m.aspect * m.zoom * (offsetX - m.width / 2.0);
  m.originY = cy + m.zoom * (offsetY - m.height / 2.0);
  return m;
}

uint32_t Workspace_ReadModifiers() {
  uint32_t keys = 0;
  // GetKeyState sets the high bit of its result while a key is down, which makes the value
  // negative.
  if (GetKeyState(VK_CONTROL) < 0) keys |= kKeyCtrl;
  if (GetKeyState(VK_MENU) < 0) keys |= kKeyAlt;
  if (GetKeyState(VK_SHIFT) < 0) keys |= kKeyShift;
  return keys;
}

// A held key inverts its option instead of setting it, so Shift turns snapping off when it is on
// and on when it is off. A null keys pointer means the live keyboard state is read; a pointer to 0
// means no key is held.
uint32_t Workspace_ApplyKeyOverrides(uint32_t options, const uint32_t* keys) {
  const uint32_t held = keys ? *keys : Workspace_ReadModifiers();
  if (held & kKeyShift) options ^= kOptionSnap;
  if (held & kKeyCtrl) options ^= kOptionLockAspect;
  if (held & kKeyAlt) options ^= kOptionSizeAboutCentre;
  return options;
}

// Both outputs are set to 1 before the checks, so they hold usable values even when 0 is returned.
int PanCropData_GetGridCell(const PanCropData* data, double* cellX, double* cellY) {
  *cellX = *cellY = 1;
  if (!data || data->zoom == 0 || data->gridDivisions <= 0 || data->sourceWidth <= 0 || data->sourceHeight <= 0)
    return 0;
  // The x cell is in aspect-corrected units, not source pixels: 720 pixels at aspect 0.9 in 10
  // divisions gives 64.8.
  const double aspect = data->sourcePixelAspect >= kSmall ? data->sourcePixelAspect : 1.0;
  *cellX = data->sourceWidth * aspect / data->gridDivisions;
  *cellY = static_cast<double>(data->sourceHeight) / data->gridDivisions;
  return 1;
}

double Workspace_Snap(double v, double cell) {
  if (cell <= 0) return v;
  return cell * std::floor(v / cell + 0.5 + kRoundBias);
}

// The result stays squared, so compare it with a squared distance.
double Corners_MaxDistanceSquared(const double corners[4][2], const double point[2]) {
  double best = 0;
  for (int i = 0; i < 4; ++i) {
    const double dx = corners[i][0] - point[0], dy = corners[i][1] - point[1];
    best = std::max(best, dx * dx + dy * dy);
  }
  return best;
}

// Limits a move that c and p make together, so their distance r is constant and p has to stay r
// inside each bound. With left 0, c at 50 and p at 80 on one row, r is 30 and a dx of -60 becomes
// -50. Each axis is limited separately, so the direction of the move can change;
// Workspace_ScaleMoveToBounds keeps it.
int Workspace_ClampMove(const double c[2], const WorkspaceBounds& b, const double p[2], double* dx, double* dy) {
  const double r = std::hypot(p[0] - c[0], p[1] - c[1]);
  int changed = 0;
  bool xChanged = false;
  if (*dx != 0) {
    const double lo = b.left + r, hi = b.right - r;
    // Capping at 0 keeps the correction from turning into a push to the right when p already lies
    // beyond its limit.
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
  // The circle is centred on the dragged point and passes through the fixed point c, so its radius
  // changes with the drag.
  double r = std::hypot(vx, vy);
  // Against top, bottom, left and right in turn: the circle of radius r about
  // C + v is shrunk (v with it) until it touches the bound.
  auto shrink = [&](double reach, double limit) {
    // reach: how far the circle may extend from C on that side.
    if (r < kSmall || limit <= 0) return;
    // Scaling v and r by the same factor scales the reach by it too, so it lands exactly on the
    // limit. For v (30, 40) the radius is 50 and the downward reach 90; a limit of 50 gives a
    // factor of 5/9. Since the factor is below 1, a later shrink cannot undo an earlier one.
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

int Workspace_ClampMoveX(const double c[2], const WorkspaceBounds& b, const double p[2], double* dx) {
  // A zero move makes Workspace_ClampMove skip that axis, so y neither limits dx nor affects the
  // return value.
  double dy = 0;
  return Workspace_ClampMove(c, b, p, dx, &dy);
}

int Workspace_ClampMoveY(const double c[2], const WorkspaceBounds& b, const double p[2], double* dy) {
  double dx = 0;
  return Workspace_ClampMove(c, b, p, &dx, dy);
}

int Workspace_ScaleMoveToBounds(const WorkspaceBounds& b, double move[2], const double p[2], const double c[2]) {
  const double r = std::hypot(p[0] - c[0], p[1] - c[1]);
  const double lo[2] = {b.left + r, b.top + r}, hi[2] = {b.right - r, b.bottom - r};
  // One factor serves both axes, the smaller one, so the move keeps its direction. If p is at 80,
  // the low limit at 30 and the move is (-100, 20), the factor is 0.5 and the move becomes (-50,
  // 10).
  double m = 1;
  for (int axis = 0; axis < 2; ++axis) {
    if (std::fabs(move[axis]) <= kSmall) continue;
    const double to = p[axis] + move[axis];
    double f = 1;
    if (to < lo[axis]) f = (lo[axis] - p[axis]) / move[axis];
    else if (to > hi[axis]) f = (hi[axis] - p[axis]) / move[axis];
    // A point already past the limit it is moving towards gives a negative factor, which becomes 0
    // and cancels the move on both axes.
    m = std::min(m, std::clamp(f, 0.0, 1.0));
  }
  if (m == 1) return 0;
  move[0] *= m, move[1] *= m;
  return 1;
}

namespace {

// The circle about Q(t) = Q + t e with radius |D + t E| against one bound,
// where Q's distance to the bound is dist0 + t rate: the larger t in [0, 1]
// at which it touches (roots outside count as 0); -1 without a real root.
double TouchFactor(double dist0, double rate, const double d[2], const double e[2]) {
  // These are the coefficients of (dist0 + t rate)^2 - |D + t E|^2 = 0, the condition that
  // distance and radius are equal.
  const double qa = rate * rate - (e[0] * e[0] + e[1] * e[1]);
  const double qb = 2 * (dist0 * rate - (d[0] * e[0] + d[1] * e[1]));
  const double qc = dist0 * dist0 - (d[0] * d[0] + d[1] * d[1]);
  auto inside = [](double t) { return t >= 0 && t <= 1 ? t : 0.0; };
  // The square term vanishes, for example, when the point moves straight at the bound and the
  // other end is fixed. With dist0 50, rate -40, D (-30, 0) and E (-40, 0), qb is -6400 and qc
  // 1600, so t is 0.25: distance and radius are then both 40.
  if (std::fabs(qa) < 1e-12) {
    if (std::fabs(qb) < 1e-12) return -1;
    return inside(-qc / qb);
  }
  const double disc = qb * qb - 4 * qa * qc;
  if (disc < 0) return -1;
  const double root = std::sqrt(disc);
  return std::max(inside((-qb + root) / (2 * qa)), inside((-qb - root) / (2 * qa)));
}

// Q's distance to each bound (left, right, top, bottom; positive inside) and
// how it changes with the move e.
void BoundDistances(const WorkspaceBounds& b, const double q[2], const double e[2], double dist[4], double rate[4]) {
  dist[0] = q[0] - b.left, rate[0] = e[0];
  dist[1] = b.right - q[0], rate[1] = -e[0];
  dist[2] = q[1] - b.top, rate[2] = e[1];
  dist[3] = b.bottom - q[1], rate[3] = -e[1];
}

// The bound the moved circle crosses most (-1: none).
int WorstBound(const double dist[4], const double rate[4], double radius) {
  int worst = -1;
  double most = 0;
  for (int i = 0; i < 4; ++i) {
    // Distance plus rate is the distance after the full move, so radius has to be the radius after
    // the full move as well.
    const double excess = radius - (dist[i] + rate[i]);
    if (excess > most) most = excess, worst = i;
  }
  return worst;
}

// One axis of the resize solver: P moves along `axis` only, C fixed.
double ClampResizeAxis(const double c[2], double change, const WorkspaceBounds& b, const double p[2], int axis) {
  const int other = 1 - axis;
  const double lo[2] = {b.left, b.top}, hi[2] = {b.right, b.bottom};
  // The offset across the axis stays fixed during the move, so the radius depends on off alone.
  const double k = p[other] - c[other];
  double off = p[axis] + change - c[axis];
  double r = std::hypot(off, k);
  auto across = [&](double reach) {
    r = reach;
    // A bound on the other axis caps the radius directly; the offset then follows from Pythagoras
    // and keeps its side of c.
    const double s = r * r - k * k;
    off = s < kSmall ? 0 : std::copysign(std::sqrt(s), off);
  };
  if (p[other] - r < lo[other]) across(p[other] - lo[other]);
  if (p[other] + r > hi[other]) across(hi[other] - p[other]);
  if (c[axis] + off - r < lo[axis]) {
    const double u = c[axis] - lo[axis];
    // Solves c + off - r = lo with r^2 = off^2 + k^2. For u = 50 and k = 30, off is (900 - 2500) /
    // 100 = -16 and r is 34, which together reach exactly 50 below c. The high bound below is the
    // mirror image and works on the off and r already corrected here.
    off = u < kSmall ? 0 : (k * k - u * u) / (2 * u);
    r = std::hypot(off, k);
  }
  if (c[axis] + off + r > hi[axis]) {
    const double w = hi[axis] - c[axis];
    off = w < kSmall ? 0 : (w * w - k * k) / (2 * w);
    r = std::hypot(off, k);
  }
  return std::clamp(c[axis] + off, lo[axis], hi[axis]) - p[axis];
}

void ClampPoint(double q[2], const WorkspaceBounds& b) {
  q[0] = std::clamp(q[0], b.left, b.right);
  q[1] = std::clamp(q[1], b.top, b.bottom);
}

bool Zero(const double v[2]) { return std::hypot(v[0], v[1]) < kSmall; }

}  // namespace

// Limits two points that move by different amounts, pa for a and pb for bp. The circle is about bp
// through a, and both moves are scaled by the same t, so the points stay in step. Only the bound
// crossed most at the full move sets t.
int Workspace_ClampPairMove(double pa[2], double pb[2], const WorkspaceBounds& b, const double a[2],
                            const double bp[2]) {
  const double d[2] = {bp[0] - a[0], bp[1] - a[1]}, e[2] = {pb[0] - pa[0], pb[1] - pa[1]};
  const double r = std::hypot(d[0] + e[0], d[1] + e[1]);
  double dist[4], rate[4];
  BoundDistances(b, bp, pb, dist, rate);
  const int worst = WorstBound(dist, rate, r);
  if (worst < 0) return 0;
  double t = TouchFactor(dist[worst], rate[worst], d, e);
  // Without a usable touching point the whole move is cancelled.
  if (t < 0) t = 0;
  pa[0] *= t, pa[1] *= t, pb[0] *= t, pb[1] *= t;
  return 1;
}

double Workspace_ClampResizeX(const double c[2], double dx, const WorkspaceBounds& b, const double p[2]) {
  return ClampResizeAxis(c, dx, b, p, 0);
}

double Workspace_ClampResizeY(const double c[2], double dy, const WorkspaceBounds& b, const double p[2]) {
  return ClampResizeAxis(c, dy, b, p, 1);
}

int Workspace_ClampResize(const WorkspaceBounds& b, double d[2], const double c[2], const double p[2]) {
  // A move along one axis goes to the single-axis solver, which considers all four bounds; the
  // general case below solves for the worst one only.
  if (std::fabs(d[0]) < kSmall || std::fabs(d[1]) < kSmall) {
    const int axis = std::fabs(d[0]) < kSmall ? 1 : 0;
    const double want = d[axis];
    d[1 - axis] = 0;
    d[axis] = ClampResizeAxis(c, want, b, p, axis);
    return d[axis] != want ? 1 : 0;
  }
  const double m[2] = {p[0] + d[0], p[1] + d[1]};
  const double r = std::hypot(m[0] - c[0], m[1] - c[1]);
  const double off[2] = {p[0] - c[0], p[1] - c[1]};
  double dist[4], rate[4];
  BoundDistances(b, p, d, dist, rate);
  const int worst = WorstBound(dist, rate, r);
  if (worst < 0) return 0;
  double t = TouchFactor(dist[worst], rate[worst], off, d);
  if (t < 0) t = 0;
  double q[2] = {p[0] + t * d[0], p[1] + t * d[1]};
  ClampPoint(q, b);
  d[0] = q[0] - p[0], d[1] = q[1] - p[1];
  return 1;
}

int Workspace_ClampAlongDirection(const double c[2], double d[2], const double p[2], const WorkspaceBounds& b) {
  // The largest radius a circle about c can have inside the bounds. If c is on or beyond a bound
  // there is no room, and the move is dropped.
  const double a = std::min({c[0] - b.left, b.right - c[0], c[1] - b.top, b.bottom - c[1]});
  if (a < kSmall) {
    d[0] = d[1] = 0;
    return 1;
  }
  const double v[2] = {p[0] - c[0], p[1] - c[1]};
  const double len = std::hypot(v[0], v[1]);
  // The change in radius is taken as the part of d that points away from c. When p lies on c there
  // is no such direction, so the full length of d counts.
  const double along = len < kSmall ? std::hypot(d[0], d[1]) : (d[0] * v[0] + d[1] * v[1]) / len;
  if (len + along <= a) return 0;
  // Scales d so that the radius ends at a: with a = 50, len = 30 and along = 40, g is 0.5.
  const double g = std::fabs(along) < kSmall ? 0 : (a - len) / along;
  double q[2] = {p[0] + g * d[0], p[1] + g * d[1]};
  ClampPoint(q, b);
  d[0] = q[0] - p[0], d[1] = q[1] - p[1];
  return 1;
}

// Keeps the circle about pivot through centre inside the bounds, changing the moves mc and mp in
// place. The cases are tested in order: only the pivot moves, both move alike, only the centre
// moves, both move differently.
bool Workspace_LimitCentreAndPivot(const WorkspaceBounds& b, const double centre[2], const double pivot[2], double mc[2],
                                   double mp[2]) {
  if (Zero(mc)) {
    // The return value is false here even if mp was shortened, so the caller has to read mp
    // itself.
    if (!Zero(mp)) Workspace_ClampResize(b, mp, centre, pivot);
    return false;
  }
  if (std::fabs(mc[0] - mp[0]) <= kSmall && std::fabs(mc[1] - mp[1]) <= kSmall) {
    const int limited = Workspace_ScaleMoveToBounds(b, mc, pivot, centre);
    mp[0] = mc[0], mp[1] = mc[1];
    return limited != 0;
  }
  if (Zero(mp)) return Workspace_ClampAlongDirection(pivot, mc, centre, b) != 0;
  const double before = std::hypot(pivot[0] - centre[0], pivot[1] - centre[1]);
  const double after = std::hypot(pivot[0] + mp[0] - centre[0] - mc[0], pivot[1] + mp[1] - centre[1] - mc[1]);
  // If the radius does not grow, both moves are scaled together. If it grows, each is limited on
  // its own, with the other point taken at its starting position.
  if (after <= before) return Workspace_ClampPairMove(mc, mp, b, centre, pivot) != 0;
  const int along = Workspace_ClampAlongDirection(pivot, mc, centre, b);
  const int resize = Workspace_ClampResize(b, mp, centre, pivot);
  return along != 0 || resize != 0;
}

// Finds roots in a to b of a degree 5 polynomial given by its Bernstein coefficients. The number
// of sign changes in w is an upper limit on the roots inside, so an interval without any is
// dropped and the others are halved. At the last level, one change yields the midpoint and several
// yield nothing.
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
  // The first entries of the rows are the coefficients of the left half, the last entries those of
  // the right half. Both share the value at the middle.
  for (int k = 0; k < 6; ++k) left[k] = tri[k][0], right[k] = tri[5 - k][k];
  const double mid = (a + b) / 2;
  const int n = Bezier_FindRoots(left, roots, a, mid, depth + 1, maxDepth);
  // The right half appends after the n roots of the left, so the roots come out in ascending
  // order.
  return n + Bezier_FindRoots(right, roots + n, mid, b, depth + 1, maxDepth);
}

namespace {

bool HandlesShown(const Path& path, int index, bool in) {
  if (path.AnchorAt(index)->selected) return true;
  // A handle also shows when the anchor on its side of the path is selected; a negative index
  // means there is no such neighbour.
  const int other = in ? path.Previous(index) : path.Next(index);
  return other >= 0 && path.AnchorAt(other)->selected;
}

bool Near(const WorkspaceMap& map, const MaskPoint& p, double x, double y) {
  // The distance is measured after mapping to the window, so the hit tolerance applies there and
  // not in image units.
  const double dx = map.ToWindowX(p.x * map.aspect) - x, dy = map.ToWindowY(p.y) - y;
  return dx * dx + dy * dy <= kHitTolerance * kHitTolerance;
}

}  // namespace

int MaskHit_AnchorOrHandle(MaskHit* result, const Path& path, int index, const WorkspaceMap& map, double x,
                           double y) {
  const Anchor* a = path.AnchorAt(index);
  *result = MaskHit{kMaskHitNone, path.id, a->id, -1.0};
  // The anchor is tested first, so it wins when a handle lies on top of it. Handles that are not
  // shown cannot be hit.
  if (Near(map, a->point, x, y)) return result->kind = kMaskHitAnchor;
  if (a->tangentType == kTangentNone) return result->kind = kMaskHitNone;
  if (HandlesShown(path, index, true) && Near(map, a->in, x, y)) return result->kind = kMaskHitIn;
  if (HandlesShown(path, index, false) && Near(map, a->out, x, y)) return result->kind = kMaskHitOut;
  return result->kind = kMaskHitNone;
}

int MaskHit_Segment(MaskHit* result, const Path& path, int index, const WorkspaceMap& map, double x, double y) {
  *result = MaskHit{kMaskHitNone, path.id, path.AnchorAt(index)->id, -1.0};
  // Without a next anchor, no segment starts here.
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
      // The binomial weights turn the products of the two control point sets into degree 5
      // Bernstein coefficients. For i = 1 and j = 1 the weight is 3 * 2 / 10 = 0.6.
      w[i + j] += kBinom3[i] * kBinom2[j] / kBinom5[i + j] * (cx * dx + cy * dy);
    }
  // Halving does not add sign changes, and six coefficients have at most five, so eight places are
  // enough.
  double roots[8];
  // Ten halvings leave intervals of 1/1024, so each midpoint is within about 1/2048 of its root.
  const int n = Bezier_FindRoots(w, roots, 0.0, 1.0, 0, 10);
  // Starting from the squared tolerance makes the loop reject points that are too far away as well
  // as find the nearest; bestT stays -1 if none qualifies.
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
