// The textured polygon fill against a plain reference written here: every
// pixel the average of 16 x 16 point samples, each inside the outline or
// not (crossing test) and, inside, the texture sampled bilinearly where the
// quad's own projective map (unit square to quad, solved from the corners)
// puts it. A table of quads (turns, a perspective quad, one partly outside
// the frame, seeded random convex quads) must reach 40 dB; an axis-aligned
// quad on whole pixels gives what the rectangle copy gives, within a code;
// a degenerate quad leaves the frame as it was.
#include "video/kernels/polyfill.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "kernel/dib/qzdibcopyfixed.h"
#include "kernel/dib/qzdibops.h"
#include "kernel/dib/qzpixeltype.h"

namespace {

// The frame is twice the texture in each direction, so the table can enlarge, shrink and turn the
// texture and still leave frame around it, where the fill must write nothing.
constexpr int kOutWidth = 320, kOutHeight = 240;
constexpr int kTexWidth = 160, kTexHeight = 120;
// 16 x 16 gives 256 samples for each pixel, so a sample that crosses an edge changes the pixel by
// 1/256 of its colour, less than one code in 8 bits.
constexpr int kSub = 16;  // point samples per pixel along each axis
constexpr double kPi = 3.14159265358979323846;

// Owns a DIB header and its zeroed pixels. Zero is transparent black, so pixels the quad does not
// touch already equal what the reference writes there. The sign of biHeight gives the row order,
// and the tests reach rows through Row(), so images of opposite orders can be compared.
struct PolyFillImage {
  BITMAPINFOHEADER header{};
  int stride = 0;
  std::vector<uint8_t> bytes;
  // A negative height asks for a top-down image. The sign stays in the header, while the
  // allocation uses its absolute value. The header must be filled before the stride is asked for,
  // since the stride is derived from it.
  PolyFillImage(int type, int width, int height) {
    QzDibInfo(type, width, height, nullptr, 0, &header, nullptr, nullptr);
    stride = QzDib_DefaultStride(&header, 0);
    bytes.assign(static_cast<size_t>(stride) * std::abs(height), 0);
  }
  int width() const { return header.biWidth; }
  // The number of rows without the sign that carries the row order.
  int height() const { return std::abs(header.biHeight); }
  // Row y counted from the top row shown.
  uint8_t* Row(int y) { return bytes.data() + static_cast<ptrdiff_t>(header.biHeight > 0 ? height() - 1 - y : y) * stride; }
  // The cast reuses the arithmetic of the other overload. Only an address is worked out there, so
  // nothing in a const image is written.
  const uint8_t* Row(int y) const { return const_cast<PolyFillImage*>(this)->Row(y); }
};

// A smooth premultiplied texture: waves in two channels, a ramp in the third
// and an alpha that falls off toward the right (bottom-up rows).
PolyFillImage Texture() {
  PolyFillImage t(QZPIXEL_BGRA32, kTexWidth, kTexHeight);
  for (int y = 0; y < kTexHeight; ++y)
    for (int x = 0; x < kTexWidth; ++x) {
      uint8_t* p = t.Row(y) + x * 4;
      // Alpha runs from 1.0 in the first column down to about 0.503 in the last. The colours below
      // are multiplied by the same factor, which keeps each of them at or under alpha, as
      // premultiplied pixels need.
      const double a = 1.0 - 0.5 * x / kTexWidth;
      // 128 plus or minus 100 stays within 28 to 228 before the alpha factor, so the cast to a
      // byte cannot wrap.
      p[0] = uint8_t(std::lround(a * (128 + 100 * std::sin(x / 9.0))));
      p[1] = uint8_t(std::lround(a * (128 + 100 * std::cos(y / 7.0))));
      p[2] = uint8_t(std::lround(a * (255.0 * (x + y) / (kTexWidth + kTexHeight))));
      p[3] = uint8_t(std::lround(a * 255));
    }
  return t;
}

struct Corner {
  double x, y;
};

// The texture's corners (0,0), (1,0), (1,1), (0,1) go to the quad's corners.
std::vector<PolyFillVertex> Vertices(const Corner (&q)[4]) {
  // Texture coordinates run from 0 to 1 with v = 0 at the top row shown, matching Row(), whatever
  // the order of rows in memory.
  const double uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  std::vector<PolyFillVertex> v;
  for (int i = 0; i < 4; ++i) v.push_back(PolyFillVertex{q[i].x, q[i].y, uv[i][0], uv[i][1]});
  return v;
}

// The projective map of the unit square onto the quad, inverted: screen
// point to (s, t) on the square.
struct SquareMap {
  // The inverse matrix row by row; Apply() multiplies it with (x, y, 1).
  double inv[9];
  explicit SquareMap(const Corner (&q)[4]) {
    const double x0 = q[0].x, y0 = q[0].y, x1 = q[1].x, y1 = q[1].y, x2 = q[2].x, y2 = q[2].y, x3 = q[3].x,
                 y3 = q[3].y;
    // Both sums are zero for a parallelogram, so g and h become zero and the map is affine. The
    // turned rectangles take this path up to rounding, while the perspective quad gives real g and
    // h.
    const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
    const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
    // Zero when corners 1, 2 and 3 lie on one line. The map is therefore built only for quads with
    // an area; the degenerate ones are tested without a reference.
    const double den = dx1 * dy2 - dx2 * dy1;
    const double g = (sx * dy2 - dx2 * sy) / den, h = (dx1 * sy - sx * dy1) / den;
    // Takes (s, t, 1) to (x w, y w, w). Check with corner 1 at s = 1, t = 0: the first row gives
    // x1 + g x1 and the last gives 1 + g, and their quotient is x1.
    const double m[9] = {x1 - x0 + g * x1, x3 - x0 + h * x3, x0, y1 - y0 + g * y1, y3 - y0 + h * y3, y0, g, h, 1};
    const double a = m[4] * m[8] - m[5] * m[7], b = m[5] * m[6] - m[3] * m[8], c = m[3] * m[7] - m[4] * m[6];
    const double det = m[0] * a + m[1] * b + m[2] * c;
    // The cofactors of m, transposed, which divided by the determinant give the inverse.
    const double r[9] = {a, m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
                         b, m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
                         c, m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]};
    for (int i = 0; i < 9; ++i) inv[i] = r[i] / det;
  }
  void Apply(double x, double y, double* s, double* t) const {
    // The divisor varies over a perspective quad, which is what makes the texture steps uneven
    // there. It stays away from zero inside a convex quad, and the reference asks only for points
    // that Inside() has accepted.
    const double w = inv[6] * x + inv[7] * y + inv[8];
    *s = (inv[0] * x + inv[1] * y + inv[2]) / w;
    *t = (inv[3] * x + inv[4] * y + inv[5]) / w;
  }
};

// Counts the edges crossed by a ray going right from the point; an odd count means inside. The
// winding does not matter, so mirrored quads need no special case. In a square from 0 to 10, the
// point (5, 5) has the edge at x = 10 to its right and the one at x = 0 to its left: one crossing,
// inside.
bool Inside(const Corner (&q)[4], double x, double y) {
  bool in = false;
  // Edge i runs from corner j to corner i, with j one behind and starting at the last corner to
  // close the outline. The strict comparison of both ends counts a shared corner once and skips
  // horizontal edges, so the division never meets a zero height.
  for (int i = 0, j = 3; i < 4; j = i++)
    if ((q[i].y > y) != (q[j].y > y) && x < (q[j].x - q[i].x) * (y - q[i].y) / (q[j].y - q[i].y) + q[i].x) in = !in;
  return in;
}

void Bilinear(const PolyFillImage& t, double sx, double sy, double out[4]) {
  // Texel centres lie at half coordinates, hence the 0.5. For sx = 10.75, fx is 10.25: texel 10
  // weighs 0.75 and texel 11 weighs 0.25. Clamping repeats the border texels for samples within
  // half a texel of the rim.
  const double fx = std::clamp(sx - 0.5, 0.0, t.width() - 1.0), fy = std::clamp(sy - 0.5, 0.0, t.height() - 1.0);
  const int px = int(fx), py = int(fy);
  // In the last column px is already the largest index, so the neighbour is the same texel and the
  // read stays inside the row.
  const int qx = std::min(px + 1, t.width() - 1), qy = std::min(py + 1, t.height() - 1);
  const double wx = fx - px, wy = fy - py;
  for (int c = 0; c < 4; ++c)
    out[c] = (1 - wx) * (1 - wy) * t.Row(py)[px * 4 + c] + wx * (1 - wy) * t.Row(py)[qx * 4 + c] +
             (1 - wx) * wy * t.Row(qy)[px * 4 + c] + wx * wy * t.Row(qy)[qx * 4 + c];
}

PolyFillImage PolyFillReference(const PolyFillImage& tex, const Corner (&q)[4]) {
  PolyFillImage out(QZPIXEL_BGRA32, kOutWidth, kOutHeight);
  // The map is solved once and shared by all samples; q must have a nonzero area and be convex.
  const SquareMap map(q);
  for (int y = 0; y < kOutHeight; ++y)
    for (int x = 0; x < kOutWidth; ++x) {
      double sum[4] = {};
      for (int j = 0; j < kSub; ++j)
        for (int i = 0; i < kSub; ++i) {
          // Samples sit at the centres of a 16 x 16 grid, from 1/32 to 31/32 of the pixel, so none
          // falls on a pixel border.
          const double px = x + (i + 0.5) / kSub, py = y + (j + 0.5) / kSub;
          if (!Inside(q, px, py)) continue;
          double s, t, c[4];
          map.Apply(px, py, &s, &t);
          Bilinear(tex, s * tex.width(), t * tex.height(), c);
          for (int k = 0; k < 4; ++k) sum[k] += c[k];
        }
      // Divides by all 256 samples, not by those inside, so samples outside count as transparent
      // black. A pixel half covered gets half the premultiplied colour and half the alpha, which
      // is what blending over an empty frame gives.
      for (int k = 0; k < 4; ++k) out.Row(y)[x * 4 + k] = uint8_t(std::lround(sum[k] / (kSub * kSub)));
    }
  return out;
}

double Psnr(const PolyFillImage& a, const PolyFillImage& b) {
  double squares = 0.0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width() * 4; ++x) {
      const double d = double(a.Row(y)[x]) - b.Row(y)[x];
      squares += d * d;
    }
  const double mse = squares / (a.width() * 4.0 * a.height());
  // Equal images would divide by zero, so they are given 99 dB, which passes the threshold as it
  // should.
  return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The texture scaled by `scale`, turned by `degrees` about its centre, centred at (cx, cy).
void Turned(double degrees, double scale, double cx, double cy, Corner (&q)[4]) {
  // With y running down the frame, a positive angle turns the picture clockwise as seen.
  const double a = degrees * kPi / 180.0, c = std::cos(a), s = std::sin(a);
  const double hw = kTexWidth * scale / 2, hh = kTexHeight * scale / 2;
  // The corners come in the order Vertices() expects: top left, top right, bottom right, bottom
  // left before turning.
  const double box[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
  // Example: the case turned by 90 degrees has half sizes 104 and 78 about (160, 120), so its
  // first corner (-104, -78) lands at (238, 16).
  for (int i = 0; i < 4; ++i) q[i] = Corner{cx + c * box[i][0] - s * box[i][1], cy + s * box[i][0] + c * box[i][1]};
}

struct QuadCase {
  const char* name;
  double degrees, scale, cx, cy;  // a turned rectangle, or
  Corner corners[4];              // these corners when scale is 0
};

// Fractional centres and corners put edges inside pixels, so partial coverage is tested too. The
// upright case has its left edge at 160.3 - 120 = 40.3, and 11 of the 16 sample columns in pixel
// 40 are inside. The mirrored case lists its corners from the top right leftward, which reverses
// both picture and winding.
const QuadCase kQuads[] = {
    {"upright", 0, 1.5, 160.3, 119.7, {}},
    {"turned_30", 30, 1.4, 161, 121, {}},
    {"turned_90", 90, 1.3, 160, 120, {}},
    {"turned_180", 180, 1.2, 159.5, 120.25, {}},
    {"shrunk_turned_10", 10, 0.7, 100, 90, {}},
    {"perspective", 0, 0, 0, 0, {{60.4, 40.2}, {270.8, 20.5}, {300.1, 220.9}, {20.3, 200.6}}},
    {"partly_outside", 30, 2.5, 300, 60, {}},
    {"mirrored_winding", 0, 0, 0, 0, {{250.5, 30.5}, {40.25, 40.75}, {30.5, 210.5}, {260.75, 200.25}}},
};

class PolygonFill : public ::testing::TestWithParam<QuadCase> {};

TEST_P(PolygonFill, MatchesTheSupersampledReference) {
  const QuadCase& c = GetParam();
  Corner q[4];
  if (c.scale > 0)
    Turned(c.degrees, c.scale, c.cx, c.cy, q);
  else
    std::copy(std::begin(c.corners), std::end(c.corners), q);
  const PolyFillImage tex = Texture();
  const PolyFillImage want = PolyFillReference(tex, q);
  // The same quad with one thread and with four, so a fault in how the work is divided shows as a
  // lower figure for four.
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    PolyFillImage got(QZPIXEL_BGRA32, kOutWidth, -kOutHeight);  // top-down, unlike the texture
    const std::vector<PolyFillVertex> v = Vertices(q);
    ASSERT_EQ(TexturedPolygon_Fill(&got.header, got.bytes.data(), 0, &tex.header, tex.bytes.data(), 0, v.data(), 4),
              S_OK);
    const double psnr = Psnr(got, want);
    EXPECT_GE(psnr, 40.0) << c.name << ", " << threads << " threads";
    // Both passes record under one key and the later value replaces the earlier, so the figure of
    // the four-thread pass is what stays in the report.
    RecordProperty(std::string(c.name) + "_psnr", std::to_string(psnr));
    printf("%s: %.2f dB (%d threads)\n", c.name, psnr, threads);
  }
  // The thread count set above outlives the loop, so it is put back to the processor count for the
  // tests that follow.
  omp_set_num_threads(omp_get_num_procs());
}

INSTANTIATE_TEST_SUITE_P(Quads, PolygonFill, ::testing::ValuesIn(kQuads),
                         [](const auto& info) { return std::string(info.param.name); });

// Random convex quads (a turned, stretched and sheared rectangle with moved
// corners) over a table of seeds.
TEST(PolygonFillRandom, ConvexQuadsOfSeeds) {
  const PolyFillImage tex = Texture();
  for (unsigned seed : {1u, 2u, 3u, 5u, 8u, 13u}) {
    std::mt19937 rng(seed);
    // Centres from -40 to 360 across and -30 to 270 down let quads hang over any side of the
    // frame.
    std::uniform_real_distribution<double> angle(0, 360), scale(0.5, 2.0), centre(-40, 360), jitter(-12, 12);
    Corner q[4];
    Turned(angle(rng), scale(rng), centre(rng), centre(rng) * 0.75, q);
    // A corner moves at most about 17 pixels. Even the smallest rectangle, 80 x 60, has its
    // corners 48 pixels from the opposite diagonal, so the quad stays convex, as the projective
    // map needs. Raising the jitter or lowering the scale must keep that margin.
    for (Corner& p : q) p.x += jitter(rng), p.y += jitter(rng);
    const PolyFillImage want = PolyFillReference(tex, q);
    PolyFillImage got(QZPIXEL_BGRA32, kOutWidth, kOutHeight);
    const std::vector<PolyFillVertex> v = Vertices(q);
    ASSERT_EQ(TexturedPolygon_Fill(&got.header, got.bytes.data(), 0, &tex.header, tex.bytes.data(), 0, v.data(), 4),
              S_OK)
        << "seed " << seed;
    EXPECT_GE(Psnr(got, want), 40.0) << "seed " << seed;
  }
}

TEST(PolygonFillEdges, AnUprightQuadOnWholePixelsIsTheRectangleCopy) {
  const PolyFillImage tex = Texture();
  // Scales of 1.75, 2, 0.5 and 1.5. The last rectangle starts left of and above the frame, so
  // clipping must not shift the texture.
  const RECT rects[] = {{20, 16, 300, 226}, {0, 0, kOutWidth, kOutHeight}, {100, 50, 180, 110}, {-40, -30, 200, 150}};
  for (const RECT& r : rects) {
    PolyFillImage copy(QZPIXEL_BGRA32, kOutWidth, kOutHeight), poly(QZPIXEL_BGRA32, kOutWidth, kOutHeight);
    // The copy takes its target in fixed point, so whole pixels are multiplied by the unit.
    const RECT fixed{r.left * QZDIB_FIXED_ONE, r.top * QZDIB_FIXED_ONE, r.right * QZDIB_FIXED_ONE,
                     r.bottom * QZDIB_FIXED_ONE};
    ASSERT_EQ(QzDibCopy(&copy.header, copy.bytes.data(), &fixed, 0, &tex.header, tex.bytes.data(), nullptr, 0,
                        QZDIBCOPY_FIXEDPOINT | QZDIBCOPY_FILTER_BILINEAR, 0.0, 0.0),
              S_OK);
    const Corner q[4] = {{double(r.left), double(r.top)},
                         {double(r.right), double(r.top)},
                         {double(r.right), double(r.bottom)},
                         {double(r.left), double(r.bottom)}};
    const std::vector<PolyFillVertex> v = Vertices(q);
    ASSERT_EQ(TexturedPolygon_Fill(&poly.header, poly.bytes.data(), 0, &tex.header, tex.bytes.data(), 0, v.data(), 4),
              S_OK);
    int worst = 0;
    for (int y = 0; y < kOutHeight; ++y)
      for (int x = 0; x < kOutWidth * 4; ++x)
        worst = std::max(worst, std::abs(int(copy.Row(y)[x]) - int(poly.Row(y)[x])));
    EXPECT_LE(worst, 1) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
}

TEST(PolygonFillEdges, DegenerateAndRefusedPolygonsLeaveTheFrame) {
  const PolyFillImage tex = Texture();
  PolyFillImage frame(QZPIXEL_BGRA32, kOutWidth, kOutHeight);
  // The factor 7 is odd, so the bytes run through all 256 values and a stray write of one constant
  // colour would show against the copy kept below.
  for (size_t i = 0; i < frame.bytes.size(); ++i) frame.bytes[i] = uint8_t(i * 7);
  const std::vector<uint8_t> before = frame.bytes;
  const Corner line[4] = {{10, 10}, {100, 100}, {200, 200}, {50, 50}};     // all on one line
  const Corner point[4] = {{70, 70}, {70, 70}, {70, 70}, {70, 70}};        // one point
  const Corner outside[4] = {{-90, 10}, {-10, 10}, {-10, 90}, {-90, 90}};  // left of the frame
  // These three are accepted with S_OK although they draw nothing: no area, or no overlap with the
  // frame.
  for (const auto* q : {&line, &point, &outside}) {
    const std::vector<PolyFillVertex> v = Vertices(*q);
    EXPECT_EQ(TexturedPolygon_Fill(&frame.header, frame.bytes.data(), 0, &tex.header, tex.bytes.data(), 0, v.data(), 4),
              S_OK);
    EXPECT_EQ(frame.bytes, before);
  }
  const std::vector<PolyFillVertex> v = Vertices(point);
  // A count of 2 cannot form a polygon and is refused as a bad argument, even though the array
  // holds four vertices.
  EXPECT_EQ(TexturedPolygon_Fill(&frame.header, frame.bytes.data(), 0, &tex.header, tex.bytes.data(), 0, v.data(), 2),
            E_INVALIDARG);
  // A 24-bit target is refused as not implemented, with a valid pointer and count, so the pixel
  // type alone decides.
  PolyFillImage rgb(QZPIXEL_BGR24, kOutWidth, kOutHeight);
  EXPECT_EQ(TexturedPolygon_Fill(&rgb.header, rgb.bytes.data(), 0, &tex.header, tex.bytes.data(), 0, v.data(), 4),
            E_NOTIMPL);
  EXPECT_EQ(frame.bytes, before);
}

// The float fill gives the 8-bit fill's values.
TEST(PolygonFillEdges, FloatPixelsFillAsBytesDo) {
  const PolyFillImage tex = Texture();
  PolyFillImage texF(QZPIXEL_RGBAFLOAT, kTexWidth, kTexHeight);
  // Values are copied slot by slot, so blue lands in the float format's first slot. That does no
  // harm, because the fill is compared slot by slot as well.
  for (int y = 0; y < kTexHeight; ++y)
    for (int x = 0; x < kTexWidth * 4; ++x)
      reinterpret_cast<float*>(texF.Row(y))[x] = tex.Row(y)[x] / 255.0f;
  Corner q[4];
  Turned(30, 1.4, 161, 121, q);
  const std::vector<PolyFillVertex> v = Vertices(q);
  PolyFillImage bytes(QZPIXEL_BGRA32, kOutWidth, kOutHeight), floats(QZPIXEL_RGBAFLOAT, kOutWidth, kOutHeight);
  ASSERT_EQ(TexturedPolygon_Fill(&bytes.header, bytes.bytes.data(), 0, &tex.header, tex.bytes.data(), 0, v.data(), 4),
            S_OK);
  ASSERT_EQ(TexturedPolygon_Fill(&floats.header, floats.bytes.data(), 0, &texF.header, texF.bytes.data(), 0, v.data(),
                                 4),
            S_OK);
  // One code of difference is allowed, since the float result is rounded here while the 8-bit fill
  // rounds on its own.
  int worst = 0;
  for (int y = 0; y < kOutHeight; ++y)
    for (int x = 0; x < kOutWidth * 4; ++x)
      worst = std::max(worst, std::abs(int(bytes.Row(y)[x]) -
                                       int(std::lround(reinterpret_cast<const float*>(floats.Row(y))[x] * 255))));
  EXPECT_LE(worst, 1);
}

}  // namespace
