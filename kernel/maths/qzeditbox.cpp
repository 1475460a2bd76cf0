/*
 * Combines, separates and flattens edit boxes and turns a box into a matrix. Merge and Unmerge
 * mirror each other step by step, so a change to one needs its counterpart in the other. The
 * angles and the orientation are two separate rotations: they are combined independently, and the
 * matrix applies the angles first.
 */
#include "kernel/maths/qzeditbox.h"

#include <cmath>

namespace {

bool Near(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

void Turn2D(double angle, double* x, double* y) {
  const double c = std::cos(angle), s = std::sin(angle);
  const double nx = c * *x - s * *y, ny = s * *x + c * *y;
  *x = nx, *y = ny;
}

// The inverse rotation, provided the quaternion has unit length.
tQZQUATERNION Conjugate(const tQZQUATERNION& q) { return tQZQUATERNION{q.w, -q.x, -q.y, -q.z}; }

}  // namespace

void tBOUNDINGEDITBOX::SetToDefault() {
  centreOffset = tQZBOXVECTOR{0, 0, 0, 0};
  position = tQZBOXVECTOR{0, 0, 0, 0};
  size = tQZBOXVECTOR{1, 1, 1, 0};
  rotation = tQZBOXVECTOR{0, 0, 0, 0};
  orientation.SetToIdentity();
}

// The pivot offset is not compared: without rotation, GetMatrix subtracts it and adds it back, so
// it moves nothing. A full turn in the angles does not count as identity.
bool tBOUNDINGEDITBOX::IsIdentity(double tolerance) const {
  const double* r = &rotation.x;
  for (int i = 0; i < 3; ++i)
    if (!Near(r[i], 0, tolerance)) return false;
  // q and -q are the same orientation.
  if (!Near(std::fabs(orientation.w), 1, tolerance)) return false;
  return Near(position.x, 0, tolerance) && Near(position.y, 0, tolerance) && Near(position.z, 0, tolerance) &&
         Near(size.x, 1, tolerance) && Near(size.y, 1, tolerance) && Near(size.z, 1, tolerance);
}

void tBOUNDINGEDITBOX::Merge(const tBOUNDINGEDITBOX& relative) {
  double px = relative.position.x, py = relative.position.y;
  double ox = relative.centreOffset.x, oy = relative.centreOffset.y;
  // Must run before this box's own z angle grows below. With that angle at 90 degrees, a relative
  // position of (1, 0) becomes (0, 1).
  Turn2D(rotation.z, &px, &py);
  Turn2D(rotation.z, &ox, &oy);
  position.x += px, position.y += py, position.z += relative.position.z;
  centreOffset.x += ox, centreOffset.y += oy, centreOffset.z += relative.centreOffset.z;
  size.x *= relative.size.x, size.y *= relative.size.y, size.z *= relative.size.z;
  rotation.x += relative.rotation.x, rotation.y += relative.rotation.y, rotation.z += relative.rotation.z;
  tQZQUATERNION q = relative.orientation;
  // Concatenate applies its argument second, so the relative orientation acts first and this box's
  // after it.
  q.Concatenate(orientation);
  orientation = q;
}

void tBOUNDINGEDITBOX::Unmerge(const tBOUNDINGEDITBOX& base) {
  double px = position.x - base.position.x, py = position.y - base.position.y;
  double ox = centreOffset.x - base.centreOffset.x, oy = centreOffset.y - base.centreOffset.y;
  // Takes the difference first and then turns it back, the reverse of Merge's order.
  Turn2D(-base.rotation.z, &px, &py);
  Turn2D(-base.rotation.z, &ox, &oy);
  position.x = px, position.y = py, position.z -= base.position.z;
  centreOffset.x = ox, centreOffset.y = oy, centreOffset.z -= base.centreOffset.z;
  // A zero base extent cannot be divided out, so the size is then kept as it is.
  auto ratio = [](double a, double b) { return b != 0 ? a / b : a; };
  size.x = ratio(size.x, base.size.x), size.y = ratio(size.y, base.size.y), size.z = ratio(size.z, base.size.z);
  rotation.x -= base.rotation.x, rotation.y -= base.rotation.y, rotation.z -= base.rotation.z;
  tQZQUATERNION q = orientation;
  // Applying the base's inverse last cancels the base orientation that Merge put last.
  q.Concatenate(Conjugate(base.orientation));
  orientation = q;
}

void tBOUNDINGEDITBOX::FlattenTo2D(double depth) {
  rotation.x = rotation.y = 0;
  position.z = 0;
  centreOffset.z = 0;
  size.z = depth;
  orientation.SetToIdentity();
}

void tBOUNDINGEDITBOX::GetMatrix(QZMATRIXDP* m) const {
  QzMatrixDP_MakeIdentity(m);
  QzMatrixDP_Scale(m, size.x, size.y, size.z);
  // The pivot is subtracted after scaling, so it is measured in frame units and does not stretch
  // with the size.
  QzMatrixDP_Translate(m, -centreOffset.x, -centreOffset.y, -centreOffset.z);
  const QZVECTORDP axes[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  const double* angles = &rotation.x;
  for (int i = 0; i < 3; ++i)
    if (angles[i] != 0) QzMatrixDP_Rotate(m, &axes[i], angles[i]);
  QzMatrixDP_Rotate(m, &orientation);
  QzMatrixDP_Translate(m, centreOffset.x + position.x, centreOffset.y + position.y, centreOffset.z + position.z);
}

bool tBOUNDINGEDITBOX::HasRotation() const {
  // An exact test: any nonzero angle counts, even a full turn. An orientation w of 1 or -1 is no
  // rotation.
  return rotation.x != 0 || rotation.y != 0 || rotation.z != 0 || std::fabs(orientation.w) != 1;
}

bool tBOUNDINGEDITBOX::HasInversion() const {
  // Two negative extents amount to a half turn, not a mirror image, so only an odd count matters.
  int negative = (size.x < 0) + (size.y < 0) + (size.z < 0);
  return (negative & 1) != 0;
}
