#include "kernel/maths/qzxspline.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Points {
  std::vector<tQZXSPLINEPOINT> pts;
  int failAt = -1;
};

int Count(void* user, int) { return static_cast<int>(static_cast<Points*>(user)->pts.size()); }
int Get(void* user, int, int i, tQZXSPLINEPOINT* out) {
  auto* p = static_cast<Points*>(user);
  if (i == p->failAt) return 1;
  *out = p->pts[i];
  return 0;
}
double Linear(void*, int, int, double x) { return x; }
double Hold(void*, int, int, double x) { return x < 1.0 ? 0.0 : 1.0; }

TEST(QzXSpline, PassesThroughItsPointsAndHoldsTheEnds) {
  Points p{{{0, 0, 0, 0, 1}, {10, 1, -1, 0, 1}, {20, 0.5, 0.5, 0, 0}}};
  CQzXSpline spline;
  ASSERT_EQ(S_OK, spline.Init(Count, Get, Linear, &p, 0));
  spline.SetCurvatureCoefficient(0.7);
  spline.EnableUltraSmoothing(TRUE);
  tQZXSPLINEPOINT out{};
  for (const auto& q : p.pts) {
    ASSERT_EQ(S_OK, spline.Evaluate(q.time, &out, nullptr));
    EXPECT_DOUBLE_EQ(q.x, out.x);
    EXPECT_DOUBLE_EQ(q.y, out.y);
  }
  ASSERT_EQ(S_OK, spline.Evaluate(-5, &out, nullptr));
  EXPECT_DOUBLE_EQ(0.0, out.x);
  ASSERT_EQ(S_OK, spline.Evaluate(99, &out, nullptr));
  EXPECT_DOUBLE_EQ(0.5, out.x);
  EXPECT_DOUBLE_EQ(0.0, out.w);
  // Smoothing bends the segment away from the straight line.
  ASSERT_EQ(S_OK, spline.Evaluate(5, &out, nullptr));
  EXPECT_NE(0.5, out.x);
  spline.EnableUltraSmoothing(FALSE);
  ASSERT_EQ(S_OK, spline.Evaluate(5, &out, nullptr));
  EXPECT_DOUBLE_EQ(0.5, out.x);
  EXPECT_DOUBLE_EQ(1.0, out.z);
}

TEST(QzXSpline, ShapeCallbackBendsEachSegment) {
  Points p{{{0, 0, 0, 0, 0}, {10, 1, 1, 0, 0}}};
  CQzXSpline spline;
  ASSERT_EQ(S_OK, spline.Init(Count, Get, Hold, &p, 0));
  tQZXSPLINEPOINT out{};
  ASSERT_EQ(S_OK, spline.Evaluate(9.99, &out, nullptr));
  EXPECT_DOUBLE_EQ(0.0, out.x);
}

TEST(QzXSpline, InitFailsWithoutPointsOrWhenAPointCannotBeRead) {
  CQzXSpline spline;
  Points none;
  EXPECT_EQ(E_FAIL, spline.Init(Count, Get, Linear, &none, 0));
  tQZXSPLINEPOINT out{};
  EXPECT_EQ(E_FAIL, spline.Evaluate(0, &out, nullptr));
  Points broken{{{0, 0, 0, 0, 0}, {1, 1, 1, 0, 0}}, 1};
  EXPECT_EQ(E_FAIL, spline.Init(Count, Get, Linear, &broken, 0));
  EXPECT_EQ(E_POINTER, spline.Init(nullptr, Get, Linear, &broken, 0));
  EXPECT_EQ(E_POINTER, spline.Evaluate(0, nullptr, nullptr));
}

}  // namespace
