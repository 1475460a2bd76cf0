#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "motion/pancrop/tests/pancropfixture.h"
#include "motion/trackmotion/keyframecurve.h"

namespace {

constexpr double kPi = 3.141592653589793;

double Formula(int type, double x) {
  switch (type) {
    case 1: return x >= 1 ? 1 : 0;
    case 2: return x * x;
    case 3: return 1 - (1 - x) * (1 - x);
    case 4: return 3 * x * x - 2 * x * x * x;
    case 5: return 4 * x * x * x - 6 * x * x + 3 * x;
    default: return x;
  }
}

// Two keyframes, every curve type, a table of times: width, height, rotation
// and centre follow v0 + f(x) (v1 - v0) with f the curve's formula.
TEST_F(PanCropTest, EvaluationFollowsEveryCurveFormula) {
  const int64_t times[] = {0, kSecond / 10, kSecond / 4, kSecond / 2, 3 * kSecond / 4, kSecond - 1};
  for (int type = 0; type <= 6; ++type) {
    QZEVENT* event = VideoEvent(type * 20 * kSecond);
    PanCropData* pc = &event->video.panCrop;
    pc->sourcePixelAspect = 1.0;
    Store(pc, Key(0, 720, 576, 360, 288, 0, type));
    Store(pc, Key(kSecond, 360, 200, 500, 100, 0.8, type));
    for (int64_t t : times) {
      PanCropPositionKeyframe r;
      ASSERT_EQ(S_OK, PanCropData_EvaluateAt(pc, t, nullptr, nullptr, &r));
      const double f = Formula(type, static_cast<double>(t) / kSecond);
      EXPECT_NEAR(r.width, 720 + f * (360 - 720), 1e-9) << "type " << type << " t " << t;
      EXPECT_NEAR(r.height, 576 + f * (200 - 576), 1e-9) << "type " << type << " t " << t;
      EXPECT_NEAR(r.rotation, f * 0.8, 1e-12) << "type " << type << " t " << t;
      // Centre and pivot coincide here, so the centre moves with the pivot.
      EXPECT_NEAR(r.centreX, 360 + f * 140, 1e-6) << "type " << type << " t " << t;
      EXPECT_NEAR(r.centreY, 288 + f * -188, 1e-6) << "type " << type << " t " << t;
      EXPECT_EQ(t, r.header.time);
    }
    // Before the first and after the last keyframe the rows hold.
    PanCropPositionKeyframe r;
    PanCropData_EvaluateAt(pc, 5 * kSecond, nullptr, nullptr, &r);
    EXPECT_DOUBLE_EQ(r.width, 360);
  }
}

TEST_F(PanCropTest, RotationDoesNotWrapAndTheCentreTurnsAboutThePivot) {
  QZEVENT* event = VideoEvent();
  PanCropData* pc = &event->video.panCrop;
  PanCropPositionKeyframe a = Key(0, 200, 100, 400, 300), b = Key(kSecond, 200, 100, 400, 300, 2 * kPi);
  a.pivotX = b.pivotX = 300;  // the centre lies 100 to the right of the pivot
  Store(pc, a);
  Store(pc, b);
  PanCropPositionKeyframe r;
  PanCropData_EvaluateAt(pc, kSecond / 4, nullptr, nullptr, &r);
  EXPECT_NEAR(r.rotation, kPi / 2, 1e-12);  // a quarter of a full turn
  EXPECT_NEAR(r.centreX, 300, 1e-9);
  EXPECT_NEAR(r.centreY, 400, 1e-9);
}

// Smoothness bends the pivot's path through its keyframes; without it the
// path is straight.
TEST_F(PanCropTest, SmoothnessBendsThePivotPath) {
  for (double smooth : {0.0, 1.0}) {
    QZEVENT* event = VideoEvent(smooth * 20 * kSecond);
    PanCropData* pc = &event->video.panCrop;
    Store(pc, Key(0, 100, 100, 100, 100, 0, 0, smooth));
    Store(pc, Key(kSecond, 100, 100, 300, 100, 0, 0, smooth));
    Store(pc, Key(2 * kSecond, 100, 100, 300, 300, 0, 0, smooth));
    PanCropPositionKeyframe r;
    PanCropData_EvaluateAt(pc, kSecond, nullptr, nullptr, &r);
    EXPECT_DOUBLE_EQ(r.pivotX, 300);  // through the keyframe
    PanCropData_EvaluateAt(pc, kSecond / 2, nullptr, nullptr, &r);
    if (smooth == 0) {
      EXPECT_NEAR(r.pivotX, 200, 1e-9);
      EXPECT_NEAR(r.pivotY, 100, 1e-9);
    } else {
      EXPECT_LT(r.pivotY, 100 - 1);  // bent away from the corner
    }
    EXPECT_NEAR(r.centreX - r.pivotX, 0, 1e-9);
    // Continuous across the keyframe.
    PanCropPositionKeyframe l, h;
    PanCropData_EvaluateAt(pc, kSecond - 1, nullptr, nullptr, &l);
    PanCropData_EvaluateAt(pc, kSecond + 1, nullptr, nullptr, &h);
    EXPECT_NEAR(l.pivotX, 300, 0.01);
    EXPECT_NEAR(h.pivotX, 300, 0.01);
  }
}

TEST_F(PanCropTest, RowsWithoutKeyframesOrWithoutListsAnswerAsDocumented) {
  QZEVENT* event = VideoEvent();
  PanCropData* pc = &event->video.panCrop;
  PanCropData_DeleteKeyframe(pc, kRowPosition, 0);
  PanCropPositionKeyframe r;
  EXPECT_EQ(1, PanCropData_EvaluateAt(pc, 77, nullptr, nullptr, &r));
  EXPECT_TRUE(PanCropKeyframe_IsDefault(&r, 720, 576));
  PanCropData none{};
  EXPECT_EQ(QZ_E_PANCROP_NOLIST, PanCropData_EvaluateAt(&none, 77, nullptr, nullptr, &r));
  EXPECT_EQ(-1, r.header.time);
  PanCropMaskKeyframe m;
  int index = 5;
  EXPECT_EQ(QZ_E_PANCROP_NOLIST, PanCropData_GetMaskAt(&none, 1, nullptr, &m, &index, nullptr));
  EXPECT_EQ(-1, index);
}

TEST_F(PanCropTest, QuadConversions) {
  PanCropPositionKeyframe k = Key(0, 719.9995, 576, 360, 288);
  PanCropQuad q;
  PanCropKeyframe_ToQuad(&k, &q);
  PanCropPositionKeyframe back = Key(0, 0, 0, 0, 0);
  PanCropKeyframe_FromQuad(&back, &q, 720, 576);
  EXPECT_EQ(720, back.width);  // snapped to the frame
  EXPECT_EQ(576, back.height);
  // Mirrored and rotated keyframes come back as they were.
  PanCropPositionKeyframe m = Key(0, -200, 100, 300, 200, 0.6);
  PanCropKeyframe_ToQuad(&m, &q);
  PanCropKeyframe_FromQuad(&back, &q, 720, 576);
  EXPECT_NEAR(back.width, -200, 1e-3);
  EXPECT_NEAR(back.height, 100, 1e-3);
  EXPECT_NEAR(back.rotation, 0.6, 1e-12);
  EXPECT_NEAR(back.centreX, 300, 1e-3);
  // With a pixel aspect of 0.9 the corners form a rectangle in square pixels.
  PanCropPositionKeyframe r = Key(0, 200, 100, 360, 288, 0.5);
  PanCropKeyframe_ToQuadWithAspect(&r, &q, 0.9);
  auto sq = [&](int i) { return std::make_pair(q.corner[i].x * 0.9, static_cast<double>(q.corner[i].y)); };
  auto dot = [&](int a, int b, int c) {
    auto [ax, ay] = sq(a);
    auto [bx, by] = sq(b);
    auto [cx, cy] = sq(c);
    return (ax - bx) * (cx - bx) + (ay - by) * (cy - by);
  };
  EXPECT_NEAR(dot(0, 1, 2), 0, 1e-2);
  EXPECT_NEAR(dot(1, 2, 3), 0, 1e-2);
}

Path* Ring(Mask* m, int64_t id, int n, double r, const std::vector<int64_t>& ids) {
  Path* p = m->AddPath(id);
  for (int i = 0; i < n; ++i) {
    double a = 2 * kPi * i / n;
    p->AddAnchorAtPoint(ids[static_cast<size_t>(i)], {300 + r * std::cos(a), 300 + r * std::sin(a)});
  }
  p->Close();
  return p;
}

TEST_F(PanCropTest, MasksMorphBetweenKeyframes) {
  QZEVENT* event = VideoEvent();
  PanCropData* pc = &event->video.panCrop;
  PanCropMaskKeyframe a, b;
  PanCropMaskKeyframe_InitEmpty(&a, 0);
  PanCropMaskKeyframe_InitEmpty(&b, kSecond);
  a.mask = new Mask;
  b.mask = new Mask;
  Ring(a.mask, 1, 4, 100, {0, 1, 2, 3})->SetOpacity(0.2);
  Ring(b.mask, 1, 6, 150, {0, 4, 1, 2, 5, 3})->SetOpacity(1.0);
  ASSERT_EQ(S_OK, PanCropData_StoreKeyframe(pc, kRowMask, 0, &a, nullptr));
  ASSERT_EQ(S_OK, PanCropData_StoreKeyframe(pc, kRowMask, kSecond, &b, nullptr));
  PanCropMaskKeyframe mid;
  ASSERT_EQ(S_OK, PanCropData_GetMaskAt(pc, kSecond / 2, nullptr, &mid, nullptr, nullptr));
  ASSERT_TRUE(mid.mask);
  std::unique_ptr<Mask> owned(mid.mask);
  const Path* p = mid.mask->PathAt(0);
  ASSERT_EQ(6, p->AnchorCount());  // the target's two extra anchors joined with its ids
  EXPECT_NE(nullptr, p->FindAnchor(4));
  EXPECT_NE(nullptr, p->FindAnchor(5));
  EXPECT_NEAR(p->opacity, 0.6, 1e-12);
  // Matched anchors lie half-way.
  const Anchor* zero = p->FindAnchor(0);
  EXPECT_NEAR(zero->point.x, 300 + 125, 1e-9);
  // The mask at the keyframes is theirs; past the last it holds.
  PanCropMaskKeyframe at;
  PanCropData_GetMaskAt(pc, kSecond, nullptr, &at, nullptr, nullptr);
  std::unique_ptr<Mask> owned2(at.mask);
  EXPECT_EQ(6, at.mask->PathAt(0)->AnchorCount());
  // Between a keyframe with a mask and a later one without, there is none.
  PanCropMaskKeyframe none;
  PanCropMaskKeyframe_InitEmpty(&none, 2 * kSecond);
  PanCropData_StoreKeyframe(pc, kRowMask, 2 * kSecond, &none, nullptr);
  PanCropMaskKeyframe gap;
  PanCropData_GetMaskAt(pc, 3 * kSecond / 2, nullptr, &gap, nullptr, nullptr);
  EXPECT_EQ(nullptr, gap.mask);
}

// Paths whose anchors differ, morphed half-way: anchors of a run between two
// matched anchors pair from its ends, a last one of the shorter side with the
// end it lies nearer; on open paths the anchors past the matches pair outward,
// the path's extras converge on the target's outermost paired anchor and the
// target's extras grow out of the path's.
TEST_F(PanCropTest, PathsOfDifferentAnchorsMorphByTheRunAndOpenEndRules) {
  struct Point {
    int64_t id;
    double x, y;
  };
  const struct {
    const char* name;
    bool closed;
    std::vector<Point> from, to;
    std::vector<Point> half;  // the morphed path's anchors in order (x NAN: only between its neighbours)
  } cases[] = {
      {"TheTargetsExtrasGrowFromTheOpenEnds", false, {{0, 0, 0}, {1, 10, 0}},
       {{7, -10, 10}, {0, 0, 10}, {1, 10, 10}, {8, 20, 10}, {9, 30, 10}},
       {{7, -5, 5}, {0, 0, 5}, {1, 10, 5}, {8, 15, 5}, {9, 20, 5}}},
      {"ThePathsExtrasPairOutwardThenConverge", false,
       {{5, -10, 0}, {0, 0, 0}, {1, 10, 0}, {6, 20, 0}, {7, 30, 0}}, {{0, 0, 10}, {1, 10, 10}, {9, 20, 10}},
       {{5, -5, 5}, {0, 0, 5}, {1, 10, 5}, {6, 20, 5}, {7, 25, 5}}},
      {"OneLeftNearTheBackPairsWithTheBack", true,
       {{0, 0, 0}, {10, 80, 0}, {1, 100, 0}, {2, 100, 100}, {3, 0, 100}},
       {{0, 0, 0}, {20, 25, 0}, {21, 75, 0}, {1, 100, 0}, {2, 100, 100}, {3, 0, 100}},
       {{0, 0, 0}, {20, NAN, 0}, {10, 77.5, 0}, {1, 100, 0}, {2, 100, 100}, {3, 0, 100}}},
      {"OneLeftNearTheFrontPairsWithTheFront", true,
       {{0, 0, 0}, {10, 20, 0}, {1, 100, 0}, {2, 100, 100}, {3, 0, 100}},
       {{0, 0, 0}, {20, 25, 0}, {21, 75, 0}, {1, 100, 0}, {2, 100, 100}, {3, 0, 100}},
       {{0, 0, 0}, {10, 22.5, 0}, {21, NAN, 0}, {1, 100, 0}, {2, 100, 100}, {3, 0, 100}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Mask from, to;
    Path* path = from.AddPath(1);
    Path* target = to.AddPath(1);
    for (const Point& a : c.from) path->AddAnchorAtPoint(a.id, {a.x, a.y});
    for (const Point& a : c.to) target->AddAnchorAtPoint(a.id, {a.x, a.y});
    if (c.closed) {
      path->Close();
      target->Close();
    }
    Path_Interpolate(path, target, 0.5);
    ASSERT_EQ(path->AnchorCount(), static_cast<int>(c.half.size()));
    for (size_t i = 0; i < c.half.size(); ++i) {
      SCOPED_TRACE(i);
      const Anchor* got = path->AnchorAt(static_cast<int>(i));
      EXPECT_EQ(got->id, c.half[i].id);
      EXPECT_NEAR(got->point.y, c.half[i].y, 1e-9);
      if (std::isnan(c.half[i].x)) {
        EXPECT_GT(got->point.x, path->AnchorAt(static_cast<int>(i) - 1)->point.x);
        EXPECT_LT(got->point.x, path->AnchorAt(static_cast<int>(i) + 1)->point.x);
      } else {
        EXPECT_NEAR(got->point.x, c.half[i].x, 1e-9);
      }
    }
  }
}

TEST_F(PanCropTest, AnchorInterpolationOfHandles) {
  Anchor from, to, r;
  from.Set({0, 0}, {-10, 0}, {10, 0}, kTangentSymmetric);
  to.Set({100, 0}, {100, -10}, {100, 10}, kTangentSymmetric);
  Anchor_Interpolate(&r, from, to, 0.5);
  EXPECT_EQ(kTangentSymmetric, r.tangentType);
  EXPECT_NEAR(r.point.x, 50, 1e-12);
  // Polar: half-way between pointing along x and along y, length kept.
  EXPECT_NEAR(std::hypot(r.in.x - r.point.x, r.in.y - r.point.y), 10, 1e-9);
  EXPECT_NEAR(r.out.x - r.point.x, -(r.in.x - r.point.x), 1e-9);
  Anchor corner, t2;
  corner.Set({0, 0}, {0, 0}, {0, 0}, kTangentNone);
  t2.Set({10, 10}, {10, 10}, {10, 10}, kTangentNone);
  Anchor_Interpolate(&r, corner, t2, 0.3);
  EXPECT_EQ(kTangentNone, r.tangentType);
  EXPECT_NEAR(r.in.x, 3, 1e-12);
  Anchor_Interpolate(&r, from, to, 1.5);
  EXPECT_EQ(r.point.x, 100);
}

}  // namespace
