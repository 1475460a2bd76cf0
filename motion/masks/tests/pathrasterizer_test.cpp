/*
 * Draws a set of shapes with the rasterizer and measures the bytes against a slow, finely sampled
 * reference, with and without feathering. One rasterizer object serves many shapes in a row, so
 * state left over from an earlier path would show as an error. The remaining tests use simple
 * outlines whose pixels can be worked out by hand, covering rounding, edge placement and paths
 * that draw nothing.
 */
#include "motion/masks/pathrasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "motion/masks/tests/rasterreference.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kW = 96, kH = 72;

MaskPoint P(double x, double y) { return {x, y}; }

void Polygon(Path* p, std::initializer_list<MaskPoint> pts) {
  int64_t id = 1;
  for (const MaskPoint& q : pts) p->AddAnchorAtPoint(id++, q);
  p->Close();
}

// A circle of four symmetric anchors.
void Circle(Path* p, double cx, double cy, double r) {
  // A handle of 0.5523 times the radius makes a cubic follow a quarter circle closely; for r =
  // 25.4 it is about 14.03. Each handle lies along the tangent at its anchor, and the anchors run
  // right, bottom, left, top.
  const double k = 0.5523 * r;
  p->AddAnchor(1, P(cx + r, cy), P(cx + r, cy - k), P(cx + r, cy + k), kTangentSymmetric);
  p->AddAnchor(2, P(cx, cy + r), P(cx + k, cy + r), P(cx - k, cy + r), kTangentSymmetric);
  p->AddAnchor(3, P(cx - r, cy), P(cx - r, cy + k), P(cx - r, cy - k), kTangentSymmetric);
  p->AddAnchor(4, P(cx, cy - r), P(cx - k, cy - r), P(cx + k, cy - r), kTangentSymmetric);
  p->Close();
}

// Pairs a label for failure messages with a function that fills an empty path and closes it.
struct Shape {
  const char* name;
  std::function<void(Path*)> build;
};

const Shape kShapes[] = {
    {"convex rotated square", [](Path* p) { Polygon(p, {P(48, 8.3), P(80.6, 36), P(48, 63.7), P(15.4, 36)}); }},
    {"concave arrow", [](Path* p) { Polygon(p, {P(10, 10), P(85, 36), P(10, 62), P(35, 36)}); }},
    {"self-intersecting bow tie", [](Path* p) { Polygon(p, {P(10, 10), P(86, 62), P(86, 10), P(10, 62)}); }},
    {"curved circle", [](Path* p) { Circle(p, 47.3, 35.8, 25.4); }},
    {"tiny", [](Path* p) { Polygon(p, {P(40.2, 30.1), P(41.1, 30.3), P(40.6, 31.0)}); }},
    {"larger than the frame", [](Path* p) { Circle(p, 48, 36, 80); }},
    {"star (even-odd centre)", [](Path* p) {
       Path& s = *p;
       for (int i = 0; i < 5; ++i) {
         // Each step is 144 degrees, two fifths of a turn, so the lines join every second point
         // and cross. The middle is enclosed twice and stays empty under the even-odd rule.
         double a = -kPi / 2 + i * 4 * kPi / 5;
         s.AddAnchorAtPoint(i + 1, P(48 + 30 * std::cos(a), 36 + 30 * std::sin(a)));
       }
       s.Close();
     }},
};

struct Stats {
  double mean = 0;
  double max = 0;
};

// Gives the mean and the largest absolute difference in levels. The reference is unrounded, so
// correct bytes can still differ by up to 0.5. The buffers must have equal sizes and not be empty,
// as the mean divides by the count.
Stats Compare(const std::vector<uint8_t>& got, const std::vector<double>& want) {
  Stats s;
  for (size_t i = 0; i < got.size(); ++i) {
    double d = std::fabs(got[i] - want[i]);
    s.mean += d;
    s.max = std::max(s.max, d);
  }
  s.mean /= static_cast<double>(got.size());
  return s;
}

TEST(PathRasterizerTest, AntiAliasedCoverageMatchesTheReference) {
  PathRasterizer r;
  for (const Shape& shape : kShapes) {
    Mask m;
    Path* p = m.AddPath(1);
    shape.build(p);
    std::vector<uint8_t> buf(kW * kH, 0);
    MaskRect rect;
    ASSERT_EQ(r.Rasterize(p, kW, kH, buf.data(), kW, nullptr, nullptr, 1, 0, nullptr, &rect), S_OK) << shape.name;
    Stats s = Compare(buf, rasterref::Coverage(*p, kW, kH));
    EXPECT_LT(s.mean, 1.0) << shape.name;
    EXPECT_LE(s.max, 255.0 / 16) << shape.name;  // at most one sub-scanline's worth
  }
}

TEST(PathRasterizerTest, FeatheredCoverageMatchesTheReference) {
  PathRasterizer r;
  const int types[] = {kFeatherIn, kFeatherOut, kFeatherBoth};
  const double radii[] = {1.5, 6.0, 16.0, 30.0};  // the wider ones blur a reduced picture
  for (const Shape& shape : kShapes)
    for (int type : types)
      for (double radius : radii) {
        Mask m;
        Path* p = m.AddPath(1);
        shape.build(p);
        std::vector<uint8_t> buf(kW * kH, 0);
        // Unequal radii would reveal swapped axes.
        double rad[2] = {radius, radius * 0.9};
        MaskRect rect;
        ASSERT_EQ(r.Rasterize(p, kW, kH, buf.data(), kW, nullptr, nullptr, 1, type, rad, &rect), S_OK);
        Stats s = Compare(buf, rasterref::Feathered(rasterref::Coverage(*p, kW, kH), kW, kH, type, rad[0], rad[1]));
        EXPECT_LT(s.mean, 1.0) << shape.name << " type " << type << " radius " << radius;
        EXPECT_LE(s.max, 8.0) << shape.name << " type " << type << " radius " << radius;
      }
}

TEST(PathRasterizerTest, SpansRoundHalfUpWithoutAntiAlias) {
  Mask m;
  Path* p = m.AddPath(1);
  // The edges 2.5 and 5.5 round up to 3 and 6, and the right one is exclusive, so pixels 3 to 5
  // are filled. With anti-aliasing, pixels 2 and 5 are each half covered instead, about 128.
  Polygon(p, {P(2.5, 0), P(5.5, 0), P(5.5, 4), P(2.5, 4)});
  PathRasterizer r;
  std::vector<uint8_t> buf(16 * 4, 0);
  ASSERT_EQ(r.Rasterize(p, 16, 4, buf.data(), 16, nullptr, nullptr, 0, 0, nullptr, nullptr), S_OK);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(buf[16 + x], x >= 3 && x <= 5 ? 255 : 0) << x;
  std::fill(buf.begin(), buf.end(), 0);
  ASSERT_EQ(r.Rasterize(p, 16, 4, buf.data(), 16, nullptr, nullptr, 1, 0, nullptr, nullptr), S_OK);
  EXPECT_NEAR(buf[16 + 2], 128, 1);
  EXPECT_EQ(buf[16 + 3], 255);
  EXPECT_EQ(buf[16 + 4], 255);
  EXPECT_NEAR(buf[16 + 5], 128, 1);
}

TEST(PathRasterizerTest, FeatherKindsPlaceTheEdge) {
  Mask m;
  Path* p = m.AddPath(1);
  Polygon(p, {P(20, 20), P(76, 20), P(76, 52), P(20, 52)});
  PathRasterizer r;
  const double rad[2] = {4, 4};
  // Reads row 36, halfway between the top and bottom edges, so only the left edge at x = 20
  // affects the result. Each call draws into a fresh buffer.
  auto at = [&](int type, int x) {
    std::vector<uint8_t> buf(kW * kH, 0);
    r.Rasterize(p, kW, kH, buf.data(), kW, nullptr, nullptr, 1, type, rad, nullptr);
    return buf[36 * kW + x];
  };
  EXPECT_EQ(at(kFeatherIn, 19), 0);      // the outline becomes transparent
  EXPECT_LE(at(kFeatherIn, 20), 10);
  EXPECT_EQ(at(kFeatherOut, 21), 255);   // inside stays opaque
  EXPECT_GT(at(kFeatherOut, 18), 100);   // the blur spreads outward
  // Pixels 19 and 20 lie on either side of the edge, so their mean estimates the coverage right at
  // the outline.
  EXPECT_NEAR((at(kFeatherBoth, 19) + at(kFeatherBoth, 20)) / 2.0, 127.5, 3);  // the edge sits at half
}

TEST(PathRasterizerTest, OpenPathsAndPathsOutsideDrawNothing) {
  Mask m;
  Path* open = m.AddPath(1);
  open->AddAnchorAtPoint(1, P(1, 1));
  open->AddAnchorAtPoint(2, P(9, 9));
  PathRasterizer r;
  std::vector<uint8_t> buf(100, 0);
  // Nonzero bounds show that the call resets them even when it draws nothing.
  MaskRect rect{1, 1, 1, 1};
  EXPECT_EQ(r.Rasterize(open, 10, 10, buf.data(), 10, nullptr, nullptr, 1, 0, nullptr, &rect), 1);
  EXPECT_EQ(rect.right, 0);
  Path* outside = m.AddPath(2);
  Polygon(outside, {P(20, 20), P(30, 20), P(30, 30)});
  // A closed path outside the frame is a normal success with an empty rectangle, whereas an open
  // path returns 1.
  EXPECT_EQ(r.Rasterize(outside, 10, 10, buf.data(), 10, nullptr, nullptr, 1, 0, nullptr, &rect), S_OK);
  EXPECT_EQ(rect.right - rect.left, 0);
  for (uint8_t v : buf) EXPECT_EQ(v, 0);
  EXPECT_EQ(r.Rasterize(nullptr, 10, 10, buf.data(), 10, nullptr, nullptr, 1, 0, nullptr, &rect), E_INVALIDARG);
}

}  // namespace
