/*
 * Keeps the geometry of Bezier masks: edits anchors and their handles, walks paths from neighbour
 * to neighbour, copies whole masks and cuts curve segments. Bounding boxes are stored for anchor,
 * path and mask, each level built from the one below, so they have to be refreshed from the
 * anchors upwards. Single edits refresh only some of these levels; Mask::RecalculateBox rebuilds
 * them all. Where an allocation fails, the caller gets null or 0 instead of an exception.
 */
#include "motion/masks/mask.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

// Inverted extremes make the empty box neutral: the first point added becomes both corners, and a
// union with an empty box changes nothing.
MaskBox MaskBox::Empty() { return MaskBox{DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX}; }

void MaskBox::Add(const MaskPoint& p) {
  minX = std::min(minX, p.x), minY = std::min(minY, p.y);
  maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
}

void MaskBox::Union(const MaskBox& b) {
  minX = std::min(minX, b.minX), minY = std::min(minY, b.minY);
  maxX = std::max(maxX, b.maxX), maxY = std::max(maxY, b.maxY);
}

// ---- Anchor ----

namespace {
constexpr double kOnPointSquared = 1e-9;
constexpr double kLineTolerance = 0.001;

double Squared(double x, double y) { return x * x + y * y; }
}  // namespace

void Anchor::Set(const MaskPoint& p, const MaskPoint& inControl, const MaskPoint& outControl, int32_t type) {
  point = p;
  double dx1 = p.x - inControl.x, dy1 = p.y - inControl.y, dx2 = p.x - outControl.x, dy2 = p.y - outControl.y;
  if (type == kTangentNone || (Squared(dx1, dy1) < kOnPointSquared && Squared(dx2, dy2) < kOnPointSquared)) {
    in = out = p;
    tangentType = kTangentNone;
    RecalculateBox();
    return;
  }
  bool mirrored = std::fabs(dx1 + dx2) <= kLineTolerance && std::fabs(dy1 + dy2) <= kLineTolerance;
  // Split is taken as given, and symmetric is kept when the handles mirror each other. Otherwise
  // the geometry decides: locked when both handles share a line through the point, else split.
  // Offsets of (2, 1) and (-4, -2) give -2 * (2 / 1) - (-4) = 0, so they are locked.
  if ((type == kTangentSymmetric && !mirrored) || type == kTangentLocked) {
    // The slope test divides by dy1, so level handles are sorted out first: two level ones share a
    // line, one alone does not.
    if (std::fabs(dy1) < kLineTolerance) type = std::fabs(dy2) < kLineTolerance ? kTangentLocked : kTangentSplit;
    else if (std::fabs(dy2) < kLineTolerance) type = kTangentSplit;
    else type = std::fabs(dy2 * (dx1 / dy1) - dx2) < kLineTolerance ? kTangentLocked : kTangentSplit;
  }
  in = inControl, out = outControl, tangentType = type;
  RecalculateBox();
}

// Only relabels the handles: they are neither moved nor tested against the new type, unlike in
// Set. While both lie on the point, whatever type is asked for ends as none.
void Anchor::SetTangentType(int32_t type) {
  if (type == kTangentNone ||
      (Squared(point.x - in.x, point.y - in.y) < kOnPointSquared &&
       Squared(point.x - out.x, point.y - out.y) < kOnPointSquared)) {
    in = out = point;
    tangentType = kTangentNone;
    RecalculateBox();
    return;
  }
  tangentType = type;
}

// Shifts the handles with the point, so the tangent type still fits them. The path's and mask's
// boxes do not follow; they need their own RecalculateBox.
void Anchor::MoveTo(double x, double y) {
  double dx = x - point.x, dy = y - point.y;
  point = {x, y};
  in = {in.x + dx, in.y + dy};
  out = {out.x + dx, out.y + dy};
  RecalculateBox();
}

// Leaves the box at its old size, as Path::Scale and Mask::Scale do; Mask::RecalculateBox brings
// all three levels up to date afterwards.
void Anchor::Scale(double sx, double sy) {
  point = {point.x * sx, point.y * sy};
  in = {in.x * sx, in.y * sy};
  out = {out.x * sx, out.y * sy};
}

void Anchor::HideTangents() {
  in = out = point;
  tangentType = kTangentNone;
  RecalculateBox();
}

void Anchor::RecalculateBox() {
  box = MaskBox::Empty();
  box.Add(point);
  if (tangentType != kTangentNone) box.Add(in), box.Add(out);
}

// ---- Path ----

int Path::Next(int i) const {
  int n = AnchorCount();
  if (i + 1 < n) return i + 1;
  return IsClosed() ? 0 : -1;
}

int Path::Previous(int i) const {
  if (i > 0) return i - 1;
  return IsClosed() ? AnchorCount() - 1 : -1;
}

Anchor* Path::AddAnchor(int64_t anchorId, const MaskPoint& p, const MaskPoint& inControl,
                        const MaskPoint& outControl, int32_t type, bool prepend) {
  Anchor a;
  a.id = anchorId;
  a.Set(p, inControl, outControl, type);
  try {
    auto it = anchors_.insert(prepend ? anchors_.begin() : anchors_.end(), a);
    RecalculateBox();
    return &*it;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

Anchor* Path::AddAnchorAtPoint(int64_t anchorId, const MaskPoint& p, bool prepend) {
  return AddAnchor(anchorId, p, p, p, kTangentNone, prepend);
}

Anchor* Path::AddAnchorAfter(int64_t anchorId, const MaskPoint& p, const MaskPoint& inControl,
                             const MaskPoint& outControl, int32_t type, int64_t after) {
  int at = FindAnchorIndex(after);
  if (at < 0) return nullptr;
  Anchor a;
  a.id = anchorId;
  a.Set(p, inControl, outControl, type);
  try {
    auto it = anchors_.insert(anchors_.begin() + at + 1, a);
    RecalculateBox();
    return &*it;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int Path::FindAnchorIndex(int64_t anchorId) const {
  // Negative ids mean no anchor, so one still carrying the default id of -1 is never found.
  if (anchorId < 0) return -1;
  for (size_t i = 0; i < anchors_.size(); ++i)
    if (anchors_[i].id == anchorId) return static_cast<int>(i);
  return -1;
}

Anchor* Path::FindAnchor(int64_t anchorId) {
  int i = FindAnchorIndex(anchorId);
  return i < 0 ? nullptr : &anchors_[static_cast<size_t>(i)];
}

const Anchor* Path::FindAnchor(int64_t anchorId) const {
  int i = FindAnchorIndex(anchorId);
  return i < 0 ? nullptr : &anchors_[static_cast<size_t>(i)];
}

void Path::RemoveAnchor(int index) {
  if (index < 0 || index >= AnchorCount()) return;
  anchors_.erase(anchors_.begin() + index);
  // IsClosed already asks for two anchors; clearing the flag as well keeps the path open when a
  // second anchor is added later.
  if (anchors_.size() < 2) closed_ = false;
}

void Path::RemoveAllAnchors() {
  anchors_.clear();
  closed_ = false;
  box = MaskBox::Empty();
}

int Path::Close() {
  if (anchors_.size() < 2 || closed_) return 0;
  closed_ = true;
  return 1;
}

void Path::SetMode(int32_t m) {
  if (m >= kPathDisabled && m <= kPathNegative) mode = m;
}

void Path::SetFeatherType(int32_t t) {
  if (t >= kFeatherNone && t <= kFeatherBoth) featherType = t;
}

void Path::SetOpacity(double o) { opacity = o < 0 ? 0 : (o > 1 ? 1 : o); }

void Path::ResetAttributes() {
  opacity = 1.0, mode = kPathPositive, antiAlias = 1, feather = 0.0, featherType = kFeatherNone;
}

void Path::CopyAttributes(const Path& s) {
  mode = s.mode, antiAlias = s.antiAlias, opacity = s.opacity, featherType = s.featherType, feather = s.feather;
}

void Path::Scale(double sx, double sy) {
  for (Anchor& a : anchors_) a.Scale(sx, sy);
}

MaskPoint Path::AutoTangent(int i) const {
  int prev = Previous(i), next = Next(i);
  const MaskPoint& p = anchors_[static_cast<size_t>(i)].point;
  // One sixth of the vector between the neighbours: (0, 0) and (60, 30) give (10, 5). On a closed
  // path of two anchors both neighbours are the same one and that vector would be zero, so the
  // next case takes over.
  if (prev >= 0 && next >= 0 && prev != next) {
    const MaskPoint &a = anchors_[static_cast<size_t>(prev)].point, &b = anchors_[static_cast<size_t>(next)].point;
    return {(b.x - a.x) / 6, (b.y - a.y) / 6};
  }
  // With q 60 to the right of p the result is (0, -10), and seen from q it is (0, 10). In a closed
  // pair the two segments therefore bulge to opposite sides instead of lying on one line.
  int n = next >= 0 ? next : prev;
  if (n >= 0 && n != i) {
    const MaskPoint& q = anchors_[static_cast<size_t>(n)].point;
    return {(q.y - p.y) / 6, -(q.x - p.x) / 6};
  }
  return {4, 0};
}

// Both handles are set off from the point by the same vector, so symmetric holds without Set's
// check. The index must be valid.
void Path::InitTangents(int i) {
  MaskPoint v = AutoTangent(i);
  Anchor& a = anchors_[static_cast<size_t>(i)];
  a.in = {a.point.x - v.x, a.point.y - v.y};
  a.out = {a.point.x + v.x, a.point.y + v.y};
  a.tangentType = kTangentSymmetric;
  a.RecalculateBox();
  RecalculateBox();
}

void Path::RecalculateBox() {
  box = MaskBox::Empty();
  for (const Anchor& a : anchors_) box.Union(a.box);
}

int Path::SelectedAnchorCount() const {
  int n = 0;
  for (const Anchor& a : anchors_) n += a.selected ? 1 : 0;
  return n;
}

// ---- Mask ----

Path* Mask::AddPath(int64_t pathId) {
  try {
    paths_.emplace_back();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  Path& p = paths_.back();
  p.id = pathId;
  p.ResetAttributes();
  return &p;
}

Path* Mask::FindPath(int64_t pathId) {
  if (pathId < 0) return nullptr;
  for (Path& p : paths_)
    if (p.id == pathId) return &p;
  return nullptr;
}

const Path* Mask::FindPath(int64_t pathId) const { return const_cast<Mask*>(this)->FindPath(pathId); }

void Mask::RemovePath(int index) {
  if (index >= 0 && index < PathCount()) paths_.erase(paths_.begin() + index);
}

int Mask::TotalAnchorCount() const {
  int n = 0;
  for (const Path& p : paths_) n += p.AnchorCount();
  return n;
}

int Mask::LargestAnchorCount() const {
  int n = 0;
  for (const Path& p : paths_) n = std::max(n, p.AnchorCount());
  return n;
}

bool Mask::HasDrawablePath() const {
  for (const Path& p : paths_)
    if (p.IsDrawable()) return true;
  return false;
}

int Mask::CopyFrom(const Mask& source) {
  if (&source == this) return 1;
  try {
    std::vector<Path> copy = source.paths_;
    paths_.swap(copy);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  box = source.box;
  return 1;
}

Mask* Mask::Clone() const {
  Mask* m = new (std::nothrow) Mask;
  if (!m) return nullptr;
  if (!m->CopyFrom(*this)) {
    delete m;
    return nullptr;
  }
  return m;
}

void Mask::Scale(double sx, double sy) {
  for (Path& p : paths_) p.Scale(sx, sy);
}

void Mask::RecalculateBox() {
  box = MaskBox::Empty();
  // Anchors first, then the path, then the union: another order would gather stale boxes.
  for (Path& p : paths_) {
    for (Anchor& a : p.anchors_) a.RecalculateBox();
    p.RecalculateBox();
    box.Union(p.box);
  }
}

// The order and sizes of these blocks shape the digest, so altering them alters it for an
// unchanged mask. Ids and selection are left out, so selecting an anchor has no effect on it,
// while a closed path counts even when disabled.
void Mask::AppendToDigest(MaskDigestProc update, void* context) const {
  for (const Path& p : paths_) {
    if (!p.IsDrawable()) continue;
    update(context, &p.mode, 4);
    update(context, &p.antiAlias, 4);
    update(context, &p.opacity, 8);
    update(context, &p.featherType, 4);
    update(context, &p.feather, 8);
    for (const Anchor& a : p.anchors_) {
      const double v[6] = {a.point.x, a.point.y, a.in.x, a.in.y, a.out.x, a.out.y};
      update(context, v, sizeof(v));
    }
  }
}

MaskBox Mask::SelectionBounds(bool includeControls, int* count) const {
  MaskBox b = MaskBox::Empty();
  int n = 0;
  for (const Path& p : paths_) {
    if (!p.selected) continue;
    for (const Anchor& a : p.anchors_) {
      if (!a.selected) continue;
      ++n;
      if (includeControls) b.Union(a.box);
      else b.Add(a.point);
    }
  }
  if (count) *count = n;
  return b;
}

// ---- Bezier ----

namespace {
MaskPoint Lerp(const MaskPoint& a, const MaskPoint& b, double t) { return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}; }
}  // namespace

// The points are all computed before any is written, so an output may overlap s, but l and r must
// be separate arrays. At t = 0.5, x values 0, 0, 8, 8 split into 0, 0, 2, 4 and 4, 6, 8, 8.
void Bezier_Split(const MaskPoint s[4], double t, MaskPoint l[4], MaskPoint r[4]) {
  MaskPoint q0 = Lerp(s[0], s[1], t), q1 = Lerp(s[1], s[2], t), q2 = Lerp(s[2], s[3], t);
  MaskPoint r0 = Lerp(q0, q1, t), r1 = Lerp(q1, q2, t), m = Lerp(r0, r1, t);
  MaskPoint p0 = s[0], p3 = s[3];
  l[0] = p0, l[1] = q0, l[2] = r0, l[3] = m;
  r[0] = m, r[1] = r1, r[2] = q2, r[3] = p3;
}

void Bezier_SplitTwice(const MaskPoint s[4], double a, double b, MaskPoint first[4], MaskPoint middle[4],
                       MaskPoint last[4]) {
  MaskPoint rest[4];
  Bezier_Split(s, a, first, rest);
  // b is a position on the whole segment and has to be rescaled to the remainder: a = 0.25 and b =
  // 0.75 give 0.5 / 0.75 = 2/3. At a = 1 nothing remains, and the test avoids dividing by zero.
  Bezier_Split(rest, a < 1 ? (b - a) / (1 - a) : 0, middle, last);
}

void Bezier_InsertPoint(const MaskPoint s[4], double t, MaskPoint o[5]) {
  MaskPoint l[4], r[4];
  Bezier_Split(s, t, l, r);
  // For the curve to keep its shape, the neighbours' handles must be replaced by o[0] and o[4]
  // when the new anchor is stored.
  o[0] = l[1], o[1] = l[2], o[2] = l[3], o[3] = r[1], o[4] = r[2];
}

MaskPoint Bezier_PointAt(const MaskPoint s[4], double t) {
  double u = 1 - t, a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
  return {a * s[0].x + b * s[1].x + c * s[2].x + d * s[3].x, a * s[0].y + b * s[1].y + c * s[2].y + d * s[3].y};
}

void Path_Segment(const Path& path, int i, MaskPoint seg[4]) {
  const Anchor* a = path.AnchorAt(i);
  int n = path.Next(i);
  // At the open end of a path the anchor pairs with itself, giving a segment that starts and ends
  // on the same point.
  const Anchor* b = path.AnchorAt(n < 0 ? i : n);
  seg[0] = a->point, seg[1] = a->out, seg[2] = b->in, seg[3] = b->point;
}
