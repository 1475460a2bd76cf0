/*
 * Vector, quaternion and matrix arithmetic for placing boxes and viewing them in 3-D. Points are
 * column vectors with translation in the last column, and each matrix call multiplies its step on
 * the left, so steps act on a point in the order they are called. Axis rotations go through a
 * quaternion, and quaternions are expected to have unit length. The view functions build clip and
 * device matrices and clip points and lines before the division by w.
 */
#include "kernel/maths/qzgeometry.h"

#include <cmath>
#include <utility>

void QzVectorDP_Add(QZVECTORDP* out, const QZVECTORDP* a, const QZVECTORDP* b) {
  *out = QZVECTORDP{a->x + b->x, a->y + b->y, a->z + b->z, a->w + b->w};
}

void QzVectorDP_Subtract(QZVECTORDP* out, const QZVECTORDP* a, const QZVECTORDP* b) {
  *out = QZVECTORDP{a->x - b->x, a->y - b->y, a->z - b->z, a->w - b->w};
}

// Leaves w out, and so do the length and unit functions built on it.
double QzVectorDP_Dot(const QZVECTORDP* a, const QZVECTORDP* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

void QzVectorDP_Cross(QZVECTORDP* out, const QZVECTORDP* a, const QZVECTORDP* b) {
  // Built in a local so that `out` may be one of the inputs.
  QZVECTORDP r{a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x, 0.0};
  *out = r;
}

double QzVectorDP_Magnitude(const QZVECTORDP* v) { return std::sqrt(QzVectorDP_Dot(v, v)); }

double QzVectorDP_Unit(QZVECTORDP* v) {
  double len = QzVectorDP_Magnitude(v);
  // A zero vector is left as it is, and the returned 0 tells the caller that it has no direction.
  if (len == 0.0) return 0.0;
  v->x /= len, v->y /= len, v->z /= len;
  return len;
}

void QzVectorDP_Scale(QZVECTORDP* v, double sx, double sy, double sz) { v->x *= sx, v->y *= sy, v->z *= sz; }

int QzVectorDP_Normal(QZVECTORDP* out, const QZVECTORDP* a, const QZVECTORDP* b) {
  QZVECTORDP n;
  QzVectorDP_Cross(&n, a, b);
  // Unit returns the length before scaling, so this catches parallel or zero inputs, whose cross
  // product has no usable direction.
  if (QzVectorDP_Unit(&n) < 1e-15) {
    *out = QZVECTORDP{0, 0, 0, 0};
    return 0;
  }
  *out = n;
  return 1;
}

// ---- Quaternions ----

void tQZQUATERNION::Set(double angle, double ax, double ay, double az) {
  double len = std::sqrt(ax * ax + ay * ay + az * az);
  if (len == 0.0) {
    SetToIdentity();
    return;
  }
  // Dividing by the axis length here lets callers pass an axis of any nonzero length. A quarter
  // turn about (0, 0, 2) gives w and z of about 0.7071.
  double s = std::sin(angle / 2) / len;
  w = std::cos(angle / 2), x = ax * s, y = ay * s, z = az * s;
}

void tQZQUATERNION::Get(double* angle, double* ax, double* ay, double* az) const {
  // This is never negative, so the angle comes out between 0 and a full turn.
  double s = std::sqrt(x * x + y * y + z * z);
  *angle = 2 * std::atan2(s, w);
  // With almost no rotation the axis is undefined; z stands in so that callers still get a unit
  // axis.
  if (s < 1e-15) {
    *ax = 0, *ay = 0, *az = 1;
    return;
  }
  *ax = x / s, *ay = y / s, *az = z / s;
}

void tQZQUATERNION::Concatenate(const tQZQUATERNION& o) {
  // other * this: this rotation first.
  tQZQUATERNION r{o.w * w - o.x * x - o.y * y - o.z * z, o.w * x + o.x * w + o.y * z - o.z * y,
                  o.w * y - o.x * z + o.y * w + o.z * x, o.w * z + o.x * y - o.y * x + o.z * w};
  *this = r;
}

tQZQUATERNION tQZQUATERNION::Slerp(const tQZQUATERNION& o, double t) const {
  double d = w * o.w + x * o.x + y * o.y + z * o.z;
  tQZQUATERNION b = o;
  // q and -q are the same rotation; flipping one when the dot product is negative takes the
  // shorter way round.
  if (d < 0) d = -d, b = tQZQUATERNION{-o.w, -o.x, -o.y, -o.z};
  double ka = 1 - t, kb = t;
  // For nearly equal rotations sin(th) approaches 0, so the plain linear weights stay and the
  // normalising below corrects the length.
  if (d < 0.9999995) {
    double th = std::acos(d), s = std::sin(th);
    ka = std::sin((1 - t) * th) / s, kb = std::sin(t * th) / s;
  }
  tQZQUATERNION r{ka * w + kb * b.w, ka * x + kb * b.x, ka * y + kb * b.y, ka * z + kb * b.z};
  double n = std::sqrt(r.w * r.w + r.x * r.x + r.y * r.y + r.z * r.z);
  if (n > 0) r.w /= n, r.x /= n, r.y /= n, r.z /= n;
  return r;
}

void tQZQUATERNION::SetEulerAngles(double ax, double ay, double az) {
  tQZQUATERNION qx, qy, qz;
  // Turns about x first, then y, then z, the order GetEulerAngles reads back.
  qx.Set(ax, 1, 0, 0), qy.Set(ay, 0, 1, 0), qz.Set(az, 0, 0, 1);
  *this = qx;
  Concatenate(qy);
  Concatenate(qz);
}

void tQZQUATERNION::GetEulerAngles(double* ax, double* ay, double* az) const {
  // The rotation matrix R = Rz * Ry * Rx, read back.
  double r20 = 2 * (x * z - w * y), r21 = 2 * (y * z + w * x), r22 = 1 - 2 * (x * x + y * y);
  double r10 = 2 * (x * y + w * z), r00 = 1 - 2 * (y * y + z * z);
  double sy = -r20;
  // Rounding can push the sine slightly past 1, where asin would give NaN.
  sy = sy > 1 ? 1 : (sy < -1 ? -1 : sy);
  *ay = std::asin(sy);
  if (std::fabs(sy) < 0.9999999) {
    *ax = std::atan2(r21, r22);
    *az = std::atan2(r10, r00);
  } else {
    // With y at plus or minus 90 degrees, x and z turn about the same line and only their
    // combination can be known. x is set to 0 and z takes the whole turn.
    double r01 = 2 * (x * y - w * z), r11 = 1 - 2 * (x * x + z * z);
    *ax = 0;
    *az = std::atan2(-r01, r11);
  }
}

// ---- Matrices ----

void QzMatrixDP_MakeIdentity(QZMATRIXDP* m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m->m[r][c] = r == c ? 1.0 : 0.0;
}

// Computes n * m, so n acts after what m already does. Scaling by 2 and then translating by 3
// takes x = 1 to 5.
void QzMatrixDP_Concatenate(QZMATRIXDP* m, const QZMATRIXDP* n) {
  QZMATRIXDP r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += n->m[i][k] * m->m[k][j];
      r.m[i][j] = s;
    }
  *m = r;
}

void QzMatrixDP_Scale(QZMATRIXDP* m, double sx, double sy, double sz) {
  QZMATRIXDP s;
  QzMatrixDP_MakeIdentity(&s);
  s.m[0][0] = sx, s.m[1][1] = sy, s.m[2][2] = sz;
  QzMatrixDP_Concatenate(m, &s);
}

void QzMatrixDP_Translate(QZMATRIXDP* m, double dx, double dy, double dz) {
  QZMATRIXDP t;
  QzMatrixDP_MakeIdentity(&t);
  t.m[0][3] = dx, t.m[1][3] = dy, t.m[2][3] = dz;
  QzMatrixDP_Concatenate(m, &t);
}

void QzMatrixDP_Rotate(QZMATRIXDP* m, const QZVECTORDP* axis, double radians) {
  tQZQUATERNION q;
  q.Set(radians, axis->x, axis->y, axis->z);
  QzMatrixDP_Rotate(m, &q);
}

void QzMatrixDP_Rotate(QZMATRIXDP* m, const tQZQUATERNION* q) {
  // These entries form a pure rotation only for a unit quaternion; another length would add
  // distortion.
  double w = q->w, x = q->x, y = q->y, z = q->z;
  QZMATRIXDP r;
  QzMatrixDP_MakeIdentity(&r);
  r.m[0][0] = 1 - 2 * (y * y + z * z), r.m[0][1] = 2 * (x * y - w * z), r.m[0][2] = 2 * (x * z + w * y);
  r.m[1][0] = 2 * (x * y + w * z), r.m[1][1] = 1 - 2 * (x * x + z * z), r.m[1][2] = 2 * (y * z - w * x);
  r.m[2][0] = 2 * (x * z - w * y), r.m[2][1] = 2 * (y * z + w * x), r.m[2][2] = 1 - 2 * (x * x + y * y);
  QzMatrixDP_Concatenate(m, &r);
}

// Gauss-Jordan elimination on the input with an identity beside it: once the left half is reduced
// to the identity, the right half is the inverse. `out` is written only on success, so it may be
// the input and keeps its content when 0 is returned.
int QzMatrixDP_Invert(QZMATRIXDP* out, const QZMATRIXDP* in) {
  double a[4][8];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 8; ++c) a[r][c] = c < 4 ? in->m[r][c] : (c - 4 == r ? 1.0 : 0.0);
  for (int c = 0; c < 4; ++c) {
    int p = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
    // Even the largest candidate in this column is practically zero, so the matrix is singular.
    if (std::fabs(a[p][c]) < 1e-300) return 0;
    if (p != c)
      for (int k = 0; k < 8; ++k) std::swap(a[p][k], a[c][k]);
    double d = a[c][c];
    for (int k = 0; k < 8; ++k) a[c][k] /= d;
    // Clears the column above the pivot as well as below it, so no back substitution is needed.
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      double f = a[r][c];
      if (f != 0.0)
        for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
    }
  }
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out->m[r][c] = a[r][c + 4];
  return 1;
}

void QzMatrixDP_Transform(QZVECTORDP* out, const QZVECTORDP* in, const QZMATRIXDP* m) {
  // The copy lets `out` be the same vector as `in`, which TransformInPlace relies on. The result
  // is not divided by w.
  const double v[4] = {in->x, in->y, in->z, in->w};
  double r[4];
  for (int i = 0; i < 4; ++i) r[i] = m->m[i][0] * v[0] + m->m[i][1] * v[1] + m->m[i][2] * v[2] + m->m[i][3] * v[3];
  *out = QZVECTORDP{r[0], r[1], r[2], r[3]};
}

void QzMatrixDP_TransformInPlace(QZVECTORDP* v, const QZMATRIXDP* m) { QzMatrixDP_Transform(v, v, m); }

// ---- 3-D views ----

void Qz3D_CreateDeviceMatrix(QZMATRIXDP* m, double width, double height) {
  QzMatrixDP_MakeIdentity(m);
  // Maps -1..1 to pixels with y turned downward: at 1920 x 1080, (-1, 1) goes to (0, 0) and (1,
  // -1) to (1920, 1080).
  m->m[0][0] = width / 2, m->m[0][3] = width / 2;
  m->m[1][1] = -height / 2, m->m[1][3] = height / 2;
}

void Qz3D_CreateClipspaceMatrix(QZMATRIXDP* m, double width, double height, double distance, double fov) {
  QzMatrixDP_MakeIdentity(m);
  double aspect = height > 0 ? width / height : 1.0;
  // No field of view means a parallel projection: w stays 1 and depth is only scaled down.
  if (fov <= 0) {
    m->m[0][0] = 1.0 / aspect;
    m->m[2][2] = -1.0 / (100.0 * (distance > 0 ? distance : 1.0));
    return;
  }
  // Clip w becomes distance - z. At 90 degrees and distance 2, f is 1 and a point at y = 2, z = 0
  // gets w = 2, so it lands on the top edge.
  double f = 1.0 / std::tan(fov / 2), nearZ = 0.01, farZ = 100.0 * (distance > 0 ? distance : 1.0) + distance;
  // Eye at z = distance looking toward -z: view z' = z - distance.
  m->m[0][0] = f / aspect;
  m->m[1][1] = f;
  m->m[2][2] = (farZ + nearZ) / (nearZ - farZ);
  m->m[2][3] = 2 * farZ * nearZ / (nearZ - farZ) - m->m[2][2] * distance;
  m->m[3][2] = -1.0;
  m->m[3][3] = distance;
}

namespace {
// Signed distances to the six planes of -w <= x, y, z <= w.
void PlaneDistances(const QZVECTORDP* v, double d[6]) {
  // Negative means outside. The z pair comes last so that the clippers can skip it by testing only
  // the first four.
  d[0] = v->w + v->x, d[1] = v->w - v->x, d[2] = v->w + v->y, d[3] = v->w - v->y, d[4] = v->w + v->z,
  d[5] = v->w - v->z;
}
}  // namespace

int Qz3D_ClipPointInHomogeneousSpace(const QZVECTORDP* v, int flag) {
  double d[6];
  PlaneDistances(v, d);
  int planes = flag == 1 ? 4 : 6;
  for (int i = 0; i < planes; ++i)
    if (d[i] < 0) return 0;
  return 1;
}

int Qz3D_ClipLineInHomogeneousSpace(QZVECTORDP* a, QZVECTORDP* b, int flag) {
  double da[6], db[6];
  PlaneDistances(a, da);
  PlaneDistances(b, db);
  double t0 = 0, t1 = 1;
  int planes = flag == 1 ? 4 : 6;
  for (int i = 0; i < planes; ++i) {
    if (da[i] < 0 && db[i] < 0) return 0;
    // The distance changes linearly along the line, so it is zero at da / (da - db): -1 and 3
    // cross at 0.25. Entering crossings raise t0 and leaving ones lower t1.
    if (da[i] < 0) t0 = std::fmax(t0, da[i] / (da[i] - db[i]));
    else if (db[i] < 0) t1 = std::fmin(t1, da[i] / (da[i] - db[i]));
  }
  // The line leaves one plane before it enters another, so it misses the volume although no single
  // plane rejected it.
  if (t0 > t1) return 0;
  // Both ends are interpolated from the original points, as `a` is overwritten before `b` is
  // computed.
  QZVECTORDP p = *a, q = *b;
  auto lerp = [](const QZVECTORDP& u, const QZVECTORDP& v, double t) {
    return QZVECTORDP{u.x + t * (v.x - u.x), u.y + t * (v.y - u.y), u.z + t * (v.z - u.z), u.w + t * (v.w - u.w)};
  };
  *a = lerp(p, q, t0);
  *b = lerp(p, q, t1);
  return 1;
}
