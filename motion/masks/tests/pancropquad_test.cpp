/*
 * Puts rectangles through the quad operations and compares corners, centre and angle with
 * hand-computed values. Results of one step often feed the next, so the order of the calls within
 * a test matters. The layout check guards the byte offsets that stored quads depend on.
 */
#include "motion/masks/pancropquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

constexpr double kPi = 3.141592653589793;

PanCropQuad Rect(float l, float t, float r, float b) {
  PanCropQuad q{};
  q.corner[0] = {l, t, 0, 1}, q.corner[1] = {r, t, 0, 1}, q.corner[2] = {r, b, 0, 1}, q.corner[3] = {l, b, 0, 1};
  q.centre = {(l + r) / 2, (t + b) / 2, 0, 1};
  return q;
}

TEST(PanCropQuadTest, LayoutIsTheStoredOne) {
  // Four corners of four floats fill 64 bytes, the centre takes 16 more, and the 8-byte angle ends
  // at 88.
  EXPECT_EQ(offsetof(PanCropQuad, centre), 64u);
  EXPECT_EQ(offsetof(PanCropQuad, angle), 80u);
  EXPECT_EQ(offsetof(PanCropQuad, reserved), 88u);
}

TEST(PanCropQuadTest, RotateAboutCentreAndPivot) {
  PanCropQuad q = Rect(0, 0, 100, 50), r;
  // A zero angle must reproduce the input byte for byte, including the reserved part.
  PanCropQuad_Rotate(&r, &q, 0.0, nullptr);
  EXPECT_EQ(std::memcmp(&r, &q, sizeof(q)), 0);
  PanCropQuad_Rotate(&r, &q, kPi / 2, nullptr);
  // (0, 0) about (50, 25) by a quarter turn: d = (-50, -25) -> (25, -50).
  EXPECT_NEAR(r.corner[0].x, 75, 1e-4);
  EXPECT_NEAR(r.corner[0].y, -25, 1e-4);
  EXPECT_DOUBLE_EQ(r.angle, kPi / 2);
  const float pivot[2] = {0, 0};
  // A full turn returns the corners but stays in the angle as 2 * pi; it is not wrapped to 0.
  PanCropQuad_Rotate(&r, &q, 2 * kPi, pivot);
  EXPECT_NEAR(r.corner[2].x, 100, 1e-3);
  EXPECT_DOUBLE_EQ(r.angle, 2 * kPi);
  EXPECT_EQ(r.centre.x, q.centre.x);  // an outside pivot leaves the centre
  PanCropQuad_Rotate(&q, &q, 0.5, nullptr);  // in place
  EXPECT_DOUBLE_EQ(q.angle, 0.5);
}

TEST(PanCropQuadTest, ScaleOffsetBoundsAndExtents) {
  PanCropQuad q = Rect(10, 20, 30, 60), r;
  const float pivot[2] = {10, 20};
  // Offsets from the pivot are scaled: corner (30, 60) becomes (10 + 20 * 2, 20 + 40 * 0.5) = (50,
  // 40).
  PanCropQuad_Scale(&r, &q, pivot, 2, 0.5f);
  EXPECT_FLOAT_EQ(r.corner[2].x, 50);
  EXPECT_FLOAT_EQ(r.corner[2].y, 40);
  EXPECT_FLOAT_EQ(r.centre.x, 30);
  PanCropQuad_Offset(&r, 1, -1);
  EXPECT_FLOAT_EQ(r.corner[0].x, 11);
  EXPECT_FLOAT_EQ(r.centre.y, 29);
  // Corners running right to left still measure positive.
  PanCropQuad m = Rect(30, 60, 10, 20);
  EXPECT_FLOAT_EQ(PanCropQuad_GetWidth(&m), 20);
  EXPECT_FLOAT_EQ(PanCropQuad_GetHeight(&m), 40);
  PanCropQuad t;
  PanCropQuad_Rotate(&t, &q, kPi / 4, nullptr);
  PanCropQuad b;
  PanCropQuad_GetBounds(&b, &t);
  // A 20 by 40 box turned by 45 degrees spans (20 + 40) / sqrt(2), about 42.4.
  EXPECT_NEAR(PanCropQuad_GetWidth(&t), 60 / std::sqrt(2.0), 1e-3);
  EXPECT_NEAR(b.corner[1].x - b.corner[0].x, PanCropQuad_GetWidth(&t), 1e-3);
  EXPECT_DOUBLE_EQ(b.angle, t.angle);  // not reset
  PanCropQuad distant = Rect(2e6f, 0, 3e6f, 1);
  PanCropQuad_GetBounds(&b, &distant);
  // The left bound is capped at 1e6, even though this quad starts at 2e6.
  EXPECT_FLOAT_EQ(b.corner[0].x, 1e6f);
  float x, y, z;
  PanCropQuad_GetCentre(&x, &y, &z, &q);
  EXPECT_FLOAT_EQ(x, 20);
  EXPECT_FLOAT_EQ(y, 40);
}

}  // namespace
