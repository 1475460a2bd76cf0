/*
 * Builds masks in memory through the path and anchor calls, then compares the resulting geometry
 * and attributes with values worked out by hand. Paths are mostly reached by id or index, because
 * a pointer from AddPath may go stale once more paths are added. Closing decides much of the
 * behaviour: it needs two anchors, makes Next wrap round, and lets a path into the digest. The
 * Bezier checks stand apart and compare split curves with points evaluated on the source curve.
 */
#include "motion/masks/mask.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

MaskPoint P(double x, double y) { return {x, y}; }

// The returned pointer is for immediate use, since a later AddPath on the same mask can move the
// path. Anchor index 2 is the corner diagonally opposite (x, y).
Path* Square(Mask* m, int64_t id, double x, double y, double s) {
  Path* p = m->AddPath(id);
  p->AddAnchorAtPoint(1, P(x, y));
  p->AddAnchorAtPoint(2, P(x + s, y));
  p->AddAnchorAtPoint(3, P(x + s, y + s));
  p->AddAnchorAtPoint(4, P(x, y + s));
  p->Close();
  return p;
}

// Handles are judged by their offsets from (10, 10). In (-5, -2) and out (5, 2) mirror each other;
// out (10, 4) is on the same line because -5 * 4 + 2 * 10 = 0; out (10, 10) gives -30 and becomes
// split.
TEST(MaskAnchorTest, TangentTypesAreClassifiedByTheHandles) {
  struct Case {
    const char* name;
    MaskPoint in, out;
    int32_t asked, expected;
  } cases[] = {
      {"handles on the point", P(10, 10), P(10, 10.00001), 2, kTangentNone},
      {"mirrored stays symmetric", P(5, 8), P(15, 12), 2, kTangentSymmetric},
      {"one line, other lengths", P(5, 8), P(20, 14), 2, kTangentLocked},
      {"locked off the line", P(5, 8), P(20, 20), 1, kTangentSplit},
      {"horizontal counts as locked", P(3, 10), P(30, 10), 1, kTangentLocked},
      {"split is kept", P(5, 8), P(15, 12), 0, kTangentSplit},
      {"none asked", P(5, 8), P(15, 12), -1, kTangentNone},
  };
  for (const Case& c : cases) {
    Anchor a;
    a.Set(P(10, 10), c.in, c.out, c.asked);
    EXPECT_EQ(a.tangentType, c.expected) << c.name;
  }
}

TEST(MaskPathTest, IdsCloseAppendAndRemove) {
  Mask m;
  Path* p = m.AddPath(7);
  p->AddAnchorAtPoint(1, P(0, 0));
  EXPECT_EQ(p->Close(), 0);  // one anchor
  p->AddAnchorAtPoint(2, P(10, 0));
  EXPECT_EQ(p->Close(), 1);
  EXPECT_EQ(p->Close(), 0);
  p->AddAnchorAtPoint(3, P(10, 10));
  EXPECT_TRUE(p->IsClosed());
  // In a closed path the last anchor's successor is index 0.
  EXPECT_EQ(p->Next(2), 0);
  // Many additions move the paths; ids still find them.
  for (int i = 0; i < 40; ++i) m.AddPath(100 + i);
  Path* again = m.FindPath(7);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->AnchorCount(), 3);
  EXPECT_EQ(m.FindPath(-1), nullptr);
  EXPECT_EQ(again->FindAnchor(-1), nullptr);
  ASSERT_NE(again->AddAnchorAfter(9, P(5, -5), P(5, -5), P(5, -5), -1, 1), nullptr);
  EXPECT_EQ(again->AnchorAt(1)->id, 9);
  EXPECT_EQ(again->AddAnchorAfter(10, P(0, 0), P(0, 0), P(0, 0), -1, 555), nullptr);
  Path* two = m.AddPath(8);
  two->AddAnchorAtPoint(1, P(0, 0));
  two->AddAnchorAtPoint(2, P(1, 1));
  two->Close();
  // One anchor cannot stay closed, so the removal reopens the path and Next has no successor to
  // give.
  two->RemoveAnchor(0);
  EXPECT_FALSE(two->IsClosed());
  EXPECT_EQ(two->Next(0), -1);
}

TEST(MaskPathTest, AutoTangentAndAttributes) {
  Mask m;
  Path* p = m.AddPath(1);
  p->AddAnchorAtPoint(1, P(0, 0));
  EXPECT_DOUBLE_EQ(p->AutoTangent(0).x, 4);
  EXPECT_DOUBLE_EQ(p->AutoTangent(0).y, 0);
  p->AddAnchorAtPoint(2, P(6, 0));
  EXPECT_DOUBLE_EQ(p->AutoTangent(0).y, -1);  // a quarter turn from the neighbour
  p->AddAnchorAtPoint(3, P(6, 6));
  p->Close();
  EXPECT_DOUBLE_EQ(p->AutoTangent(1).x, 1);  // (next - previous) / 6
  EXPECT_DOUBLE_EQ(p->AutoTangent(1).y, 1);
  p->SetMode(5);
  EXPECT_EQ(p->mode, kPathPositive);
  p->SetFeatherType(4);
  EXPECT_EQ(p->featherType, kFeatherNone);
  p->SetOpacity(1.5);
  EXPECT_EQ(p->opacity, 1.0);
}

TEST(MaskTest, CloneScaleAndDigest) {
  Mask m;
  Square(&m, 1, 10, 10, 20)->SetOpacity(0.5);
  Path* open = m.AddPath(2);
  open->AddAnchorAtPoint(1, P(0, 0));
  open->AddAnchorAtPoint(2, P(3, 3));
  std::unique_ptr<Mask> c(m.Clone());
  ASSERT_TRUE(c);
  ASSERT_EQ(c->PathCount(), 2);
  EXPECT_TRUE(c->PathAt(0)->IsClosed());
  EXPECT_EQ(c->PathAt(0)->opacity, 0.5);
  c->Scale(2, 3);
  // Corner (30, 30) scaled by (2, 3) becomes (60, 90).
  EXPECT_EQ(c->PathAt(0)->AnchorAt(2)->point.x, 60);
  EXPECT_EQ(c->PathAt(0)->AnchorAt(2)->point.y, 90);
  EXPECT_EQ(m.PathAt(0)->AnchorAt(2)->point.x, 30);  // the source kept its shape
  std::vector<uint8_t> bytes;
  m.AppendToDigest([](void* ctx, const void* b, size_t n) {
    auto* v = static_cast<std::vector<uint8_t>*>(ctx);
    v->insert(v->end(), static_cast<const uint8_t*>(b), static_cast<const uint8_t*>(b) + n);
  }, &bytes);
  // One closed path of four anchors feeds 28 + 192 = 220 bytes.
  EXPECT_EQ(bytes.size(), 28u + 4 * 48u);  // the open path is not fed
}

TEST(BezierTest, SplitAndInsertStayOnTheCurve) {
  MaskPoint s[4] = {P(0, 0), P(10, 30), P(40, 30), P(50, 0)};
  MaskPoint l[4], r[4], five[5];
  Bezier_Split(s, 0.3, l, r);
  MaskPoint m = Bezier_PointAt(s, 0.3);
  EXPECT_NEAR(l[3].x, m.x, 1e-12);
  // The right part covers 0.3 to 1 of the source, so its middle is 0.3 + 0.5 * 0.7 = 0.65.
  EXPECT_NEAR(Bezier_PointAt(r, 0.5).x, Bezier_PointAt(s, 0.65).x, 1e-9);
  MaskPoint a[4], b[4], c[4];
  Bezier_SplitTwice(s, 0.2, 0.6, a, b, c);
  EXPECT_NEAR(b[0].x, Bezier_PointAt(s, 0.2).x, 1e-9);
  EXPECT_NEAR(b[3].y, Bezier_PointAt(s, 0.6).y, 1e-9);
  Bezier_InsertPoint(s, 0.5, five);
  // The curve's middle has x = (0 + 3 * 10 + 3 * 40 + 50) / 8 = 25. The first output is the new
  // handle halfway along the first leg, x = 5, not the unchanged start point.
  EXPECT_NEAR(five[2].x, 25, 1e-12);
  EXPECT_NEAR(five[0].x, 5, 1e-12);
}

}  // namespace
