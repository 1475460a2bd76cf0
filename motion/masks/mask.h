// Bezier masks: a Mask holds Paths, a Path a chain of Anchors, each anchor a
// point with an in-control and an out-control handle. Paths and anchors live
// in contiguous arrays (the mask's and each path's), so adding one may move
// the others: code that keeps an element across an addition keeps its id
// and finds it again (Mask::FindPath, Path::FindAnchor). Coordinates are
// source-frame pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct MaskPoint {
  double x, y;
};

// min x, min y, max x, max y; empty while min > max.
struct MaskBox {
  double minX, minY, maxX, maxY;
  static MaskBox Empty();
  bool IsEmpty() const { return minX > maxX || minY > maxY; }
  void Add(const MaskPoint& p);
  void Union(const MaskBox& b);
};

enum MaskTangentType : int32_t {
  kTangentNone = -1,       // both handles on the point (a corner)
  kTangentSplit = 0,       // handles move independently
  kTangentLocked = 1,      // on one line through the point, lengths may differ
  kTangentSymmetric = 2,   // mirrored through the point
};

enum MaskPathMode : int32_t { kPathDisabled = 0, kPathPositive = 1, kPathNegative = 2 };
enum MaskFeatherType : int32_t { kFeatherNone = 0, kFeatherIn = 1, kFeatherOut = 2, kFeatherBoth = 3 };

class Path;
class Mask;

class Anchor {
 public:
  int64_t id = -1;
  MaskPoint point{};
  MaskPoint in{};   // shapes the segment arriving at the anchor
  MaskPoint out{};  // shapes the segment leaving it
  int32_t tangentType = kTangentNone;
  bool selected = false;
  MaskBox box = MaskBox::Empty();

  // Stores point and handles; the tangent type is checked against the handles
  // (handles on the point make it none; symmetric and locked are re-classified).
  void Set(const MaskPoint& p, const MaskPoint& inControl, const MaskPoint& outControl, int32_t type);
  void SetTangentType(int32_t type);
  void MoveTo(double x, double y);
  void Scale(double sx, double sy);
  void HideTangents();
  void RecalculateBox();
};

class Path {
 public:
  int64_t id = -1;
  int64_t nextAnchorId = 0;
  int32_t mode = kPathPositive;
  int32_t antiAlias = 1;
  double opacity = 1.0;
  int32_t featherType = kFeatherNone;
  double feather = 0.0;  // fraction of the smaller frame side, 0 to 0.5
  bool selected = false;
  MaskBox box = MaskBox::Empty();

  int AnchorCount() const { return static_cast<int>(anchors_.size()); }
  Anchor* AnchorAt(int i) { return &anchors_[static_cast<size_t>(i)]; }
  const Anchor* AnchorAt(int i) const { return &anchors_[static_cast<size_t>(i)]; }
  // Index of the anchor after / before i along the path (-1 past an open end).
  int Next(int i) const;
  int Previous(int i) const;

  // Appends (or prepends) an anchor; appending to a closed path keeps it closed.
  Anchor* AddAnchor(int64_t id, const MaskPoint& p, const MaskPoint& in, const MaskPoint& out, int32_t type,
                    bool prepend = false);
  Anchor* AddAnchorAtPoint(int64_t id, const MaskPoint& p, bool prepend = false);
  // Inserts right after the anchor with id `after`; null when it is not in this path.
  Anchor* AddAnchorAfter(int64_t id, const MaskPoint& p, const MaskPoint& in, const MaskPoint& out, int32_t type,
                         int64_t after);
  Anchor* FindAnchor(int64_t id);
  const Anchor* FindAnchor(int64_t id) const;
  int FindAnchorIndex(int64_t id) const;
  // Removing anchors down to one opens the path again.
  void RemoveAnchor(int index);
  void RemoveAllAnchors();
  // 1 when it closed the path (needs two anchors and an open path).
  int Close();
  bool IsClosed() const { return closed_ && anchors_.size() >= 2; }
  // Closed with at least two anchors: the paths that draw.
  bool IsDrawable() const { return IsClosed(); }

  void SetMode(int32_t m);
  void SetFeatherType(int32_t t);
  void SetOpacity(double o);
  void ResetAttributes();
  void CopyAttributes(const Path& source);
  void Scale(double sx, double sy);

  // The automatic tangent of anchor i: along its neighbours, a quarter turn
  // from its only neighbour, (4, 0) alone.
  MaskPoint AutoTangent(int i) const;
  void InitTangents(int i);

  void RecalculateBox();
  int SelectedAnchorCount() const;

 private:
  friend class Mask;
  std::vector<Anchor> anchors_;
  bool closed_ = false;
};

// The byte feed of a layer digest: called with each block of bytes in order.
typedef void (*MaskDigestProc)(void* context, const void* bytes, size_t count);

class Mask {
 public:
  MaskBox box = MaskBox::Empty();

  int PathCount() const { return static_cast<int>(paths_.size()); }
  Path* PathAt(int i) { return &paths_[static_cast<size_t>(i)]; }
  const Path* PathAt(int i) const { return &paths_[static_cast<size_t>(i)]; }

  // A new path with default attributes after the last; null when it cannot grow.
  Path* AddPath(int64_t id);
  Path* FindPath(int64_t id);
  const Path* FindPath(int64_t id) const;
  void RemovePath(int index);
  void RemoveAllPaths() { paths_.clear(); }
  int TotalAnchorCount() const;
  int LargestAnchorCount() const;
  // Whether some path is closed with two or more anchors.
  bool HasDrawablePath() const;

  // 1 when copied; 0 (destination untouched) when memory runs out.
  int CopyFrom(const Mask& source);
  // A new copy, or null.
  Mask* Clone() const;
  void Scale(double sx, double sy);
  void RecalculateBox();
  // Feeds what the mask renders (mode, anti-alias, opacity, feather type,
  // feather and every anchor's point and handles of each closed path) into a digest.
  void AppendToDigest(MaskDigestProc update, void* context) const;
  // The box of the selected anchors of selected paths (with handles when asked).
  MaskBox SelectionBounds(bool includeControls, int* count) const;

 private:
  std::vector<Path> paths_;
};

// Cubic Bezier segment helpers (de Casteljau). A segment is four points.
void Bezier_Split(const MaskPoint seg[4], double t, MaskPoint left[4], MaskPoint right[4]);
void Bezier_SplitTwice(const MaskPoint seg[4], double a, double b, MaskPoint first[4], MaskPoint middle[4],
                       MaskPoint last[4]);
// The five points of an anchor inserted at t: previous out-control, new
// in-control, new point, new out-control, next in-control.
void Bezier_InsertPoint(const MaskPoint seg[4], double t, MaskPoint out[5]);
MaskPoint Bezier_PointAt(const MaskPoint seg[4], double t);
// The segment leaving anchor i of a path (to its next anchor).
void Path_Segment(const Path& path, int i, MaskPoint seg[4]);
