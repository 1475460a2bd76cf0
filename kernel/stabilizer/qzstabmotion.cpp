/*
 * Measures how picture content moves between two frames. ReduceFrame turns a frame into a small
 * luma picture, BuildPyramid halves it repeatedly, and MeasureShift finds the global shift from
 * the coarsest level down to level 0. MeasureMotion starts from that shift, matches blocks on a
 * grid around it and fits a similarity; wherever the fit fails or looks implausible, it hands back
 * the plain shift. Nothing is kept between calls. Results are in level 0 pixels, so a caller that
 * reduced its frames by a factor has to multiply shifts by it.
 */
#include "kernel/stabilizer/qzstabmotion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace qzstab {
namespace {

// Indexed by the accuracy; ReductionFor clamps to 0..5, so the clamp and the number of entries
// have to change together.
constexpr int kReducedWidths[] = {96, 128, 160, 224, 288, 360};
constexpr int kSmallestLevel = 24;   // pixels on the short side of the coarsest level
// An error of one pixel at a level becomes two at the next finer one, which this range can still
// take back.
constexpr int kRefineRange = 2;      // search about the doubled shift of the level below
constexpr int kGridColumns = 6, kGridRows = 4;
constexpr int kBlockSearch = 3;
// In squared luma steps: a block whose values deviate by less than 2 (root mean square) counts as
// flat.
constexpr double kFlatBlockVariance = 4.0;
constexpr double kMaxZoomChange = 0.2, kMaxRollChange = 0.3;  // per frame; more is a failed fit
// Two distinct points already settle the four unknowns of a similarity; four leave the least
// squares something to average.
constexpr size_t kFewestBlocks = 4;

// Luma weights of 8-bit BGR, summing to 256.
constexpr int kBlueWeight = 29, kGreenWeight = 150, kRedWeight = 77;

// Mean absolute difference of `from` at (x, y) and `to` at (x + dx, y + dy)
// over the picture less a margin on every side; the margin is at least the
// shift, so every sample lies inside both.
double Cost(const Luma& from, const Luma& to, int dx, int dy, int margin) {
  const int x0 = margin, x1 = from.width - margin, y0 = margin, y1 = from.height - margin;
  // A margin that eats the whole picture gives the worst cost, so such a shift never wins a strict
  // comparison.
  if (x1 <= x0 || y1 <= y0) return std::numeric_limits<double>::max();
  // Large areas are sampled at every second row and column: 240 x 180 gives 10800 samples instead
  // of 43200. The step depends on the size and margin alone, so costs taken with one margin
  // compare the same samples of `from`.
  const int step = (x1 - x0) * (y1 - y0) > 40000 ? 2 : 1;
  double sum = 0;
  long count = 0;
  for (int y = y0; y < y1; y += step) {
    const float* a = &from.values[static_cast<size_t>(y) * from.width];
    const float* b = &to.values[static_cast<size_t>(y + dy) * to.width + dx];
    for (int x = x0; x < x1; x += step) {
      sum += std::fabs(b[x] - a[x]);
      ++count;
    }
  }
  return count ? sum / count : std::numeric_limits<double>::max();
}

// The sub-pixel place of a minimum from three costs at -1, 0 and +1.
double Parabola(double minus, double centre, double plus) {
  // Costs 4, 1, 2 give d = 4 and (4 - 2) / 8 = 0.25, a quarter pixel towards the cheaper
  // neighbour.
  const double d = minus - 2 * centre + plus;
  // Without upward curvature there is no minimum to place; the negated test also catches NaN.
  if (!(d > 1e-12)) return 0;
  return std::clamp((minus - plus) / (2 * d), -0.5, 0.5);
}

// Sum of absolute differences of a square block of `from` about (cx, cy) and
// the same block of `to` shifted by (dx, dy); the caller keeps it inside.
double BlockCost(const Luma& from, const Luma& to, int cx, int cy, int half, int dx, int dy) {
  // The sum isn't divided by the sample count, since the costs compared with each other come from
  // blocks of one size.
  double sum = 0;
  for (int y = cy - half; y < cy + half; ++y) {
    const float* a = &from.values[static_cast<size_t>(y) * from.width];
    const float* b = &to.values[static_cast<size_t>(y + dy) * to.width + dx];
    for (int x = cx - half; x < cx + half; ++x) sum += std::fabs(b[x] - a[x]);
  }
  return sum;
}

// Mean of the squares less the square of the mean. MeasureMotion uses it to skip blocks without
// texture, which match about equally well at many shifts.
double BlockVariance(const Luma& p, int cx, int cy, int half) {
  double sum = 0, squares = 0;
  int n = 0;
  for (int y = cy - half; y < cy + half; ++y)
    for (int x = cx - half; x < cx + half; ++x) {
      const double v = p.At(x, y);
      sum += v;
      squares += v * v;
      ++n;
    }
  const double mean = sum / n;
  return squares / n - mean * mean;
}

struct Match {
  double x, y;    // block centre in `from`, relative to the picture's centre
  double tx, ty;  // where it went in `to`, relative to the centre
};

// Least squares similarity over the matches (closed form about their means).
bool Fit(const std::vector<Match>& m, bool rollOnly, Similarity* s) {
  if (m.size() < kFewestBlocks) return false;
  double mx = 0, my = 0, nx = 0, ny = 0;
  for (const Match& p : m) {
    mx += p.x;
    my += p.y;
    nx += p.tx;
    ny += p.ty;
  }
  const double n = static_cast<double>(m.size());
  mx /= n;
  my /= n;
  nx /= n;
  ny /= n;
  // With both sets taken about their means the shift drops out. `dot` and `cross` are then sxx
  // times zoom * cos and zoom * sin of the roll: (1, 0) and (-1, 0) going to (0, 1) and (0, -1)
  // give sxx 2, dot 0, cross 2, so a = 0 and b = 1, a quarter turn.
  double sxx = 0, dot = 0, cross = 0;
  for (const Match& p : m) {
    const double x = p.x - mx, y = p.y - my, u = p.tx - nx, v = p.ty - ny;
    sxx += x * x + y * y;
    dot += x * u + y * v;
    cross += x * v - y * u;
  }
  if (!(sxx > 1e-9)) return false;
  double a = dot / sxx, b = cross / sxx;
  // Scaling (a, b) to length 1 keeps the angle and drops the zoom. It has to come before the shift
  // below, which is worked out from the final a and b so that the mean of the sources lands on the
  // mean of the targets.
  if (rollOnly) {
    const double length = std::hypot(a, b);
    if (!(length > 1e-9)) return false;
    a /= length;
    b /= length;
  }
  s->a = a;
  s->b = b;
  s->tx = nx - (a * mx - b * my);
  s->ty = ny - (b * mx + a * my);
  return true;
}

double Residual(const Similarity& s, const Match& p) {
  const double u = s.a * p.x - s.b * p.y + s.tx, v = s.b * p.x + s.a * p.y + s.ty;
  return std::hypot(u - p.tx, v - p.ty);
}

}  // namespace

// A width of 1920 at accuracy 3 gives 1920 / 224 = 8.57, rounded to 9, and so a picture 213 pixels
// wide.
int ReductionFor(int width, int accuracy) {
  const int target = kReducedWidths[std::clamp(accuracy, 0, 5)];
  return std::max(1, static_cast<int>(std::lround(static_cast<double>(width) / target)));
}

bool ReduceFrame(const QzStabFrameDesc& frame, int width, int height, int factor, Luma* out) {
  const int bytes = frame.pixelCode == kQzStabPixelBGRA32 ? 4 : frame.pixelCode == kQzStabPixelBGR24 ? 3 : 0;
  if (!bytes || factor < 1 || !frame.pixels) return false;
  // The division drops an incomplete box at the right and bottom: 1920 by 9 gives 213 boxes over
  // 1917 columns, and the last 3 are not read.
  out->width = width / factor;
  out->height = height / factor;
  if (out->width < 1 || out->height < 1) return false;
  out->values.assign(static_cast<size_t>(out->width) * out->height, 0.0f);
  const auto* base = static_cast<const uint8_t*>(frame.pixels);
  // Undoes both the weights' sum of 256 and the box's factor * factor pixels, so white stays 255.
  const float scale = 1.0f / (256.0f * factor * factor);
  std::vector<int> row(out->width);
  for (int y = 0; y < out->height; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (int k = 0; k < factor; ++k) {
      // `p` runs on through the whole source row: each box takes `factor` pixels and leaves it at
      // the start of the next box.
      const uint8_t* p = base + static_cast<ptrdiff_t>(y * factor + k) * frame.stride;
      for (int x = 0; x < out->width; ++x) {
        int sum = 0;
        for (int j = 0; j < factor; ++j, p += bytes) sum += kBlueWeight * p[0] + kGreenWeight * p[1] + kRedWeight * p[2];
        row[x] += sum;
      }
    }
    float* o = &out->values[static_cast<size_t>(y) * out->width];
    for (int x = 0; x < out->width; ++x) o[x] = row[x] * scale;
  }
  return true;
}

void BuildPyramid(Luma base, Pyramid* out) {
  out->levels.clear();
  out->levels.push_back(std::move(base));
  // Level 0 is kept however small it is. A 213 x 120 base gets 106 x 60 and 53 x 30, then stops
  // because 30 / 2 is below 24.
  while (std::min(out->levels.back().width, out->levels.back().height) / 2 >= kSmallestLevel) {
    // This reference points into the vector and can dangle after the push_back below, so `down` is
    // completed first.
    const Luma& up = out->levels.back();
    Luma down;
    down.width = up.width / 2;
    down.height = up.height / 2;
    down.values.resize(static_cast<size_t>(down.width) * down.height);
    for (int y = 0; y < down.height; ++y)
      for (int x = 0; x < down.width; ++x)
        down.values[static_cast<size_t>(y) * down.width + x] =
            0.25f * (up.At(2 * x, 2 * y) + up.At(2 * x + 1, 2 * y) + up.At(2 * x, 2 * y + 1) + up.At(2 * x + 1, 2 * y + 1));
    out->levels.push_back(std::move(down));
  }
}

// Complex arithmetic: second(first(p)) = A2 * A1 * p + A2 * t1 + t2, so swapping the arguments
// generally changes the result.
Similarity Compose(const Similarity& second, const Similarity& first) {
  Similarity s;
  s.a = second.a * first.a - second.b * first.b;
  s.b = second.a * first.b + second.b * first.a;
  s.tx = second.a * first.tx - second.b * first.ty + second.tx;
  s.ty = second.b * first.tx + second.a * first.ty + second.ty;
  return s;
}

// Solves q = A * p + t for p. With a = 2, b = 0, tx = 4 the result is a = 0.5, tx = -2. A scale
// near zero can't be inverted and gives the identity.
Similarity Inverse(const Similarity& s) {
  const double n = s.a * s.a + s.b * s.b;
  Similarity r;
  if (!(n > 1e-12)) return r;
  r.a = s.a / n;
  r.b = -s.b / n;
  r.tx = -(r.a * s.tx - r.b * s.ty);
  r.ty = -(r.b * s.tx + r.a * s.ty);
  return r;
}

void MeasureShift(const Pyramid& from, const Pyramid& to, int range, double* dx, double* dy) {
  *dx = *dy = 0;
  const size_t levels = std::min(from.levels.size(), to.levels.size());
  if (!levels) return;
  int bx = 0, by = 0;
  {
    const Luma& a = from.levels[levels - 1];
    const Luma& b = to.levels[levels - 1];
    // Capped at a third of the short side so the margin leaves something to compare: a range of 20
    // on 30 rows becomes 10, leaving 10 rows.
    const int r = std::max(1, std::min(range, std::min(a.width, a.height) / 3));
    double best = std::numeric_limits<double>::max();
    for (int y = -r; y <= r; ++y)
      for (int x = -r; x <= r; ++x) {
        const double c = Cost(a, b, x, y, r);
        // Ties go to the smaller shift.
        if (c < best || (c == best && std::abs(x) + std::abs(y) < std::abs(bx) + std::abs(by))) {
          best = c;
          bx = x;
          by = y;
        }
      }
  }
  double fx = 0, fy = 0;
  // The body sees levels - 2 down to 0. A pyramid of one level skips it and reports whole pixels.
  for (size_t l = levels - 1; l-- > 0;) {
    const Luma& a = from.levels[l];
    const Luma& b = to.levels[l];
    // One pixel here is half a pixel of the level below it in size, so a coarse shift of 3 starts
    // the search at 6 and tries 4 to 8.
    const int sx = 2 * bx, sy = 2 * by;
    // Room for the refinement and one pixel more for the parabola's neighbours: a start of (6, -4)
    // gives 9. The cap leaves at least 4 rows and columns to compare.
    const int margin = std::min(std::max(std::abs(sx), std::abs(sy)) + kRefineRange + 1, std::min(a.width, a.height) / 2 - 2);
    double best = std::numeric_limits<double>::max();
    int cx = sx, cy = sy;
    for (int y = sy - kRefineRange; y <= sy + kRefineRange; ++y)
      for (int x = sx - kRefineRange; x <= sx + kRefineRange; ++x) {
        if (std::abs(x) > margin || std::abs(y) > margin) continue;
        const double c = Cost(a, b, x, y, margin);
        if (c < best) {
          best = c;
          cx = x;
          cy = y;
        }
      }
    bx = cx;
    by = cy;
    // Only level 0 needs the fraction, as coarser levels pass on whole pixels. `best` was taken
    // with this same margin, so the three costs are comparable.
    if (l == 0 && std::abs(bx) + 1 <= margin && std::abs(by) + 1 <= margin) {
      fx = Parabola(Cost(a, b, bx - 1, by, margin), best, Cost(a, b, bx + 1, by, margin));
      fy = Parabola(Cost(a, b, bx, by - 1, margin), best, Cost(a, b, bx, by + 1, margin));
    }
  }
  *dx = bx + fx;
  *dy = by + fy;
}

Similarity MeasureMotion(const Pyramid& from, const Pyramid& to, int motionKind, int range) {
  Similarity shift;
  MeasureShift(from, to, range, &shift.tx, &shift.ty);
  if (motionKind != 1 && motionKind != 2) return shift;
  const Luma& a = from.levels[0];
  const Luma& b = to.levels[0];
  const int half = std::max(4, a.width / 20);
  const int gx = static_cast<int>(std::lround(shift.tx)), gy = static_cast<int>(std::lround(shift.ty));
  // The farthest a block's samples get from its centre under the global shift and the search, with
  // a pixel to spare: 5 + 3 + 1 + 10 = 19 for a shift of 5 and a half size of 10.
  const int reach = std::max(std::abs(gx), std::abs(gy)) + kBlockSearch + 1 + half;
  const double cx = (a.width - 1) / 2.0, cy = (a.height - 1) / 2.0;
  std::vector<Match> matches;
  for (int j = 0; j < kGridRows; ++j)
    for (int i = 0; i < kGridColumns; ++i) {
      // Centres of equal columns within the reachable area: width 213 and reach 19 leave 175, so
      // the centres run from 33 to 179.
      const int px = reach + (a.width - 2 * reach) * (2 * i + 1) / (2 * kGridColumns);
      const int py = reach + (a.height - 2 * reach) * (2 * j + 1) / (2 * kGridRows);
      // When the reach takes up more than the picture, each block is skipped here and Fit then
      // refuses for want of matches.
      if (px - reach < 0 || px + reach > a.width || py - reach < 0 || py + reach > a.height) continue;
      if (BlockVariance(a, px, py, half) < kFlatBlockVariance) continue;
      double best = std::numeric_limits<double>::max();
      int ox = gx, oy = gy;
      for (int y = gy - kBlockSearch; y <= gy + kBlockSearch; ++y)
        for (int x = gx - kBlockSearch; x <= gx + kBlockSearch; ++x) {
          const double c = BlockCost(a, b, px, py, half, x, y);
          if (c < best) {
            best = c;
            ox = x;
            oy = y;
          }
        }
      double sx = 0, sy = 0;
      if (std::abs(ox - gx) < kBlockSearch && std::abs(oy - gy) < kBlockSearch) {
        sx = Parabola(BlockCost(a, b, px, py, half, ox - 1, oy), best, BlockCost(a, b, px, py, half, ox + 1, oy));
        sy = Parabola(BlockCost(a, b, px, py, half, ox, oy - 1), best, BlockCost(a, b, px, py, half, ox, oy + 1));
      } else {
        continue;  // at the edge of the search: the block found no match
      }
      matches.push_back({px - cx, py - cy, px - cx + ox + sx, py - cy + oy + sy});
    }
  Similarity fit;
  if (!Fit(matches, motionKind == 1, &fit)) return shift;
  std::vector<double> residuals;
  for (const Match& m : matches) residuals.push_back(Residual(fit, m));
  std::vector<double> sorted = residuals;
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  // Outliers lie beyond 2.5 times the median residual, but never within one pixel: a median of 0.3
  // gives a limit of 1, one of 0.8 gives 2. The median comes from a copy because `residuals` has
  // to stay in the order of `matches`.
  const double limit = std::max(1.0, 2.5 * sorted[sorted.size() / 2]);
  std::vector<Match> kept;
  for (size_t i = 0; i < matches.size(); ++i)
    if (residuals[i] <= limit) kept.push_back(matches[i]);
  // A second fit is needed only if something was dropped. Four matches with one outlier leave
  // three, too few for Fit, and the plain shift is returned.
  if (kept.size() != matches.size() && !Fit(kept, motionKind == 1, &fit)) return shift;
  const double zoom = std::hypot(fit.a, fit.b), roll = std::atan2(fit.b, fit.a);
  if (std::fabs(zoom - 1) > kMaxZoomChange || std::fabs(roll) > kMaxRollChange) return shift;
  return fit;
}

}  // namespace qzstab
