#include "kernel/maths/qzeditbox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

tBOUNDINGEDITBOX RandomBox(std::mt19937& rng) {
  std::uniform_real_distribution<double> d(-2, 2), s(0.2, 2);
  tBOUNDINGEDITBOX b;
  b.SetToDefault();
  b.centreOffset = {d(rng), d(rng), d(rng), 0};
  b.position = {d(rng), d(rng), d(rng), 0};
  b.size = {s(rng), s(rng), s(rng), 0};
  b.rotation = {d(rng), d(rng), d(rng), 0};
  b.orientation.Set(d(rng), d(rng), d(rng), d(rng) + 3);
  return b;
}

TEST(EditBoxTest, UnmergeUndoesMergeForASeedTable) {
  for (unsigned seed : {1u, 7u, 42u, 1234u}) {
    std::mt19937 rng(seed);
    const tBOUNDINGEDITBOX base = RandomBox(rng), relative = RandomBox(rng);
    tBOUNDINGEDITBOX merged = base;
    merged.Merge(relative);
    merged.Unmerge(base);
    const double* a = &merged.centreOffset.x;
    const double* b = &relative.centreOffset.x;
    for (int i = 0; i < 20; ++i) EXPECT_NEAR(a[i], b[i], 1e-9) << "seed " << seed << " double " << i;
  }
}

TEST(EditBoxTest, DefaultIsIdentityAndMatrixPlacesTheCorners) {
  tBOUNDINGEDITBOX box;
  box.SetToDefault();
  EXPECT_TRUE(box.IsIdentity());
  EXPECT_FALSE(box.HasRotation());
  box.position = {0.5, -0.25, 0, 0};
  box.size = {2, 0.5, 1, 0};
  box.rotation.z = 1.5707963267948966;  // a quarter turn about the centre
  EXPECT_FALSE(box.IsIdentity());
  EXPECT_TRUE(box.HasRotation());
  QZMATRIXDP m;
  box.GetMatrix(&m);
  QZVECTORDP corner{1, 1, 0, 1}, out;
  QzMatrixDP_Transform(&out, &corner, &m);
  // (2, 0.5) turned a quarter: (-0.5, 2), then moved.
  EXPECT_NEAR(out.x, 0.5 - 0.5, 1e-12);
  EXPECT_NEAR(out.y, -0.25 + 2, 1e-12);
  // A pivot offset turns about position + offset.
  box.centreOffset = {1, 0, 0, 0};
  box.GetMatrix(&m);
  QZVECTORDP centre{0, 0, 0, 1};
  QzMatrixDP_Transform(&out, &centre, &m);
  EXPECT_NEAR(out.x, 0.5 + 1, 1e-12);
  EXPECT_NEAR(out.y, -0.25 - 1, 1e-12);
  box.size.x = -2;
  EXPECT_TRUE(box.HasInversion());
  box.FlattenTo2D(0.05);
  EXPECT_DOUBLE_EQ(box.size.z, 0.05);
  EXPECT_DOUBLE_EQ(box.rotation.z, 1.5707963267948966);
}

}  // namespace
