// The transform box every keyframed placement is edited as: a pivot offset,
// a position, half-extents, rotation angles and an orientation. Frame units:
// the origin is the frame's centre, y grows upward, one unit is half the
// frame height.
#pragma once

#include "kernel/maths/qzgeometry.h"

struct tQZBOXVECTOR {
  double x, y, z, w;  // w is carried along (copied, blended), never set
};

struct tBOUNDINGEDITBOX {
  tQZBOXVECTOR centreOffset;  // the point rotations turn about, relative to position
  tQZBOXVECTOR position;      // the box's centre
  tQZBOXVECTOR size;          // half-extents: width, height, depth (negative mirrors)
  tQZBOXVECTOR rotation;      // radians about x, y and z; several turns allowed
  tQZQUATERNION orientation;

  // Offset 0, position 0, size 1, 1, 1, no rotation, identity orientation.
  void SetToDefault();
  // Whether the box places a picture exactly where the default box does.
  bool IsIdentity(double tolerance = 1e-9) const;
  // Places `relative` inside this box: sizes multiply, offsets and positions
  // turn with this box's z rotation and add, rotations add, orientations chain.
  void Merge(const tBOUNDINGEDITBOX& relative);
  // The inverse of Merge: makes this box relative to `base`.
  void Unmerge(const tBOUNDINGEDITBOX& base);
  // Drops what only 3-D shows: x and y rotation, depth offsets, orientation;
  // the depth becomes `depth`.
  void FlattenTo2D(double depth);
  // Box space (the unit square scaled by size) to frame space: scale, turn
  // about the pivot (x, y, z rotation, then orientation), move to position.
  void GetMatrix(QZMATRIXDP* m) const;
  bool HasRotation() const;
  // Whether the box mirrors the picture (an odd number of negative extents).
  bool HasInversion() const;
};
static_assert(sizeof(tBOUNDINGEDITBOX) == 160, "stored byte for byte");
