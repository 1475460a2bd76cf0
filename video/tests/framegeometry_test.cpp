/*
 * Checks three pieces of picture geometry against results worked out independently: polygons
 * clipped by planes, the fill around a picture rectangle, and red-eye correction. The clip tests
 * judge an output polygon by its area, its vertex count and the side of the plane its vertices lie
 * on. The fill tests compare the frame byte for byte with a slow model that derives every pixel
 * from its coverage. The red-eye test corrects a copy directly with a hand-computed rectangle and
 * expects the frame function to agree. The tests share helpers but no state, so they can run in
 * any order.
 */
#include "video/buffers/clippolygon.h"
#include "video/buffers/framefill.h"
#include "video/buffers/redeye.h"
#include "video/layers/subframelist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "kernel/dib/qzredeye.h"
#include "kernel/dib/qzpixeltype.h"
#include "video/buffers/imagebufferpool.h"
#include "video/tests/keys.h"

namespace {

// The polygon is zero-initialised, so a point may give fewer components than a vertex holds: {1,
// 0} sets x and y and leaves z and the rest at 0.
ClipPolygon Polygon(std::initializer_list<std::initializer_list<float>> points) {
  ClipPolygon p{};
  for (const auto& point : points) {
    int c = 0;
    for (float v : point) p.vertices[p.count][c++] = v;
    ++p.count;
  }
  return p;
}

// Takes d last although the struct stores it first. The tests count a point as kept when normal ·
// point >= d, so the normal points into the kept side: Plane(-1, 0, 0, -8) keeps x <= 8.
ClipPlane Plane(float nx, float ny, float nz, float d) { return ClipPlane{d, {nx, ny, nz}}; }

// Shoelace sum over x and y, ignoring z; the absolute value makes winding irrelevant. For (1,0),
// (2,0), (1,1) the terms are 0, 2 and -1, giving 0.5. One or two vertices cancel to 0, and an
// empty polygon skips the loop, so the modulo is not reached with a count of 0.
double Area(const ClipPolygon& p) {
  double twice = 0;
  for (int i = 0; i < p.count; ++i) {
    const float* a = p.vertices[i];
    const float* b = p.vertices[(i + 1) % p.count];
    twice += double(a[0]) * b[1] - double(b[0]) * a[1];
  }
  return std::fabs(twice) / 2;
}

// Compares cyclic neighbours bytewise over all components, so vertices at the same place with
// different texture values count as distinct. A single vertex is its own neighbour and yields
// true, which is why the caller also asks for a count above 1.
bool HasDuplicates(const ClipPolygon& p) {
  for (int i = 0; i < p.count; ++i)
    if (std::memcmp(p.vertices[i], p.vertices[(i + 1) % p.count], sizeof(p.vertices[i])) == 0) return true;
  return false;
}

// The result and the count are expected separately because they can disagree: a polygon that
// merely touches the plane returns 0 yet leaves one or two vertices behind.
struct ClipCase {
  const char* name;
  ClipPolygon polygon;
  ClipPlane plane;
  int result;
  int count;
  double area;
};

TEST(PolygonClip, TableOfCasesIncludingDegeneratePolygons) {
  const ClipPlane xAtLeastHalf = Plane(1, 0, 0, 0.5f);
  const ClipPlane xAtLeastZero = Plane(1, 0, 0, 0.0f);
  // Two rows worth tracing: x + y >= 1.5 cuts a corner with legs of 0.5 from the unit square, area
  // 0.125. The line (0,0), (1,1), (2,2) crosses x = 1.5 on the way out and on the way back at the
  // same point, so (1.5,1.5) must be stored once, leaving two vertices and a result of 0.
  const ClipCase cases[] = {
      {"triangle inside keeps its vertices", Polygon({{1, 0}, {2, 0}, {1, 1}}), xAtLeastHalf, 1, 3, 0.5},
      {"triangle outside", Polygon({{-1, 0}, {0, 0}, {-1, 1}}), xAtLeastHalf, 0, 0, 0},
      {"square cut in half", Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), xAtLeastHalf, 1, 4, 0.5},
      {"square cut at a corner", Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), Plane(1, 1, 0, 1.5f), 1, 3, 0.125},
      {"edge on the plane adds nothing", Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), xAtLeastZero, 1, 4, 1.0},
      {"vertex on the plane, no duplicate", Polygon({{0, 0}, {1, 1}, {-1, 1}}), xAtLeastZero, 1, 3, 0.5},
      {"only a vertex touches the plane", Polygon({{0, 0}, {-1, 1}, {-1, -1}}), xAtLeastZero, 0, 1, 0},
      {"only an edge on the plane", Polygon({{0, 0}, {0, 1}, {-1, 1}}), xAtLeastZero, 0, 2, 0},
      {"zero area, crossing: its crossings meet", Polygon({{0, 0}, {1, 1}, {2, 2}}), Plane(1, 0, 0, 1.5f), 0, 2, 0},
      {"zero area, inside", Polygon({{2, 0}, {3, 1}, {4, 2}}), Plane(1, 0, 0, 1.5f), 1, 3, 0},
      {"zero area, all on the plane", Polygon({{0.5f, 0}, {0.5f, 1}, {0.5f, 2}}), xAtLeastHalf, 1, 3, 0},
      {"all vertices outside", Polygon({{-3, 0}, {-2, 0}, {-2, 5}, {-3, 5}}), xAtLeastZero, 0, 0, 0},
      {"two vertices are no polygon", Polygon({{1, 0}, {2, 0}}), xAtLeastZero, 0, 0, 0},
  };
  for (const ClipCase& c : cases) {
    // Nothing here sets out.count before the call, so the clipper has to write it on its refusals
    // too, as for the input of two vertices.
    ClipPolygon out;
    EXPECT_EQ(Polygon_ClipToPlane(&out, &c.polygon, &c.plane), c.result) << c.name;
    EXPECT_EQ(out.count, c.count) << c.name;
    EXPECT_NEAR(Area(out), c.area, 1e-6) << c.name;
    EXPECT_FALSE(HasDuplicates(out) && out.count > 1) << c.name;
    for (int i = 0; i < out.count; ++i) {
      // Two components are enough for the dot product because the planes in the table have a z
      // normal of 0. The tolerance allows for rounding in interpolated vertices.
      const double dot = out.vertices[i][0] * c.plane.normal[0] + out.vertices[i][1] * c.plane.normal[1];
      EXPECT_GE(dot, c.plane.d - 1e-6) << c.name << " vertex " << i;
      // Edges lying along the plane have equal distances at both ends; dividing by their
      // difference would show up here as an infinity or NaN.
      for (int k = 0; k < kClipVertexFloats; ++k) EXPECT_TRUE(std::isfinite(out.vertices[i][k])) << c.name;
    }
  }
}

TEST(PolygonClip, NewVerticesInterpolateEveryComponent) {
  // x, y, z, then u = x, v = 2y, q = 1, weight = x + y.
  ClipPolygon square = Polygon({{0, 0, 0, 0, 0, 1, 0}, {4, 0, 1, 4, 0, 1, 4}, {4, 2, 1, 4, 4, 1, 6}, {0, 2, 0, 0, 4, 1, 2}});
  // The other components are linear in x and y, so a correct interpolation keeps those relations
  // at new vertices. The cut at x = 1 lies a quarter of the way along two edges: (1,0) must get z
  // 0.25 and weight 1, (1,2) must get v 4 and weight 3.
  const ClipPlane plane = Plane(1, 0, 0, 1.0f);
  ClipPolygon out;
  ASSERT_EQ(Polygon_ClipToPlane(&out, &square, &plane), 1);
  ASSERT_EQ(out.count, 4);
  for (int i = 0; i < out.count; ++i) {
    const float* v = out.vertices[i];
    EXPECT_GE(v[0], 1.0f);
    EXPECT_FLOAT_EQ(v[2], v[0] / 4);
    EXPECT_FLOAT_EQ(v[3], v[0]);
    EXPECT_FLOAT_EQ(v[4], 2 * v[1]);
    EXPECT_FLOAT_EQ(v[5], 1.0f);
    EXPECT_FLOAT_EQ(v[6], v[0] + v[1]);
  }
}

TEST(PolygonClip, AResultBeyondThirtySixVerticesIsRefused) {
  // A comb of 36 vertices: 18 teeth reaching across the plane y >= 1.
  ClipPolygon comb{};
  for (int i = 0; i < 18; ++i) {
    comb.vertices[2 * i][0] = float(i);
    comb.vertices[2 * i][1] = 2.0f;
    comb.vertices[2 * i + 1][0] = float(i) + 0.5f;
    comb.vertices[2 * i + 1][1] = 0.0f;
  }
  comb.count = 36;
  const ClipPlane plane = Plane(0, 1, 0, 1.0f);
  // All 36 edges cross y = 1, including the closing one from (17.5, 0) back to (0, 2). The clip
  // would need 18 kept vertices plus 36 crossings, 54 in all, and the expected answer is an empty
  // polygon rather than a truncated one.
  ClipPolygon out;
  EXPECT_EQ(Polygon_ClipToPlane(&out, &comb, &plane), 0);
  EXPECT_EQ(out.count, 0);
}

TEST(PolygonClip, ClippingByPlanesStopsOnceNothingIsLeft) {
  ClipPolygon square = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  // The four planes keep 2 <= x <= 8 and 3 <= y <= 7, a box of 6 by 4. The polygon is clipped in
  // place, so the square itself holds the result afterwards.
  const ClipPlane box[] = {Plane(1, 0, 0, 2), Plane(-1, 0, 0, -8), Plane(0, 1, 0, 3), Plane(0, -1, 0, -7)};
  ASSERT_EQ(Polygon_ClipToPlanes(&square, box, 4), 1);
  EXPECT_EQ(square.count, 4);
  EXPECT_NEAR(Area(square), 6 * 4, 1e-4);
  ClipPolygon gone = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  // The first plane asks for x >= 20 while the square ends at 10. After a result of 0 the polygon
  // may still hold up to two leftover vertices, so a caller has to go by the result and not by the
  // count.
  const ClipPlane away[] = {Plane(1, 0, 0, 20), Plane(-1, 0, 0, 30)};
  EXPECT_EQ(Polygon_ClipToPlanes(&gone, away, 2), 0);
  EXPECT_LE(gone.count, 2);
}

TEST(PolygonClip, EdgePlanesBoundTheOutlineAndSkipEmptyEdges) {
  const ClipPolygon square = Polygon({{0, 0}, {2, 0}, {2, 2}, {2, 2}, {0, 2}});  // one edge of zero length
  // One plane per edge is the most there can be, hence the array size. The edge from (2,2) to
  // (2,2) has no direction to build a normal from, so five edges give four planes.
  ClipPlane planes[kClipPolygonMaxVertices];
  ASSERT_EQ(Polygon_EdgePlanes(planes, &square), 4);
  // Uses the same >= comparison as the clip, so points on the outline, such as (0,0), count as
  // inside. It also shows that the normals face inwards for this winding.
  auto inside = [&](float x, float y) {
    for (int i = 0; i < 4; ++i)
      if (planes[i].normal[0] * x + planes[i].normal[1] * y < planes[i].d) return false;
    return true;
  };
  EXPECT_TRUE(inside(1, 1));
  EXPECT_TRUE(inside(0, 0));
  EXPECT_FALSE(inside(3, 1));
  EXPECT_FALSE(inside(1, -0.5f));
  for (int i = 0; i < 4; ++i) {
    // With normals of unit length, d is a true distance. A z component of 0 makes the planes stand
    // upright on the x-y outline, so they bound a polygon at whatever depth it lies.
    EXPECT_NEAR(std::hypot(planes[i].normal[0], planes[i].normal[1]), 1.0, 1e-6);
    EXPECT_EQ(planes[i].normal[2], 0.0f);
  }
  // Clipping a triangle by them keeps what lies inside the square.
  ClipPolygon triangle = Polygon({{1, 1}, {5, 1}, {1, 5}});
  ASSERT_EQ(Polygon_ClipToPlanes(&triangle, planes, 4), 1);
  EXPECT_NEAR(Area(triangle), 1.0 - 0.0, 1e-5);
}

TEST(PassKind, TheTwoFieldPasses) {
  for (int kind = 0; kind < 6; ++kind) EXPECT_EQ(PassKind_IsField(kind), kind == 2 || kind == 3 ? 1 : 0) << kind;
}

// -- Fill around a picture ----------------------------------------------------

constexpr int kW = 9, kH = 7;

// Integer blend towards target; adding 128 and folding in t >> 8 replaces a rounded division by
// 255. From 200 to 0 by 0.5: k is 127, t is -25272, t >> 8 is -99, and (-25371) >> 8 is -100,
// giving 100. An amount of 0 keeps the byte and 1 reaches the target exactly.
BYTE FadeByte(int p, int target, float amount) {
  const int k = static_cast<int>(std::clamp(amount, 0.0f, 1.0f) * 255.0f);
  const int t = (target - p) * k + 128;
  return static_cast<BYTE>(std::clamp(p + ((t + (t >> 8)) >> 8), 0, 255));
}

// Length shared by two intervals; intervals that are apart or just touch give 0.
double Overlap(double a0, double a1, double b0, double b1) { return std::max(0.0, std::min(a1, b1) - std::max(a0, b0)); }

// The frame as the fill must leave it, pixel by pixel, from coverages.
std::vector<BYTE> Expected(const std::vector<BYTE>& before, const RECT& picture, const RECT* region, const BYTE fill[4],
                           bool outer, bool bottomUp) {
  // Starting from a copy means that pixels skipped below must come out of the real fill unchanged.
  std::vector<BYTE> out = before;
  const double one = kFixedOnePixel;
  const double pl = picture.left / one, pt = picture.top / one, pr = picture.right / one, pb = picture.bottom / one;
  const RECT whole{0, 0, kW * kFixedOnePixel, kH * kFixedOnePixel};
  const RECT& clip = region ? *region : whole;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // The region does not blend: a pixel it touches at all is treated in full, and one it misses
      // is left alone.
      if (Overlap(x, x + 1, clip.left / one, clip.right / one) <= 0 ||
          Overlap(y, y + 1, clip.top / one, clip.bottom / one) <= 0)
        continue;
      // Coverage of this pixel by the picture along each axis. A picture starting at x = 1.25
      // covers column 0 by 0 and column 1 by 0.75.
      const double cx = std::min(1.0, Overlap(x, x + 1, pl, pr)), cy = std::min(1.0, Overlap(y, y + 1, pt, pb));
      // y counts down from the top of the picture, but a bottom-up bitmap stores its top row last:
      // with 7 rows, y = 0 is memory row 6.
      const int row = bottomUp ? kH - 1 - y : y;
      BYTE* p = &out[(row * kW + x) * 4];
      // Outer rounding keeps any pixel the picture touches and fades it; inner rounding keeps just
      // the fully covered ones and paints partly covered ones solid.
      const bool inBounds = outer ? (cx > 0 && cy > 0) : (cx == 1 && cy == 1);
      if (!inBounds) {
        std::memcpy(p, fill, 4);
        continue;
      }
      for (int c = 0; c < 4; ++c) {
        // Vertical and horizontal fades are applied one after the other and round separately, so
        // their order affects exact bytes. A corner covered 0.75 across and 0.25 down keeps about
        // 3/16 of its value. Full coverage gives an amount of 0 and changes nothing.
        p[c] = FadeByte(p[c], fill[c], static_cast<float>(1 - cy));
        p[c] = FadeByte(p[c], fill[c], static_cast<float>(1 - cx));
      }
    }
  return out;
}

struct FillCase {
  const char* name;
  RECT picture;  // in 1/4 pixels, scaled below
  bool outer;
  bool useRegion;
  RECT region;  // in 1/4 pixels
  bool bottomUp;
};

TEST(FrameFill, TableOfPicturesAroundWhichTheFrameIsFilled) {
  // The second colour has a different value in each channel, so swapped channels would be noticed.
  const float colours[2][4] = {{0, 0, 0, 0}, {0.2f, 0.4f, 0.6f, 1.0f}};
  const FillCase cases[] = {
      {"half a pixel in on the left, outer", {2, 0, kW * 4, kH * 4}, true, false, {}, true},
      {"half a pixel in on the left, inner", {2, 0, kW * 4, kH * 4}, false, false, {}, true},
      {"whole pixels inside", {8, 4, 24, 16}, true, false, {}, true},
      {"whole pixels inside, top-down rows", {8, 4, 24, 16}, true, false, {}, false},
      {"quarter pixels on every side", {5, 3, 27, 21}, true, false, {}, true},
      {"quarter pixels on every side, inner", {5, 3, 27, 21}, false, false, {}, true},
      {"within one pixel", {13, 9, 15, 11}, true, false, {}, true},
      {"the whole frame", {0, 0, kW * 4, kH * 4}, true, false, {}, true},
      {"larger than the frame", {-8, -8, kW * 4 + 8, kH * 4 + 8}, true, false, {}, true},
      {"outside the frame", {kW * 4 + 4, 0, kW * 4 + 40, kH * 4}, true, false, {}, true},
      {"zero width", {12, 4, 12, 20}, true, false, {}, true},
      {"clipped by a region", {9, 5, 20, 18}, true, true, {4, 4, 28, 24}, true},
      {"region of fractions", {9, 5, 20, 18}, false, true, {3, 2, 29, 25}, false},
  };
  for (const float* colour : colours) {
    BYTE fill[4];
    for (int c = 0; c < 4; ++c) fill[c] = static_cast<BYTE>(colour[c] * 255.0f);
    for (const FillCase& c : cases) {
      BITMAPINFOHEADER header{};
      header.biSize = sizeof(header);
      header.biWidth = kW;
      // A negative height is how a bitmap header marks rows stored from the top down.
      header.biHeight = c.bottomUp ? kH : -kH;
      header.biPlanes = 1;
      header.biBitCount = 32;
      std::vector<BYTE> pixels(kW * kH * 4);
      // The seed comes from the picture rectangle, so a failing case has the same pixels on each
      // run and for both colours.
      std::mt19937 random(static_cast<uint32_t>(c.picture.left * 31 + c.picture.top));
      for (BYTE& b : pixels) b = static_cast<BYTE>(random());
      // Multiplies before dividing so that quarters survive the integer arithmetic: 5 becomes one
      // and a quarter pixels.
      auto scale = [](RECT r) {
        return RECT{r.left * kFixedOnePixel / 4, r.top * kFixedOnePixel / 4, r.right * kFixedOnePixel / 4,
                    r.bottom * kFixedOnePixel / 4};
      };
      const RECT picture = scale(c.picture);
      const RECT region = scale(c.region);
      const std::vector<BYTE> expected = Expected(pixels, picture, c.useRegion ? &region : nullptr, fill, c.outer, c.bottomUp);
      const int result = Frame_FillOutsideRect(&header, pixels.data(), kW * 4, &picture,
                                               c.useRegion ? &region : nullptr, colour, c.outer);
      for (int i = 0; i < kW * kH * 4; ++i)
        ASSERT_EQ(pixels[i], expected[i]) << c.name << ", colour alpha " << colour[3] << ", byte " << i
                                          << " (x " << (i / 4) % kW << ", memory row " << i / 4 / kW << ")";
      // These two pictures cover the frame fully, so there is nothing to fill and the result is 0.
      // They are recognised by name: renaming a row in the table means changing the string here
      // too.
      const bool unchanged = std::strcmp(c.name, "the whole frame") == 0 || std::strcmp(c.name, "larger than the frame") == 0;
      EXPECT_EQ(result, unchanged ? 0 : 1) << c.name;
    }
  }
}

TEST(FrameFill, HalfAPixelWithOuterRoundingFadesColumnZeroToHalf) {
  BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), 4, 2, 1, 32};
  std::vector<BYTE> pixels(4 * 2 * 4, 200);
  // Column 0 is half covered. Outer rounding fades it from 200 to 100, where inner rounding would
  // have replaced it with the clear colour.
  const RECT picture{kFixedOnePixel / 2, 0, 4 * kFixedOnePixel, 2 * kFixedOnePixel};
  const float clear[4] = {0, 0, 0, 0};
  EXPECT_EQ(Frame_FillOutsideRect(&header, pixels.data(), 16, &picture, nullptr, clear, 1), 1);
  for (int row = 0; row < 2; ++row) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(pixels[row * 16 + c], 100) << row;   // column 0 at half strength
    for (int c = 4; c < 16; ++c) EXPECT_EQ(pixels[row * 16 + c], 200) << row;  // the rest untouched
  }
}

// -- Red eyes ------------------------------------------------------------------

TEST(RedEye, RectanglesAreScaledFromTheMediaAndCorrectedInTheFrame) {
  CImageBufferPool* pool = CImageBufferPool::Create();
  constexpr int kSize = 40;
  // Fills the frame with one strongly red colour, in B, G, R, A byte order, so a correction shows
  // wherever the rectangle lies.
  auto paint = [&](CImageBuffer* b) {
    BYTE* p = b->GetData(0);
    for (int i = 0; i < kSize * kSize; ++i) {
      p[4 * i] = 40;
      p[4 * i + 1] = 60;
      p[4 * i + 2] = 250;
      p[4 * i + 3] = 255;
    }
  };
  CImageBuffer* frame = pool->Acquire(kSize, kSize, QZPIXEL_BGRA32, 0.0, 0);
  ASSERT_NE(frame, nullptr);
  paint(frame);
  // Expected: the rectangle halved (media 80 x 80 shown in 40 x 40), less the offset.
  std::vector<BYTE> expected(frame->GetData(0), frame->GetData(0) + kSize * kSize * 4);
  // The offset is in media units and comes off before the halving: left (20 - 10) / 2 = 5, top (24
  // - 4) / 2 = 10, right (60 - 10) / 2 = 25, bottom (64 - 4) / 2 = 30.
  const RECT inFrame{5, 10, 25, 30};
  // Starting at the last row in memory with a negative stride makes row 0 of the rectangle the top
  // of the bottom-up picture.
  Dib_ReduceRedEye(frame->GetHeader(), expected.data() + (kSize - 1) * kSize * 4, -kSize * 4, &inFrame, QZPIXEL_BGRA32,
                   0.2);
  tQZLIST* list = nullptr;
  ASSERT_EQ(QzList_CreateEx(&list, sizeof(RECT), 4, 4, 0), S_OK);
  const RECT records[] = {{20, 24, 60, 64}, {0, 0, 0, 0}, {200, 200, 240, 240}};  // marked, empty, outside
  QzList_InsertList(list, -1, records, 3);
  const SIZE media{80, 80}, size{kSize, kSize};
  const POINT offset{10, 4};
  video_test::ScopedKey key(1);
  frame = pool->Tag(frame, key, S_OK, 0, 0);
  pool->AddUses(frame, 1);  // the cache's frame is shared: the correction goes into a copy
  CImageBuffer* corrected = RedEye_ApplyToFrame(frame, pool, QZPIXEL_BGRA32, 0.0, &media, &size, &offset, list, 3);
  ASSERT_NE(corrected, nullptr);
  EXPECT_NE(corrected, frame);
  EXPECT_EQ(std::memcmp(corrected->GetData(0), expected.data(), expected.size()), 0);
  EXPECT_EQ(frame->GetData(0)[2], 250);  // the cached frame is untouched
  // The comparison above would also succeed if neither path corrected anything; this makes sure
  // that some red value really changed.
  bool anyChanged = false;
  for (int i = 0; i < kSize * kSize; ++i) anyChanged |= corrected->GetData(0)[4 * i + 2] != 250;
  EXPECT_TRUE(anyChanged);
  // Rectangles outside the frame change nothing.
  const RECT outside[] = {{200, 200, 240, 240}};
  tQZLIST* distant = nullptr;
  ASSERT_EQ(QzList_CreateEx(&distant, sizeof(RECT), 1, 1, 0), S_OK);
  QzList_InsertList(distant, -1, outside, 1);
  // This frame has no key and no second use. With no rectangle inside it, the same buffer must
  // come back with its bytes intact.
  CImageBuffer* plain = pool->Acquire(kSize, kSize, QZPIXEL_BGRA32, 0.0, 0);
  paint(plain);
  std::vector<BYTE> before(plain->GetData(0), plain->GetData(0) + kSize * kSize * 4);
  CImageBuffer* same = RedEye_ApplyToFrame(plain, pool, QZPIXEL_BGRA32, 0.0, &media, &size, &offset, distant, 3);
  EXPECT_EQ(same, plain);
  EXPECT_EQ(std::memcmp(same->GetData(0), before.data(), before.size()), 0);
  // same and plain are one buffer, so it is released once. The pool goes last, after its buffers
  // have been returned.
  pool->Release(same);
  pool->Release(corrected);
  pool->Release(frame);
  QzList_Destroy(distant);
  QzList_Destroy(list);
  delete pool;
}

}  // namespace
