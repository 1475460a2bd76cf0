/*
 * Builds and applies the 4x4 matrices that take a scene point from layer space to pixels, and
 * clips polygons after projection, before the perspective divide. Products, transforms and
 * inversion work in local copies, so a result may overwrite its input. No state is kept between
 * calls.
 */
#include "video/scene3d/scenematrix.h"

#include <cmath>
#include <cstring>
#include <vector>

void SceneMatrix_Identity(QZMATRIXDP* m) {
  std::memset(m, 0, sizeof(*m));
  for (int i = 0; i < 4; ++i) m->m[i][i] = 1.0;
}

void SceneMatrix_Concatenate(QZMATRIXDP* out, const QZMATRIXDP* a, const QZMATRIXDP* b) {
  QZMATRIXDP r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += a->m[i][k] * b->m[k][j];
      r.m[i][j] = s;
    }
  *out = r;
}

void SceneMatrix_Transform(double out[4], const QZMATRIXDP* m, const double in[4]) {
  double r[4];
  for (int i = 0; i < 4; ++i)
    r[i] = m->m[i][0] * in[0] + m->m[i][1] * in[1] + m->m[i][2] * in[2] + m->m[i][3] * in[3];
  for (int i = 0; i < 4; ++i) out[i] = r[i];
}

void SceneMatrix_TransformInPlace(double v[4], const QZMATRIXDP* m) { SceneMatrix_Transform(v, m, v); }

// Gauss-Jordan elimination on the 4x8 array [m | identity]: once the left half is reduced to the
// identity, the right half holds the inverse.
bool SceneMatrix_Invert(QZMATRIXDP* out, const QZMATRIXDP* in) {
  double a[4][8];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 8; ++j) a[i][j] = j < 4 ? in->m[i][j] : (j - 4 == i ? 1.0 : 0.0);
  for (int c = 0; c < 4; ++c) {
    // Taking the largest remaining element of the column avoids dividing by a zero or tiny
    // diagonal and limits rounding error.
    int pivot = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    if (std::fabs(a[pivot][c]) < 1e-300) {
      SceneMatrix_Identity(out);
      return false;
    }
    if (pivot != c)
      for (int j = 0; j < 8; ++j) std::swap(a[c][j], a[pivot][j]);
    const double f = 1.0 / a[c][c];
    for (int j = 0; j < 8; ++j) a[c][j] *= f;
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      const double g = a[r][c];
      for (int j = 0; j < 8; ++j) a[r][j] -= g * a[c][j];
    }
  }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out->m[i][j] = a[i][j + 4];
  return true;
}

void SceneMatrix_Translation(QZMATRIXDP* m, double x, double y, double z) {
  SceneMatrix_Identity(m);
  m->m[0][3] = x;
  m->m[1][3] = y;
  m->m[2][3] = z;
}

void SceneMatrix_Scale(QZMATRIXDP* m, double x, double y, double z) {
  SceneMatrix_Identity(m);
  m->m[0][0] = x;
  m->m[1][1] = y;
  m->m[2][2] = z;
}

void SceneMatrix_Rotation(QZMATRIXDP* m, int axis, double radians) {
  SceneMatrix_Identity(m);
  const double c = std::cos(radians), s = std::sin(radians);
  // The two axes that turn, in cyclic order, keep the sign right for each axis: axis 1 gives a =
  // 2, b = 0, so the sine lands at [0][2] and its negative at [2][0].
  const int a = (axis + 1) % 3, b = (axis + 2) % 3;
  m->m[a][a] = c;
  m->m[a][b] = -s;
  m->m[b][a] = s;
  m->m[b][b] = c;
}

void Scene3D_CreateClipspaceMatrix(QZMATRIXDP* m, int32_t width, int32_t height, double pixelAspect,
                                double fieldOfView) {
  std::memset(m, 0, sizeof(*m));
  const double f = 1.0 / std::tan(fieldOfView * 0.5);
  const double aspect = height > 0 ? width * (pixelAspect > 0.0 ? pixelAspect : 1.0) / height : 1.0;
  const double n = kSceneNearPlane, fa = kSceneFarPlane;
  m->m[0][0] = f / aspect;
  m->m[1][1] = f;
  // With w = -z from the last row, z = -n gives clip z = -n and w = n, so -1 after the divide; z =
  // -fa gives +1.
  m->m[2][2] = (fa + n) / (n - fa);
  m->m[2][3] = 2.0 * fa * n / (n - fa);
  m->m[3][2] = -1.0;
}

void Scene3D_CreateDeviceMatrix(QZMATRIXDP* m, int32_t width, int32_t height) {
  SceneMatrix_Identity(m);
  m->m[0][0] = 0.5 * width;
  m->m[0][3] = 0.5 * width;
  // Negative because rows grow downwards: at height 1080, y = 1 gives -540 + 540 = row 0 and y =
  // -1 gives row 1080.
  m->m[1][1] = -0.5 * height;
  m->m[1][3] = 0.5 * height;
  m->m[2][2] = 0.5;
  m->m[2][3] = 0.5;
}

// Cuts the polygon by one plane at a time, each pass reading the previous pass's output from a.
int Scene3D_ClipInHomogeneousSpace(double* vertices, int count, int stride, int capacity, uint32_t planeMask) {
  std::vector<double> a(vertices, vertices + static_cast<size_t>(count) * stride);
  std::vector<double> b;
  for (int plane = 0; plane < 6 && count > 0; ++plane) {
    if (!(planeMask & (1u << plane))) continue;
    const int axis = plane / 2;
    const double sign = (plane & 1) ? -1.0 : 1.0;  // even: x + w >= 0; odd: w - x >= 0
    auto distance = [&](const double* v) { return v[3] + sign * v[axis]; };
    b.clear();
    int out = 0;
    for (int i = 0; i < count; ++i) {
      const double* p = &a[static_cast<size_t>(i) * stride];
      const double* q = &a[static_cast<size_t>((i + 1) % count) * stride];
      const double dp = distance(p), dq = distance(q);
      // A vertex exactly on the plane counts as inside.
      if (dp >= 0) {
        b.insert(b.end(), p, p + stride);
        ++out;
      }
      if ((dp >= 0) != (dq >= 0)) {
        // The signs differ here, so the divisor is not zero; dp = 3 and dq = -1 give t = 0.75.
        const double t = dp / (dp - dq);
        for (int k = 0; k < stride; ++k) b.push_back(p[k] + t * (q[k] - p[k]));
        ++out;
      }
    }
    a.swap(b);
    // Fewer than three vertices enclose no area, and a zero count also ends the plane loop.
    count = out < 3 ? 0 : out;
  }
  if (count > capacity) count = capacity;
  for (size_t i = 0; i < static_cast<size_t>(count) * stride; ++i) vertices[i] = a[i];
  return count;
}
