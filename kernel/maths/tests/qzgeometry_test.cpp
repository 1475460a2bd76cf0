#include "kernel/maths/qzgeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

QZVECTORDP V(double x, double y, double z, double w = 1) { return QZVECTORDP{x, y, z, w}; }

void ExpectNear(const QZVECTORDP& a, const QZVECTORDP& b, double tol = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
  EXPECT_NEAR(a.w, b.w, tol);
}

TEST(GeometryVectorTest, ArithmeticAndNormals) {
  QZVECTORDP a = V(1, 2, 3), b = V(4, -5, 6), r;
  QzVectorDP_Add(&r, &a, &b);
  ExpectNear(r, V(5, -3, 9, 2));
  QzVectorDP_Subtract(&r, &a, &b);
  ExpectNear(r, V(-3, 7, -3, 0));
  EXPECT_DOUBLE_EQ(QzVectorDP_Dot(&a, &b), 4 - 10 + 18);
  QzVectorDP_Cross(&r, &a, &b);
  EXPECT_NEAR(QzVectorDP_Dot(&r, &a), 0, 1e-12);
  EXPECT_NEAR(QzVectorDP_Dot(&r, &b), 0, 1e-12);
  QZVECTORDP z = V(0, 0, 0, 7);
  EXPECT_EQ(QzVectorDP_Unit(&z), 0.0);
  ExpectNear(z, V(0, 0, 0, 7));
  QZVECTORDP x = V(1, 0, 0), y = V(0, 1, 0), n;
  EXPECT_EQ(QzVectorDP_Normal(&n, &x, &y), 1);
  ExpectNear(n, V(0, 0, 1, 0));
  EXPECT_EQ(QzVectorDP_Normal(&n, &x, &x), 0);
}

// Each step appends after the ones before: a point is scaled, then turned,
// then moved, whatever order a matrix product would suggest.
TEST(GeometryMatrixTest, StepsApplyInTheOrderAppended) {
  QZMATRIXDP m;
  QzMatrixDP_MakeIdentity(&m);
  QzMatrixDP_Scale(&m, 2, 2, 2);
  QZVECTORDP axis = V(0, 0, 1, 0);
  QzMatrixDP_Rotate(&m, &axis, kPi / 2);
  QzMatrixDP_Translate(&m, 10, 0, 0);
  QZVECTORDP p = V(1, 0, 0), r;
  QzMatrixDP_Transform(&r, &p, &m);
  ExpectNear(r, V(10, 2, 0, 1));
  QZMATRIXDP inv;
  ASSERT_EQ(QzMatrixDP_Invert(&inv, &m), 1);
  QzMatrixDP_TransformInPlace(&r, &inv);
  ExpectNear(r, p);
  QZMATRIXDP singular;
  QzMatrixDP_MakeIdentity(&singular);
  QzMatrixDP_Scale(&singular, 1, 0, 1);
  EXPECT_EQ(QzMatrixDP_Invert(&inv, &singular), 0);
}

TEST(GeometryQuaternionTest, AxisAngleEulerAndSlerp) {
  struct Case { double angle, ax, ay, az; } cases[] = {{0.5, 0, 0, 1}, {2.0, 1, 1, 0}, {kPi * 0.9, 0, 1, 0}};
  for (const Case& c : cases) {
    tQZQUATERNION q;
    q.Set(c.angle, c.ax, c.ay, c.az);
    double angle, x, y, z;
    q.Get(&angle, &x, &y, &z);
    double len = std::sqrt(c.ax * c.ax + c.ay * c.ay + c.az * c.az);
    EXPECT_NEAR(angle, c.angle, 1e-12);
    EXPECT_NEAR(x, c.ax / len, 1e-12);
    EXPECT_NEAR(z, c.az / len, 1e-12);
  }
  tQZQUATERNION e;
  e.SetEulerAngles(0.3, -0.4, 1.1);
  double ex, ey, ez;
  e.GetEulerAngles(&ex, &ey, &ez);
  EXPECT_NEAR(ex, 0.3, 1e-12);
  EXPECT_NEAR(ey, -0.4, 1e-12);
  EXPECT_NEAR(ez, 1.1, 1e-12);
  // Euler rotation matches the matrix of x, then y, then z.
  QZMATRIXDP a, b;
  QzMatrixDP_MakeIdentity(&a);
  QzMatrixDP_Rotate(&a, &e);
  QzMatrixDP_MakeIdentity(&b);
  QZVECTORDP X = V(1, 0, 0, 0), Y = V(0, 1, 0, 0), Z = V(0, 0, 1, 0);
  QzMatrixDP_Rotate(&b, &X, 0.3);
  QzMatrixDP_Rotate(&b, &Y, -0.4);
  QzMatrixDP_Rotate(&b, &Z, 1.1);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-12);
  tQZQUATERNION q0, q1;
  q0.SetToIdentity();
  q1.Set(1.2, 0, 0, 1);
  tQZQUATERNION h = q0.Slerp(q1, 0.25);
  double angle, x, y, z;
  h.Get(&angle, &x, &y, &z);
  EXPECT_NEAR(angle, 0.3, 1e-12);
  EXPECT_NEAR(z, 1.0, 1e-12);
}

TEST(Geometry3DTest, DeviceMatrixAndClipping) {
  QZMATRIXDP d;
  Qz3D_CreateDeviceMatrix(&d, 640, 480);
  QZVECTORDP corner = V(-1, 1, 0), r;
  QzMatrixDP_Transform(&r, &corner, &d);
  ExpectNear(r, V(0, 0, 0, 1));
  QZVECTORDP inside = V(0.5, 0.5, 0), outside = V(2, 0, 0);
  EXPECT_EQ(Qz3D_ClipPointInHomogeneousSpace(&inside, 0), 1);
  EXPECT_EQ(Qz3D_ClipPointInHomogeneousSpace(&outside, 0), 0);
  QZVECTORDP a = V(-3, 0, 0), b = V(0, 0, 0);
  ASSERT_EQ(Qz3D_ClipLineInHomogeneousSpace(&a, &b, 0), 1);
  EXPECT_NEAR(a.x, -1, 1e-12);
  QZVECTORDP c = V(2, 0, 0), e = V(3, 0, 0);
  EXPECT_EQ(Qz3D_ClipLineInHomogeneousSpace(&c, &e, 0), 0);
  // A perspective view shrinks what lies farther away.
  QZMATRIXDP p;
  Qz3D_CreateClipspaceMatrix(&p, 100, 100, 1.0, kPi / 2);
  QZVECTORDP nearP = V(0.5, 0, 0), farP = V(0.5, 0, -1), rn, rf;
  QzMatrixDP_Transform(&rn, &nearP, &p);
  QzMatrixDP_Transform(&rf, &farP, &p);
  EXPECT_GT(rn.x / rn.w, rf.x / rf.w);
}

}  // namespace
