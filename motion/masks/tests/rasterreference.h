// A plain reference rasteriser for the mask tests: the path flattened very
// finely, each pixel sampled at 16 rows of 64 points with the even-odd rule,
// and a direct Gaussian convolution for feathering.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "motion/masks/mask.h"
#include "motion/masks/pathrasterizer.h"

namespace rasterref {

// Expects a closed path, since the last anchor's segment leads back to the first. Each segment
// gives 400 points from t = 0 to 399/400; its end is left out because the next segment begins
// there.
inline std::vector<MaskPoint> Flatten(const Path& p) {
  std::vector<MaskPoint> poly;
  for (int i = 0; i < p.AnchorCount(); ++i) {
    MaskPoint seg[4];
    Path_Segment(p, i, seg);
    for (int k = 0; k < 400; ++k) poly.push_back(Bezier_PointAt(seg, k / 400.0));
  }
  return poly;
}

// Coverage 0..255 (unrounded) of each pixel.
inline std::vector<double> Coverage(const Path& p, int w, int h) {
  std::vector<MaskPoint> poly = Flatten(p);
  std::vector<double> cov(static_cast<size_t>(w) * h, 0.0);
  std::vector<double> xs;
  for (int y = 0; y < h; ++y)
    for (int k = 0; k < 16; ++k) {
      // Samples lie at the centres of the 16 sub-rows, the first at y + 1/32.
      double sy = y + (k + 0.5) / 16;
      xs.clear();
      for (size_t i = 0; i < poly.size(); ++i) {
        const MaskPoint& a = poly[i];
        const MaskPoint& b = poly[(i + 1) % poly.size()];
        // Treating one end as inclusive counts a vertex on the sample row once, not twice.
        // Horizontal edges fail the test, so the division never meets a zero height.
        if ((a.y <= sy) != (b.y <= sy)) xs.push_back(a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y));
      }
      std::sort(xs.begin(), xs.end());
      for (int x = 0; x < w; ++x)
        for (int j = 0; j < 64; ++j) {
          double sx = x + (j + 0.5) / 64;
          // Counts the crossings at or left of the sample; an odd count means inside. The search
          // needs the sorted order.
          int n = static_cast<int>(std::upper_bound(xs.begin(), xs.end(), sx) - xs.begin());
          if (n & 1) cov[static_cast<size_t>(y) * w + x] += 255.0 / (16 * 64);
        }
    }
  return cov;
}

// One pass of a separable blur. The weights reach five sigmas each way (9 pixels for sigma 1.7)
// and are scaled to sum to 1, so flat areas keep their level. Sigma must be above zero. Positions
// past the border repeat the edge pixel.
inline std::vector<double> Blur1D(const std::vector<double>& in, int w, int h, double sigma, bool vertical) {
  int r = static_cast<int>(std::ceil(sigma * 5));
  std::vector<double> k(static_cast<size_t>(2 * r + 1));
  double sum = 0;
  for (int i = -r; i <= r; ++i) sum += k[static_cast<size_t>(i + r)] = std::exp(-i * i / (2 * sigma * sigma));
  for (double& v : k) v /= sum;
  std::vector<double> out(in.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double s = 0;
      for (int i = -r; i <= r; ++i) {
        int xx = vertical ? x : std::clamp(x + i, 0, w - 1), yy = vertical ? std::clamp(y + i, 0, h - 1) : y;
        s += k[static_cast<size_t>(i + r)] * in[static_cast<size_t>(yy) * w + xx];
      }
      out[static_cast<size_t>(y) * w + x] = s;
    }
  return out;
}

// The feathered reference: radii doubled and the table applied for In and Out.
inline std::vector<double> Feathered(const std::vector<double>& cov, int w, int h, int type, double rx, double ry) {
  const uint8_t* table = PathRasterizer_FeatherTable(type);
  // In and Out have a table, Both has none. The parameters are copies, so the caller's radii stay
  // as they were.
  if (table) rx *= 2, ry *= 2;
  std::vector<double> b = Blur1D(Blur1D(cov, w, h, PathRasterizer_SigmaForRadius(rx), false), w, h,
                                 PathRasterizer_SigmaForRadius(ry), true);
  for (double& v : b) {
    double c = std::clamp(v, 0.0, 255.0);
    // Clamping first keeps the rounded index within 0 to 255; 254.5 becomes 255. Without a table
    // the value stays unrounded.
    v = table ? table[static_cast<int>(std::floor(c + 0.5))] : c;
  }
  return b;
}

}  // namespace rasterref
