/*
 * Draws a textured polygon with antialiased edges over a picture, for 32-bit or float pixels. The
 * outline is clipped to the target, while a projective or affine map from output to texture pixels
 * is fitted to the unclipped vertices. Each row then turns the outline's edges into signed
 * coverage changes, whose running sum gives the coverage of each pixel, and blends a bilinear
 * texture sample by that coverage. Rows are processed in parallel; they share the outline, the map
 * and the texture read-only, and each worker has its own accumulation strip.
 */
#include "video/kernels/polyfill.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "kernel/dib/qzdibrowloop.h"
#include "kernel/dib/qzpixeltype.h"

namespace {

constexpr int kMaxClipped = kPolyFillMaxVertices + 4;
constexpr double kMinArea = 1e-9;        // pixels squared: nothing to draw below it
constexpr double kMinPivot = 1e-10;      // relative: the map is not fixed by the vertices
// Rounding can leave the running sum slightly off zero past the right edge; this threshold keeps
// such residue from touching pixels.
constexpr float kMinCoverage = 1.0f / 4096.0f;

struct Point {
  double x, y;
};

// The projective map from output pixel centres to texture pixels (in the
// texture's pixel units, before the half-pixel shift of the bilinear taps).
struct Map {
  // Row by row: m[0..2] give texture x, m[3..5] texture y and m[6..8] the divisor for both.
  double m[9];
};

// Solves the k x k system (row-major, augmented by rhs) by elimination with
// partial pivoting; false when a pivot is tiny against the largest entry.
bool Solve(std::vector<double>& a, std::vector<double>& rhs, int k, double* out) {
  double largest = 0.0;
  for (double v : a) largest = std::max(largest, std::abs(v));
  // Rejects an all-zero matrix. The negated comparisons here and at the pivot also fail on NaN.
  // Both a and rhs are overwritten by the elimination, so a caller needing the matrix again must
  // copy it.
  if (!(largest > 0.0)) return false;
  for (int c = 0; c < k; ++c) {
    int pivot = c;
    for (int r = c + 1; r < k; ++r)
      if (std::abs(a[r * k + c]) > std::abs(a[pivot * k + c])) pivot = r;
    if (!(std::abs(a[pivot * k + c]) > kMinPivot * largest)) return false;
    if (pivot != c) {
      for (int j = 0; j < k; ++j) std::swap(a[c * k + j], a[pivot * k + j]);
      std::swap(rhs[c], rhs[pivot]);
    }
    for (int r = c + 1; r < k; ++r) {
      const double f = a[r * k + c] / a[c * k + c];
      for (int j = c; j < k; ++j) a[r * k + j] -= f * a[c * k + j];
      rhs[r] -= f * rhs[c];
    }
  }
  // Back substitution starts at the last unknown, because each row needs the ones after it.
  for (int c = k - 1; c >= 0; --c) {
    double s = rhs[c];
    for (int j = c + 1; j < k; ++j) s -= a[c * k + j] * out[j];
    out[c] = s / a[c * k + c];
  }
  return true;
}

// Least squares: adds the row (coefficients, value) to the normal equations.
void AddRow(std::vector<double>& ata, std::vector<double>& atb, const double* row, double value, int k) {
  // Adds to what is already there, so both arrays must start at zero.
  for (int i = 0; i < k; ++i) {
    atb[i] += row[i] * value;
    for (int j = 0; j < k; ++j) ata[i * k + j] += row[i] * row[j];
  }
}

// Moves the points to their centroid and scales them to a mean distance of
// sqrt(2), which keeps the normal equations well conditioned: p' = s (p - c).
void Normalise(const std::vector<Point>& p, std::vector<Point>& out, double* cx, double* cy, double* s) {
  // The points must not be empty, since the mean divides by their number. The corners (0,0),
  // (4,0), (4,4), (0,4) have centroid (2,2) and mean distance 2.83, so s is 0.5 and they become
  // (-1,-1) to (1,1).
  double x = 0.0, y = 0.0;
  for (const Point& q : p) x += q.x, y += q.y;
  x /= p.size();
  y /= p.size();
  double d = 0.0;
  for (const Point& q : p) d += std::hypot(q.x - x, q.y - y);
  // If all points coincide, d is 0 and the scale stays 1 instead of dividing by zero.
  d /= p.size();
  *cx = x;
  *cy = y;
  *s = d > 0.0 ? std::sqrt(2.0) / d : 1.0;
  out.resize(p.size());
  for (size_t i = 0; i < p.size(); ++i) out[i] = Point{(p[i].x - x) * *s, (p[i].y - y) * *s};
}

// Fills the map (normalised screen to normalised texture) h[0..7] with h8 = 1.
bool FitProjective(const std::vector<Point>& s, const std::vector<Point>& t, double* h) {
  constexpr int k = 8;
  std::vector<double> ata(k * k, 0.0), atb(k, 0.0);
  // The map u = (h0 x + h1 y + h2) / (h6 x + h7 y + 1) is multiplied by its divisor to become
  // linear in h. Each vertex gives one row for x and one for y, so four vertices supply the eight
  // equations needed.
  for (size_t i = 0; i < s.size(); ++i) {
    const double r1[k] = {s[i].x, s[i].y, 1, 0, 0, 0, -t[i].x * s[i].x, -t[i].x * s[i].y};
    const double r2[k] = {0, 0, 0, s[i].x, s[i].y, 1, -t[i].y * s[i].x, -t[i].y * s[i].y};
    AddRow(ata, atb, r1, t[i].x, k);
    AddRow(ata, atb, r2, t[i].y, k);
  }
  if (!Solve(ata, atb, k, h)) return false;
  // Fixing h8 makes the divisor 1 at the centroid, which is the origin here. Since the divisor is
  // linear, being positive at each vertex makes it positive throughout their convex hull, so no
  // pixel there divides by zero.
  h[8] = 1.0;
  // Every vertex on the same side of the map's horizon.
  for (const Point& p : s)
    if (!(h[6] * p.x + h[7] * p.y + 1.0 > 1e-6)) return false;
  return true;
}

// Texture x and y are independent here, so two systems of three unknowns share one matrix. The
// first solution fills h[0..2], the second h[3..5].
bool FitAffine(const std::vector<Point>& s, const std::vector<Point>& t, double* h) {
  constexpr int k = 3;
  std::vector<double> ata(k * k, 0.0), atu(k, 0.0);
  std::vector<double> atv(k, 0.0);
  for (size_t i = 0; i < s.size(); ++i) {
    const double r[k] = {s[i].x, s[i].y, 1};
    for (int a = 0; a < k; ++a) {
      atu[a] += r[a] * t[i].x;
      atv[a] += r[a] * t[i].y;
      for (int b = 0; b < k; ++b) ata[a * k + b] += r[a] * r[b];
    }
  }
  // Solve destroys its matrix, so the second system needs a copy taken before the first is solved.
  std::vector<double> ata2 = ata;
  if (!Solve(ata, atu, k, h) || !Solve(ata2, atv, k, h + 3)) return false;
  h[6] = h[7] = 0.0;
  h[8] = 1.0;
  return true;
}

// The map from output pixels to texture pixels: T^-1 * H * S.
bool FitMap(const PolyFillVertex* v, int count, int texWidth, int texHeight, Map* map) {
  std::vector<Point> screen(count), texture(count), ns, nt;
  for (int i = 0; i < count; ++i) {
    screen[i] = Point{v[i].x, v[i].y};
    // Texture coordinates are fractions of the texture's size: u = 0.5 in a texture 256 wide is
    // pixel position 128.
    texture[i] = Point{v[i].u * texWidth, v[i].v * texHeight};
  }
  double scx, scy, ss, tcx, tcy, ts;
  Normalise(screen, ns, &scx, &scy, &ss);
  Normalise(texture, nt, &tcx, &tcy, &ts);
  double h[9];
  // Three vertices, or a projective fit that fails, fall back to the affine map. FitAffine writes
  // all nine entries on success, so nothing of a failed projective attempt survives.
  if (!(count >= 4 && FitProjective(ns, nt, h)) && !FitAffine(ns, nt, h)) return false;
  // S = [ss 0 -ss*scx; 0 ss -ss*scy; 0 0 1], T^-1 = [1/ts 0 tcx; 0 1/ts tcy; 0 0 1].
  double hs[9];
  // First H * S: only the last column picks up the shift by the screen centroid.
  for (int r = 0; r < 3; ++r) {
    hs[r * 3 + 0] = h[r * 3 + 0] * ss;
    hs[r * 3 + 1] = h[r * 3 + 1] * ss;
    hs[r * 3 + 2] = h[r * 3 + 2] - h[r * 3 + 0] * ss * scx - h[r * 3 + 1] * ss * scy;
  }
  // Then T^-1 on the left: undoes the texture scale and adds the centroid times the divisor row,
  // as the later division requires.
  for (int c = 0; c < 3; ++c) {
    map->m[0 + c] = hs[0 + c] / ts + tcx * hs[6 + c];
    map->m[3 + c] = hs[3 + c] / ts + tcy * hs[6 + c];
    map->m[6 + c] = hs[6 + c];
  }
  for (double m : map->m)
    if (!std::isfinite(m)) return false;
  return true;
}

// Sutherland-Hodgman clip of the outline to x >= lo (axis 0) or the like.
int ClipAxis(const Point* in, int n, Point* out, int axis, double limit, bool keepAbove) {
  auto value = [axis](const Point& p) { return axis ? p.y : p.x; };
  auto inside = [&](const Point& p) { return keepAbove ? value(p) >= limit : value(p) <= limit; };
  int m = 0;
  // The edge from the last point back to the first is included. Points exactly on the limit count
  // as inside. An empty input yields an empty output. The two arrays must differ, because an edge
  // can write two points while one is read.
  for (int i = 0; i < n; ++i) {
    const Point& a = in[i];
    const Point& b = in[(i + 1) % n];
    const bool ia = inside(a), ib = inside(b);
    if (ia) out[m++] = a;
    if (ia != ib) {
      // The ends lie on different sides of the limit, so the divisor is not zero. From x = -2 to x
      // = 6 with limit 0, t is 0.25.
      const double t = (limit - value(a)) / (value(b) - value(a));
      out[m++] = Point{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
  }
  return m;
}

// Row takes rows counted from the top as displayed: in a bottom-up picture of height 4, row 0 is
// the fourth row in memory.
struct Picture {
  BYTE* pixels;
  ptrdiff_t stride;
  int width, height;
  bool bottomUp;
  BYTE* Row(int shown) const {
    return pixels + static_cast<ptrdiff_t>(bottomUp ? height - 1 - shown : shown) * stride;
  }
};

// A positive biHeight means the rows are stored bottom-up. The const is cast away so that one type
// serves both pictures; the texture is only read.
Picture Describe(const BITMAPINFOHEADER* header, const void* pixels, int stride) {
  return Picture{static_cast<BYTE*>(const_cast<void*>(pixels)), QzDib_DefaultStride(header, stride),
                 static_cast<int>(header->biWidth), std::abs(static_cast<int>(header->biHeight)),
                 header->biHeight > 0};
}

// Adds one edge piece within the row strip to the row's accumulation: its
// signed height d spread over the cells it crosses by the area to their right.
void AccumulatePiece(float* acc, double xTop, double xBottom, double d, int origin) {
  const double x0 = std::min(xTop, xBottom) - origin, x1 = std::max(xTop, xBottom) - origin;
  const double x0floor = std::floor(x0);
  const int x0i = static_cast<int>(x0floor);
  const double x1ceil = std::ceil(x1);
  const int x1i = static_cast<int>(x1ceil);
  // Within one cell, the part right of the edge is d * (1 - mid); the rest goes to the next cell,
  // so the running sum reaches d from there on. An edge from x 2.25 to 2.75 with d = 1 adds 0.5 to
  // cell 2 and 0.5 to cell 3.
  if (x1i <= x0i + 1) {
    const double mid = 0.5 * (xTop + xBottom) - origin - x0floor;
    acc[x0i] += static_cast<float>(d - d * mid);
    acc[x0i + 1] += static_cast<float>(d * mid);
    return;
  }
  // Across several cells, s is the height gained per pixel, and a0 and am are the triangles in the
  // first and last cell. From 0.5 to 2.5 with d = 1, s is 0.5 and cells 0 to 3 get 0.0625, 0.4375,
  // 0.4375 and 0.0625, which add up to 1.
  const double s = 1.0 / (x1 - x0);
  const double x0f = x0 - x0floor;
  const double a0 = 0.5 * s * (1.0 - x0f) * (1.0 - x0f);
  const double x1f = x1 - x1ceil + 1.0;
  const double am = 0.5 * s * x1f * x1f;
  acc[x0i] += static_cast<float>(d * a0);
  if (x1i == x0i + 2) {
    acc[x0i + 1] += static_cast<float>(d * (1.0 - a0 - am));
  } else {
    const double a1 = s * (1.5 - x0f);
    acc[x0i + 1] += static_cast<float>(d * (a1 - a0));
    for (int xi = x0i + 2; xi < x1i - 1; ++xi) acc[xi] += static_cast<float>(d * s);
    const double a2 = a1 + (x1i - x0i - 3) * s;
    acc[x1i - 1] += static_cast<float>(d * (1.0 - a2 - am));
  }
  acc[x1i] += static_cast<float>(d * am);
}

// The bilinear sample of the texture at texture pixel (sx, sy) (centres at
// half pixels), edges repeated, as four floats in the pixel's scale.
template <bool Float>
void Sample(const Picture& tex, double sx, double sy, float out[4]) {
  double fx = sx - 0.5, fy = sy - 0.5;
  // The negated comparisons also send NaN to 0, so the conversion to int below always gets a value
  // inside the texture.
  const double hiX = tex.width - 1, hiY = tex.height - 1;
  if (!(fx >= 0.0)) fx = 0.0;
  if (!(fx <= hiX)) fx = hiX;
  if (!(fy >= 0.0)) fy = 0.0;
  if (!(fy <= hiY)) fy = hiY;
  const int px = static_cast<int>(fx), py = static_cast<int>(fy);
  // At the last column or row the neighbour is the pixel itself, which repeats the edge without
  // reading past it.
  const int qx = std::min(px + 1, tex.width - 1), qy = std::min(py + 1, tex.height - 1);
  const float wx = static_cast<float>(fx - px), wy = static_cast<float>(fy - py);
  const BYTE* r0 = tex.Row(py);
  const BYTE* r1 = tex.Row(qy);
  for (int c = 0; c < 4; ++c) {
    float p00, p10, p01, p11;
    if constexpr (Float) {
      p00 = reinterpret_cast<const float*>(r0)[px * 4 + c];
      p10 = reinterpret_cast<const float*>(r0)[qx * 4 + c];
      p01 = reinterpret_cast<const float*>(r1)[px * 4 + c];
      p11 = reinterpret_cast<const float*>(r1)[qx * 4 + c];
    } else {
      p00 = r0[px * 4 + c];
      p10 = r0[qx * 4 + c];
      p01 = r1[px * 4 + c];
      p11 = r1[qx * 4 + c];
    }
    const float top = p00 + (p10 - p00) * wx;
    const float bottom = p01 + (p11 - p01) * wx;
    out[c] = top + (bottom - top) * wy;
  }
}

struct Outline {
  Point p[kMaxClipped];
  int n;
  int x0, x1;  // columns touched: [x0, x1]
  int y0, y1;  // rows touched: [y0, y1)
};

template <bool Float>
void FillRow(const Picture& dst, const Picture& tex, const Map& map, const Outline& o, int j, float* acc) {
  const int cells = o.x1 - o.x0 + 2;
  // The strip is reused from row to row, so leftovers must be cleared first.
  std::fill(acc, acc + cells, 0.0f);
  const double top = j, bottom = j + 1.0;
  for (int i = 0; i < o.n; ++i) {
    const Point& a = o.p[i];
    const Point& b = o.p[(i + 1) % o.n];
    // A horizontal edge covers no height and would divide by zero in the slope.
    if (a.y == b.y) continue;
    const double lo = std::max(std::min(a.y, b.y), top), hi = std::min(std::max(a.y, b.y), bottom);
    if (!(hi > lo)) continue;
    const double slope = (b.x - a.x) / (b.y - a.y);
    const double xa = a.x + (lo - a.y) * slope, xb = a.x + (hi - a.y) * slope;
    // Downward edges count positive and upward ones negative, so the right side of the outline
    // cancels what the left side added.
    const double d = (b.y > a.y ? 1.0 : -1.0) * (hi - lo);
    // Rounding in the slope could push a crossing slightly outside the outline's columns; the
    // clamp keeps the indices within the strip.
    AccumulatePiece(acc, std::clamp(xa, double(o.x0), double(o.x1)), std::clamp(xb, double(o.x0), double(o.x1)), d,
                    o.x0);
  }
  BYTE* row = dst.Row(j);
  const double cy = j + 0.5;
  float sum = 0.0f;
  // o.x1 can equal the target's width, where the strip has a cell but the row has no pixel.
  for (int x = o.x0; x < std::min(o.x1 + 1, dst.width); ++x) {
    sum += acc[x - o.x0];
    // The absolute value makes both winding directions draw alike.
    const float cover = std::min(1.0f, std::abs(sum));
    if (cover < kMinCoverage) continue;
    const double cx = x + 0.5;
    const double w = map.m[6] * cx + map.m[7] * cy + map.m[8];
    const double inv = w != 0.0 ? 1.0 / w : 0.0;
    float s[4];
    Sample<Float>(tex, (map.m[0] * cx + map.m[1] * cy + map.m[2]) * inv, (map.m[3] * cx + map.m[4] * cy + map.m[5]) * inv,
                  s);
    if constexpr (Float) {
      float* p = reinterpret_cast<float*>(row) + x * 4;
      // Source-over blending with texture colours taken as already multiplied by their alpha, so
      // only the target is scaled by keep.
      const float keep = 1.0f - cover * s[3];
      for (int c = 0; c < 4; ++c) p[c] = s[c] * cover + p[c] * keep;
    } else {
      BYTE* p = row + x * 4;
      const float keep = 1.0f - cover * s[3] * (1.0f / 255.0f);
      for (int c = 0; c < 4; ++c) {
        // The added 0.5 makes the truncating cast round. With s 200, alpha 255, cover 0.5 and
        // target 100, v is 150.5 and 150 is stored.
        const float v = s[c] * cover + p[c] * keep + 0.5f;
        p[c] = static_cast<BYTE>(std::clamp(v, 0.0f, 255.0f));
      }
    }
  }
}

}  // namespace

// Bad arguments give E_INVALIDARG and unsupported or mixed pixel types E_NOTIMPL. A polygon with
// nothing to draw, or with a coordinate that is not finite, returns S_OK and leaves the target
// unchanged.
HRESULT TexturedPolygon_Fill(const BITMAPINFOHEADER* dstHeader, void* dstPixels, int dstStride,
                             const BITMAPINFOHEADER* texHeader, const void* texPixels, int texStride,
                             const PolyFillVertex* vertices, int count) {
  if (!dstHeader || !dstPixels || !texHeader || !texPixels || !vertices || count < 3 ||
      count > kPolyFillMaxVertices || dstHeader->biWidth <= 0 || texHeader->biWidth <= 0 || !dstHeader->biHeight ||
      !texHeader->biHeight)
    return E_INVALIDARG;
  const int type = QzGetPixelType(dstHeader), texType = QzGetPixelType(texHeader);
  const bool bytes = QzPixelType_IsBgra32(type) && QzPixelType_IsBgra32(texType);
  const bool floats = type == QZPIXEL_RGBAFLOAT && texType == QZPIXEL_RGBAFLOAT;
  if (!bytes && !floats) return E_NOTIMPL;
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(vertices[i].x) || !std::isfinite(vertices[i].y) || !std::isfinite(vertices[i].u) ||
        !std::isfinite(vertices[i].v))
      return S_OK;
  const Picture dst = Describe(dstHeader, dstPixels, dstStride);
  const Picture tex = Describe(texHeader, texPixels, texStride);
  // The outline within the target.
  Outline o{};
  Point work[kMaxClipped];
  for (int i = 0; i < count; ++i) o.p[i] = Point{vertices[i].x, vertices[i].y};
  int n = count;
  // The passes alternate between the two arrays, and the even number of them leaves the result in
  // o.p.
  n = ClipAxis(o.p, n, work, 0, 0.0, true);
  n = ClipAxis(work, n, o.p, 0, dst.width, false);
  n = ClipAxis(o.p, n, work, 1, 0.0, true);
  n = ClipAxis(work, n, o.p, 1, dst.height, false);
  if (n < 3) return S_OK;
  o.n = n;
  double area = 0.0, minX = dst.width, maxX = 0.0, minY = dst.height, maxY = 0.0;
  for (int i = 0; i < n; ++i) {
    const Point& a = o.p[i];
    const Point& b = o.p[(i + 1) % n];
    // The shoelace sum is twice the signed area, hence the absolute value and the half in the test
    // below.
    area += a.x * b.y - b.x * a.y;
    minX = std::min(minX, a.x), maxX = std::max(maxX, a.x);
    minY = std::min(minY, a.y), maxY = std::max(maxY, a.y);
  }
  if (!(std::abs(area) * 0.5 > kMinArea)) return S_OK;
  Map map{};
  // The fit uses the original vertices, since clipped points carry no texture coordinates.
  if (!FitMap(vertices, count, tex.width, tex.height, &map)) return S_OK;  // no map: a degenerate polygon
  o.x0 = std::max(0, static_cast<int>(std::floor(minX)));
  o.x1 = std::min(dst.width, static_cast<int>(std::ceil(maxX)));
  o.y0 = std::max(0, static_cast<int>(std::floor(minY)));
  o.y1 = std::min(dst.height, static_cast<int>(std::ceil(maxY)));
  if (o.y1 <= o.y0 || o.x1 < o.x0) return S_OK;
  // One accumulation row per thread.
  const int cells = o.x1 - o.x0 + 2;
  const int threads = QzDib_RowThreads(o.y1 - o.y0);
  std::vector<float> rows;
  try {
    // Allocating all strips before the loop lets a failure be reported before any pixel has
    // changed.
    rows.resize(static_cast<size_t>(cells) * threads);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  float* const base = rows.data();
  // Each offset is a different target row, so workers never write the same pixels, and the worker
  // number selects a strip of its own.
  QzDib_ForEachRowWith(
      o.y1 - o.y0, [&](int worker) { return base + static_cast<size_t>(cells) * worker; },
      [&](float* acc, int offset) {
        const int j = o.y0 + offset;
        if (floats)
          FillRow<true>(dst, tex, map, o, j, acc);
        else
          FillRow<false>(dst, tex, map, o, j, acc);
      });
  return S_OK;
}
