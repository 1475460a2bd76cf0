#include "kernel/maths/qzvector3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(QzVector3D, UnitNormalIsTheNormalisedCrossProduct) {
  QZVECTOR3F n;
  ASSERT_TRUE(QzVector3DUnitNormal(&n, {2, 0, 0}, {0, 3, 0}));
  EXPECT_FLOAT_EQ(n.x, 0);
  EXPECT_FLOAT_EQ(n.y, 0);
  EXPECT_FLOAT_EQ(n.z, 1);
  ASSERT_TRUE(QzVector3DUnitNormal(&n, {0, 3, 0}, {2, 0, 0}));
  EXPECT_FLOAT_EQ(n.z, -1);
  ASSERT_TRUE(QzVector3DUnitNormal(&n, {1, 1, 0}, {0, 1, 1}));
  EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0, 1e-6);
  EXPECT_NEAR(QzVector3D_Dot(n, {1, 1, 0}), 0.0, 1e-6);
  EXPECT_NEAR(QzVector3D_Dot(n, {0, 1, 1}), 0.0, 1e-6);
}

TEST(QzVector3D, TinyEdgesKeepTheirDirection) {
  QZVECTOR3F n;
  ASSERT_TRUE(QzVector3DUnitNormal(&n, {1e-20f, 0, 0}, {0, 1e-20f, 0}));
  EXPECT_FLOAT_EQ(n.z, 1);
}

TEST(QzVector3D, ParallelOrZeroVectorsHaveNoNormal) {
  QZVECTOR3F n{5, 5, 5};
  EXPECT_FALSE(QzVector3DUnitNormal(&n, {1, 2, 3}, {2, 4, 6}));
  EXPECT_EQ(n.x, 0);
  EXPECT_EQ(n.y, 0);
  EXPECT_EQ(n.z, 0);
  EXPECT_FALSE(QzVector3DUnitNormal(&n, {0, 0, 0}, {1, 0, 0}));
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(QzVector3DUnitNormal(&n, {inf, 0, 0}, {0, 1, 0}));
}

}  // namespace
