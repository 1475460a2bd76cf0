#include "motion/masks/pathrasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "motion/masks/maskkernels.h"

namespace {

constexpr int kSubScanlines = 16;
constexpr double kFlatness = 0.01;       // pixels between a curve and its chords
constexpr double kHalfUp = 1.5e-8;       // rounds halves up
constexpr double kStraight = 1e-6;       // handles this close to their ends make a line
constexpr int kMaxPiecesPerCubic = 512;
constexpr int kUnit = 256;                         // one pixel on one sub-scanline
constexpr int kFullShift = 12, kFull = 1 << 12;    // 16 sub-scanlines of kUnit
constexpr int kMaxReduction = 8;                   // the feather's largest reduction
constexpr double kReduceAtSigma = 4.5;
constexpr int kStripRows = 64;                     // rows of a strip the row pass turns at once
constexpr int kStripColumns = 64;                  // columns of a strip of the column pass             // a reduction by f needs a deviation of 2 f times this

int RoundHalfUp(double v) { return static_cast<int>(std::floor(v + 0.5 + kHalfUp)); }
int FloorCoord(double v) { return RoundHalfUp(v - 0.499999985); }
int CeilCoord(double v) { return RoundHalfUp(v + 0.499999985); }

// The 128 lower values of the Out mapping; the upper half maps to 255.
constexpr uint8_t kOutLow[128] = {
    0,   1,   3,   6,   9,   12,  16,  20,  24,  29,  33,  38,  42,  47,  52,  56,  61,  66,  71,  75,  80,  84,
    89,  93,  98,  102, 106, 111, 115, 119, 123, 127, 130, 134, 138, 141, 145, 148, 151, 155, 158, 161, 164, 167,
    170, 172, 175, 178, 180, 183, 185, 188, 190, 192, 194, 196, 198, 201, 202, 204, 206, 208, 210, 211, 213, 214,
    216, 217, 219, 220, 222, 223, 224, 225, 227, 228, 229, 230, 231, 232, 233, 234, 235, 236, 236, 237, 238, 239,
    239, 240, 241, 242, 242, 243, 243, 244, 245, 245, 246, 246, 247, 247, 247, 248, 248, 249, 249, 249, 250, 250,
    250, 251, 251, 251, 252, 252, 252, 252, 253, 253, 253, 253, 253, 254, 254, 254, 254, 254};

struct FeatherTables {
  uint8_t out[256], in[256];
  FeatherTables() {
    for (int v = 0; v < 256; ++v) out[v] = v < 128 ? kOutLow[v] : 255;
    for (int v = 0; v < 256; ++v) in[v] = static_cast<uint8_t>(255 - out[255 - v]);
  }
};
const FeatherTables& Tables() {
  static const FeatherTables tables;
  return tables;
}

// The fourth-order recursive Gaussian: causal taps n, feedback d, anti-causal taps m.
struct Deriche {
  double n[4], d[4], m[4];
  double causalGain, antiGain;

  explicit Deriche(double sigma) {
    const double a0 = 1.6803, a1 = 3.735, b0 = 1.783, b1 = 1.723, c0 = -0.6803, c1 = -0.2598, w0 = 0.6318,
                 w1 = 1.997;
    double e0 = std::exp(-b0 / sigma), e1 = std::exp(-b1 / sigma);
    double cw0 = std::cos(w0 / sigma), sw0 = std::sin(w0 / sigma), cw1 = std::cos(w1 / sigma),
           sw1 = std::sin(w1 / sigma);
    n[0] = a0 + c0;
    n[1] = e1 * (c1 * sw1 - (c0 + 2 * a0) * cw1) + e0 * (a1 * sw0 - (2 * c0 + a0) * cw0);
    n[2] = 2 * e0 * e1 * ((a0 + c0) * cw1 * cw0 - a1 * cw1 * sw0 - c1 * cw0 * sw1) + c0 * e0 * e0 + a0 * e1 * e1;
    n[3] = e1 * e0 * e0 * (c1 * sw1 - c0 * cw1) + e0 * e1 * e1 * (a1 * sw0 - a0 * cw0);
    d[0] = -2 * e1 * cw1 - 2 * e0 * cw0;
    d[1] = 4 * cw1 * cw0 * e0 * e1 + e1 * e1 + e0 * e0;
    d[2] = -2 * cw0 * e0 * e1 * e1 - 2 * cw1 * e1 * e0 * e0;
    d[3] = e0 * e0 * e1 * e1;
    for (int i = 0; i < 3; ++i) m[i] = n[i + 1] - d[i] * n[0];
    m[3] = -d[3] * n[0];
    double amplitude = 1.0 / (sigma * 2.50662827463);
    for (double& v : n) v *= amplitude;
    for (double& v : m) v *= amplitude;
    double feedback = 1 + d[0] + d[1] + d[2] + d[3];
    if (std::fabs(feedback) < 1e-15) feedback = 1;
    causalGain = (n[0] + n[1] + n[2] + n[3]) / feedback;
    antiGain = (m[0] + m[1] + m[2] + m[3]) / feedback;
    // Exact unit gain, so that a flat area keeps its value.
    double total = causalGain + antiGain;
    if (total > 1e-15) {
      for (double& v : n) v /= total;
      for (double& v : m) v /= total;
      causalGain /= total, antiGain /= total;
    }
  }

  // One line of count samples at in[i * inStep] into out[i * outStep].
  template <typename In, typename Out>
  void Line(const In* in, int inStep, Out* out, int outStep, int count, double* causal) const {
    double x1 = in[0], x2 = x1, x3 = x1, start = in[0] * causalGain;
    double y1 = start, y2 = start, y3 = start, y4 = start;
    for (int i = 0; i < count; ++i) {
      double x0 = in[i * inStep];
      double y = n[0] * x0 + n[1] * x1 + n[2] * x2 + n[3] * x3 - d[0] * y1 - d[1] * y2 - d[2] * y3 - d[3] * y4;
      if (std::fabs(y) <= 1e-15) y = 0;
      causal[i] = y;
      x3 = x2, x2 = x1, x1 = x0, y4 = y3, y3 = y2, y2 = y1, y1 = y;
    }
    double last = in[(count - 1) * inStep], end = last * antiGain;
    x1 = x2 = x3 = last;
    double x4 = last;
    y1 = y2 = y3 = y4 = end;
    for (int i = count - 1; i >= 0; --i) {
      double y = m[0] * x1 + m[1] * x2 + m[2] * x3 + m[3] * x4 - d[0] * y1 - d[1] * y2 - d[2] * y3 - d[3] * y4;
      if (std::fabs(y) <= 1e-15) y = 0;
      out[i * outStep] = static_cast<Out>(causal[i] + y);
      x4 = x3, x3 = x2, x2 = x1, x1 = in[i * inStep], y4 = y3, y3 = y2, y2 = y1, y1 = y;
    }
  }
};

// The float taps of the filter for the column passes.
FeatherFilter FloatFilter(const Deriche& g) {
  FeatherFilter f{};
  for (int i = 0; i < 4; ++i)
    f.n[i] = static_cast<float>(g.n[i]), f.m[i] = static_cast<float>(g.m[i]), f.d[i] = static_cast<float>(g.d[i]);
  f.causalGain = static_cast<float>(g.causalGain), f.antiGain = static_cast<float>(g.antiGain);
  return f;
}

}  // namespace

double PathRasterizer_SigmaForRadius(double radius) {
  double sigma = std::fabs(radius) / std::sqrt(2 * std::log(255.0));
  return sigma < 0.6 ? 0.6 : sigma;
}

FeatherFilter PathRasterizer_FeatherFilter(double sigma) { return FloatFilter(Deriche(sigma)); }

const uint8_t* PathRasterizer_FeatherTable(int featherType) {
  if (featherType == kFeatherIn) return Tables().in;
  if (featherType == kFeatherOut) return Tables().out;
  return nullptr;
}

void PathRasterizer::AddEdge(const MaskPoint& a, const MaskPoint& b) {
  if (a.y == b.y) return;  // horizontal: crosses no sample row
  Edge e = a.y < b.y ? Edge{a.x, a.y, b.x, b.y, 0} : Edge{b.x, b.y, a.x, a.y, 0};
  e.dxdy = (e.x1 - e.x0) / (e.y1 - e.y0);
  edges_.push_back(e);
}

void PathRasterizer::FlattenCubic(const MaskPoint p[4]) {
  bool straight = std::fabs(p[0].x - p[1].x) < kStraight && std::fabs(p[0].y - p[1].y) < kStraight &&
                  std::fabs(p[2].x - p[3].x) < kStraight && std::fabs(p[2].y - p[3].y) < kStraight;
  if (straight) {
    AddEdge(p[0], p[3]);
    return;
  }
  // Wang's bound on the pieces that keep the chords within the flatness.
  double ddx = std::max(std::fabs(p[0].x - 2 * p[1].x + p[2].x), std::fabs(p[1].x - 2 * p[2].x + p[3].x));
  double ddy = std::max(std::fabs(p[0].y - 2 * p[1].y + p[2].y), std::fabs(p[1].y - 2 * p[2].y + p[3].y));
  double l = std::sqrt(ddx * ddx + ddy * ddy);
  int pieces = static_cast<int>(std::ceil(std::sqrt(0.75 * l / kFlatness)));
  pieces = std::clamp(pieces, 1, kMaxPiecesPerCubic);
  MaskPoint prev = p[0];
  for (int i = 1; i <= pieces; ++i) {
    MaskPoint q = i == pieces ? p[3] : Bezier_PointAt(p, static_cast<double>(i) / pieces);
    AddEdge(prev, q);
    prev = q;
  }
}

void PathRasterizer::BuildEdges(const Path* path, const double* scale, const double* offset) {
  edges_.clear();
  double sx = scale ? scale[0] : 1, sy = scale ? scale[1] : 1, ox = offset ? offset[0] : 0,
         oy = offset ? offset[1] : 0;
  minX_ = minY_ = 1e300, maxX_ = maxY_ = -1e300;
  for (int i = 0; i < path->AnchorCount(); ++i) {
    MaskPoint seg[4];
    Path_Segment(*path, i, seg);
    for (MaskPoint& q : seg) {
      q = {q.x * sx + ox, q.y * sy + oy};
      minX_ = std::min(minX_, q.x), maxX_ = std::max(maxX_, q.x);
      minY_ = std::min(minY_, q.y), maxY_ = std::max(maxY_, q.y);
    }
    FlattenCubic(seg);
  }
  std::sort(edges_.begin(), edges_.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
}

// The crossings of one row's sample lines, each line's in the order of the
// active edges. The plain version tests every active edge on every line.
void PathRasterizer::CrossingsBySample(int y, int samples, bool antiAlias) {
  const size_t cap = active_.size();
  for (int k = 0; k < samples; ++k) {
    const double sy = antiAlias ? y + (k + 0.5) / kSubScanlines : y + 0.5;
    double* xs = &crossings_[static_cast<size_t>(k) * cap];
    int count = 0;
    for (int i : active_) {
      const Edge& e = edges_[i];
      if (sy >= e.y0 && sy < e.y1) xs[count++] = e.x0 + (sy - e.y0) * e.dxdy;
    }
    counts_[k] = count;
  }
}

// The same crossings without a branch per edge: every active edge's
// crossing is written, and kept only when the line meets the edge.
void PathRasterizer::CrossingsBySampleUnbranched(int y, int samples, bool antiAlias) {
  const size_t cap = active_.size();
  // The active edges side by side, so that each line reads them in order.
  spans_.resize(cap);
  for (size_t i = 0; i < cap; ++i) spans_[i] = edges_[static_cast<size_t>(active_[i])];
  const Edge* spans = spans_.data();
  for (int k = 0; k < samples; ++k) {
    const double sy = antiAlias ? y + (k + 0.5) / kSubScanlines : y + 0.5;
    double* xs = &crossings_[static_cast<size_t>(k) * cap];
    size_t count = 0;
    for (size_t i = 0; i < cap; ++i) {
      const Edge& e = spans[i];
      xs[count] = e.x0 + (sy - e.y0) * e.dxdy;
      count += static_cast<size_t>((sy >= e.y0) & (sy < e.y1));
    }
    counts_[k] = static_cast<int>(count);
  }
}

bool PathRasterizer::SpansOfTwoCrossings(size_t cap, int width, int* lo, int* hi, int* leftMost, int* rightLeast) {
  double x0[kSubScanlines], x1[kSubScanlines];
  for (int k = 0; k < kSubScanlines; ++k) {
    if (counts_[k] != 2) return false;
    const double* xs = &crossings_[static_cast<size_t>(k) * cap];
    x0[k] = std::min(xs[0], xs[1]), x1[k] = std::max(xs[0], xs[1]);
  }
  const double right = width;
  bool empty = false;
  for (int k = 0; k < kSubScanlines; ++k) {
    x0[k] = std::clamp(x0[k], 0.0, right), x1[k] = std::clamp(x1[k], 0.0, right);
    empty |= x1[k] <= x0[k];
  }
  if (empty) return false;
  int i0[kSubScanlines], i1[kSubScanlines], f0[kSubScanlines], f1[kSubScanlines];
  for (int k = 0; k < kSubScanlines; ++k) {
    i0[k] = static_cast<int>(x0[k]), i1[k] = static_cast<int>(x1[k]);
    f0[k] = static_cast<int>((x0[k] - i0[k]) * kUnit + 0.5), f1[k] = static_cast<int>((x1[k] - i1[k]) * kUnit + 0.5);
  }
  int32_t* cover = cover_.data();
  for (int k = 0; k < kSubScanlines; ++k) {
    cover[i0[k]] += kUnit - f0[k], cover[i0[k] + 1] += f0[k];
    cover[i1[k]] -= kUnit - f1[k], cover[i1[k] + 1] -= f1[k];
    *lo = std::min(*lo, i0[k]), *hi = std::max(*hi, i1[k] + 1);
    *leftMost = std::max(*leftMost, i0[k] + 1), *rightLeast = std::min(*rightLeast, i1[k]);
  }
  return true;
}

void PathRasterizer::FillRows(int width, int top, int bottom, uint8_t* buffer, int stride, bool antiAlias) {
  size_t next = 0;
  active_.clear();
  if (cover_.size() < static_cast<size_t>(width) + 2) cover_.assign(static_cast<size_t>(width) + 2, 0);
  const int samples = antiAlias ? kSubScanlines : 1;
  const bool plain = MaskKernels_Isa() == kMaskIsaPortable;
  int32_t* cover = cover_.data();
  for (int y = top; y < bottom; ++y) {
    // Edges that reach into this row join; finished ones leave.
    while (next < edges_.size() && edges_[next].y0 < y + 1) active_.push_back(static_cast<int>(next++));
    active_.erase(std::remove_if(active_.begin(), active_.end(), [&](int i) { return edges_[i].y1 <= y; }),
                  active_.end());
    if (active_.empty()) continue;
    const size_t cap = active_.size();
    if (crossings_.size() < cap * kSubScanlines) crossings_.resize(cap * kSubScanlines);
    if (plain) CrossingsBySample(y, samples, antiAlias);
    else CrossingsBySampleUnbranched(y, samples, antiAlias);
    uint8_t* row = buffer + static_cast<ptrdiff_t>(y) * stride;
    int lo = width, hi = -1;
    // When every sub-scanline crosses the row once in and once out, the
    // pixels between the last entry and the first exit are wholly covered.
    int pairs = 0, leftMost = -1, rightLeast = width + 1;
    // The common row of a simple shape: each sub-scanline enters once and
    // leaves once. The fast versions work its sixteen spans out side by side
    // (the same operations on each), then add their deltas.
    const bool twoEach = !plain && antiAlias && SpansOfTwoCrossings(cap, width, &lo, &hi, &leftMost, &rightLeast);
    if (twoEach) pairs = samples;
    for (int k = 0; !twoEach && k < samples; ++k) {
      const size_t count = static_cast<size_t>(counts_[k]);
      if (count < 2) continue;
      double* xs = &crossings_[static_cast<size_t>(k) * cap];
      if (count > 2) std::sort(xs, xs + count);
      for (size_t c = 0; c + 1 < count; c += 2) {
        double x0, x1;
        if (count == 2) x0 = std::min(xs[0], xs[1]), x1 = std::max(xs[0], xs[1]);
        else x0 = xs[c], x1 = xs[c + 1];
        if (!antiAlias) {
          int a = std::max(0, RoundHalfUp(x0)), b = std::min(width, RoundHalfUp(x1));
          if (a >= width) break;
          for (int x = a; x < b; ++x) row[x] = 255;
          continue;
        }
        x0 = std::clamp(x0, 0.0, static_cast<double>(width));
        x1 = std::clamp(x1, 0.0, static_cast<double>(width));
        if (x1 <= x0) continue;
        // Fixed point: a whole pixel on one sub-scanline is kUnit.
        int i0 = static_cast<int>(x0), i1 = static_cast<int>(x1);
        int f0 = static_cast<int>((x0 - i0) * kUnit + 0.5), f1 = static_cast<int>((x1 - i1) * kUnit + 0.5);
        cover[i0] += kUnit - f0, cover[i0 + 1] += f0;
        cover[i1] -= kUnit - f1, cover[i1 + 1] -= f1;
        lo = std::min(lo, i0), hi = std::max(hi, i1 + 1);
        if (count == 2) ++pairs, leftMost = std::max(leftMost, i0 + 1), rightLeast = std::min(rightLeast, i1);
      }
    }
    if (hi < 0) continue;
    int32_t sum = 0;
    int end = std::min(hi, width - 1);
    auto accumulate = [&](int from, int to) {
      for (int x = from; x <= to; ++x) {
        sum += cover[x];
        cover[x] = 0;
        int v = ((sum * 255 + kFull / 2) >> kFullShift) + row[x];
        row[x] = static_cast<uint8_t>(v > 255 ? 255 : (v < 0 ? 0 : v));
      }
    };
    if (antiAlias && !plain && pairs == samples && leftMost + 1 < rightLeast && rightLeast <= end) {
      // No deltas inside, and the sum there is a whole pixel on every
      // sub-scanline. (The plain version adds them up all the same.)
      accumulate(lo, leftMost);
      std::memset(row + leftMost + 1, 255, static_cast<size_t>(rightLeast - leftMost - 1));
      accumulate(rightLeast, end);
    } else {
      accumulate(lo, end);
    }
    for (int x = end + 1; x <= hi; ++x) cover[x] = 0;
  }
}

void PathRasterizer::Feather(int width, int height, uint8_t* buffer, int stride, int featherType,
                             const double* radius, MaskRect* rect) {
  double rx = std::fabs(radius[0]), ry = std::fabs(radius[1]);
  const uint8_t* table = PathRasterizer_FeatherTable(featherType);
  if (table) rx *= 2, ry *= 2;
  // Beyond the radius the blur of the path adds less than half a level.
  int mx = static_cast<int>(std::ceil(rx)) + 2, my = static_cast<int>(std::ceil(ry)) + 2;
  int left = std::max(0, FloorCoord(minX_) - mx), right = std::min(width, CeilCoord(maxX_) + mx);
  int top = std::max(0, FloorCoord(minY_) - my), bottom = std::min(height, CeilCoord(maxY_) + my);
  *rect = MaskRect{left, top, right, bottom};
  if (right <= left || bottom <= top) return;
  const int w = right - left, h = bottom - top;
  const double sx = PathRasterizer_SigmaForRadius(rx), sy = PathRasterizer_SigmaForRadius(ry);
  // Wide blurs run on a picture reduced by f in each direction (box averages),
  // blurred by what is left of the deviation after the box and the bilinear
  // enlargement, then enlarged again: the same Gaussian within a fraction of
  // a level, at a fraction of the work.
  int f = 1;
  while (f < kMaxReduction && std::min(sx, sy) >= kReduceAtSigma * f * 2) f *= 2;
  const int lw = (w + f - 1) / f, lh = (h + f - 1) / f;
  const size_t area = static_cast<size_t>(lw) * lh;
  auto reduced = [&](double sigma) {
    if (f == 1) return sigma;
    double v = (sigma * sigma - (f * f - 1) / 12.0 - f * f / 6.0) / (f * f);
    return v > 0.36 ? std::sqrt(v) : 0.6;
  };
  const FeatherFilter horizontal = FloatFilter(Deriche(reduced(sx))), vertical = FloatFilter(Deriche(reduced(sy)));
  line_.resize(area);
  work_.resize(area);
  lineOut_.resize(static_cast<size_t>(std::max(lw, lh)) * 6);
  std::vector<float>& t = transposed_;
  t.resize(area);
  const uint8_t* corner = buffer + static_cast<ptrdiff_t>(top) * stride + left;
  if (f == 1) {
    // The rows blurred a strip at a time: a strip's rows become columns, so
    // that the pass runs down them, and come back into the rows of work_.
    // Each row is filtered on its own, so strips give the same floats as the
    // whole picture turned at once, from a strip that stays in the cache.
    // Rows the path left empty blur to nothing, so the fast versions only
    // clear them (the plain version filters every row).
    int from = 0, to = h;
    if (MaskKernels_Isa() != kMaskIsaPortable) {
      from = std::clamp(fillTop_ - top, 0, h), to = std::clamp(fillBottom_ - top, from, h);
      std::fill(work_.begin(), work_.begin() + static_cast<ptrdiff_t>(from) * w, 0.0f);
      std::fill(work_.begin() + static_cast<ptrdiff_t>(to) * w, work_.begin() + static_cast<ptrdiff_t>(h) * w, 0.0f);
    }
    for (int y = from; y < to; y += kStripRows) {
      const int rows = std::min(kStripRows, to - y);
      FeatherBytesToColumns(corner + static_cast<ptrdiff_t>(y) * stride, stride, w, rows, t.data());
      FeatherColumns(horizontal, t.data(), line_.data(), rows, w, rows, lineOut_.data());
      FeatherColumnsToRows(line_.data(), w, rows, work_.data() + static_cast<size_t>(y) * w);
    }
  } else {
    // Cell sums of at most 64 bytes are whole numbers below 2^24, so float
    // sums in any order are exact: they are added up as integers.
    int shift = 0;
    while ((1 << shift) < f) ++shift;
    sums_.assign(static_cast<size_t>(lw), 0);
    for (int j = 0; j < lh; ++j) {
      const int y0 = j * f, y1 = std::min(h, y0 + f);
      for (int y = y0; y < y1; ++y) {
        const uint8_t* row = corner + static_cast<ptrdiff_t>(y) * stride;
        FeatherSumCells(row, w, shift, sums_.data());
      }
      // Each cell averages what it holds (partial cells at the right and
      // bottom edges hold fewer).
      float* low = &work_[static_cast<size_t>(j) * lw];
      const int ch = y1 - y0;
      for (int i = 0; i < lw; ++i) {
        const int cw = std::min(f, w - i * f);
        low[i] = static_cast<float>(sums_[static_cast<size_t>(i)]) / static_cast<float>(cw * ch);
        sums_[static_cast<size_t>(i)] = 0;
      }
    }
    // Rows become columns, so both passes run down columns.
    for (int y = 0; y < lh; ++y)
      for (int x = 0; x < lw; ++x) t[static_cast<size_t>(x) * lh + y] = work_[static_cast<size_t>(y) * lw + x];
    FeatherColumns(horizontal, t.data(), line_.data(), lh, lw, lh, lineOut_.data());
    FeatherColumnsToRows(line_.data(), lw, lh, work_.data());
  }
  // The columns a strip at a time too, so that a strip's causal results are
  // still in the cache when the anti-causal pass adds to them.
  for (int x = 0; x < lw; x += kStripColumns)
    FeatherColumns(vertical, work_.data() + x, line_.data() + x, std::min(kStripColumns, lw - x), lh, lw,
                   lineOut_.data());
  if (f == 1) {
    for (int y = 0; y < h; ++y)
      FeatherStoreRow(&line_[static_cast<size_t>(y) * w], w, table,
                      buffer + static_cast<ptrdiff_t>(top + y) * stride + left);
    return;
  }
  // Bilinear enlargement: a low cell's value sits at its cell's centre. The
  // column weights are worked out once.
  const float half = (f - 1) / 2.0f, inv = 1.0f / f;
  auto cell = [&](int p, int count, int* a, int* b, float* t) {
    float u = (p - half) * inv;
    int i0 = u < 0 ? -1 : static_cast<int>(u);
    *t = u - static_cast<float>(i0);
    *a = std::clamp(i0, 0, count - 1), *b = std::clamp(i0 + 1, 0, count - 1);
  };
  columnA_.resize(static_cast<size_t>(w));
  columnB_.resize(static_cast<size_t>(w));
  columnT_.resize(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x) cell(x, lw, &columnA_[static_cast<size_t>(x)], &columnB_[static_cast<size_t>(x)], &columnT_[static_cast<size_t>(x)]);
  wide_.resize(static_cast<size_t>(w));
  std::vector<float>& mixed = transposed_;
  mixed.resize(static_cast<size_t>(lw));
  for (int y = 0; y < h; ++y) {
    int ja, jb;
    float ty;
    cell(y, lh, &ja, &jb, &ty);
    const float* ra = &line_[static_cast<size_t>(ja) * lw];
    const float* rb = &line_[static_cast<size_t>(jb) * lw];
    for (int i = 0; i < lw; ++i) mixed[static_cast<size_t>(i)] = ra[i] + ty * (rb[i] - ra[i]);
    FeatherWidenRow(mixed.data(), columnA_.data(), columnB_.data(), columnT_.data(), w, wide_.data());
    FeatherStoreRow(wide_.data(), w, table, buffer + static_cast<ptrdiff_t>(top + y) * stride + left);
  }
}

HRESULT PathRasterizer::Rasterize(const Path* path, int width, int height, uint8_t* buffer, int stride,
                                  const double* scale, const double* offset, int antiAlias, int featherType,
                                  const double* featherRadius, MaskRect* rect) {
  MaskRect none{0, 0, 0, 0};
  if (!rect) rect = &none;
  *rect = none;
  if (!path || !buffer || width <= 0 || height <= 0) return E_INVALIDARG;
  if (!path->IsDrawable()) return 1;
  try {
    BuildEdges(path, scale, offset);
    int top = std::max(0, FloorCoord(minY_)), bottom = std::min(height, CeilCoord(maxY_));
    int left = std::max(0, FloorCoord(minX_)), right = std::min(width, CeilCoord(maxX_));
    fillTop_ = fillBottom_ = 0;
    if (top < bottom && left < right) {
      FillRows(width, top, bottom, buffer, stride, antiAlias != 0);
      fillTop_ = top, fillBottom_ = bottom;
    }
    if (featherType != kFeatherNone && featherRadius) Feather(width, height, buffer, stride, featherType, featherRadius, rect);
    else if (top < bottom && left < right) *rect = MaskRect{left, top, right, bottom};
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
