// Anti-aliased rings and lines of the scope graticules.
#include "preview/scopes/scopeaadraw.h"

#include <algorithm>
#include <cmath>

namespace {

// Distance from the radius, in pixels, at which a ring pixel's weight reaches 0.
constexpr double kRingSoftness = 0.9;
constexpr uint32_t kFullCoverage = 0xFFFF;
// Leaves the position within a pixel in the low four bits, which Step masks with 15 to index the
// table.
constexpr int32_t kSubShift = 10;  // fixed point to sixteenths of a pixel

inline bool Inside(const ScopeRect& r, int32_t x, int32_t y) {
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

inline uint8_t BlendRound(double weight, uint8_t colour, uint8_t old) {
  const double v = weight * colour + (1.0 - weight) * old;
  return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// One ring pixel: its weight from the distance of its centre.
inline void RingPixel(const ScopeImage& image, int32_t x, int32_t y, double cx, double cy, double radius,
                      COLORREF colour, bool strict) {
  // The half moves from the pixel's corner to its centre.
  const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
  const double r2 = dx * dx + dy * dy;
  const double lo = (radius - 1.0) * (radius - 1.0), hi = (radius + 1.0) * (radius + 1.0);
  // Squared distances spare most pixels the square root. Whether a distance of exactly one pixel
  // passes makes no difference to the picture, since the weight is already 0 at 0.9.
  if (strict ? (r2 <= lo || r2 >= hi) : (r2 < lo || r2 > hi)) return;
  const double alpha = std::clamp(1.0 - std::fabs(std::sqrt(r2) - radius) / kRingSoftness, 0.0, 1.0);
  if (alpha <= 0.0) return;
  // The root lifts the soft edge: with radius 10 and a centre 10.45 away, alpha is 0.5 and the
  // blend weight about 0.71.
  const double w = std::sqrt(alpha);
  uint8_t* p = image.Pixel(x, y);
  p[0] = BlendRound(w, GetBValue(colour), p[0]);
  p[1] = BlendRound(w, GetGValue(colour), p[1]);
  p[2] = BlendRound(w, GetRValue(colour), p[2]);
}

// The result has inclusive edges. A clip wholly outside the image yields right below left or
// bottom below top, so the drawing loops do not run.
ScopeRect ClipToImage(const ScopeImage& image, const ScopeRect& clip) {
  return ScopeRect{std::max(0, clip.left), std::max(0, clip.top), std::min(image.width - 1, clip.right),
                   std::min(image.height - 1, clip.bottom)};
}

}  // namespace

void AaRing_Draw(const ScopeImage& image, double cx, double cy, double radius, COLORREF colour,
                 const ScopeRect& clip) {
  if (radius <= 0.0) return;
  const ScopeRect c = ClipToImage(image, clip);
  const int32_t x0 = std::max(c.left, static_cast<int32_t>(std::floor(cx - radius - 2)));
  const int32_t x1 = std::min(c.right, static_cast<int32_t>(std::ceil(cx + radius + 2)));
  const int32_t y0 = std::max(c.top, static_cast<int32_t>(std::floor(cy - radius - 2)));
  const int32_t y1 = std::min(c.bottom, static_cast<int32_t>(std::ceil(cy + radius + 2)));
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) RingPixel(image, x, y, cx, cy, radius, colour, false);
}

// Draws the part of the ring inside the box spanned by two opposite corners, given in either
// order. Each pixel is computed from its own position and old value, so rows can be shared among
// threads.
void AaRing_DrawPart(const ScopeImage& image, double cx, double cy, double radius, double x1, double y1, double x2,
                     double y2, COLORREF colour, const ScopeRect& clip) {
  if (radius < 1.0) return;
  const ScopeRect c = ClipToImage(image, clip);
  const int32_t bx0 = std::max(c.left, static_cast<int32_t>(std::floor(std::min(x1, x2))));
  const int32_t bx1 = std::min(c.right, static_cast<int32_t>(std::ceil(std::max(x1, x2))));
  const int32_t by0 = std::max(c.top, static_cast<int32_t>(std::floor(std::min(y1, y2))));
  const int32_t by1 = std::min(c.bottom, static_cast<int32_t>(std::ceil(std::max(y1, y2))));
#pragma omp parallel for schedule(static) if ((by1 - by0) * (bx1 - bx0) > 65536)
  for (int32_t y = by0; y <= by1; ++y)
    for (int32_t x = bx0; x <= bx1; ++x) RingPixel(image, x, y, cx, cy, radius, colour, true);
}

void AaLine_Draw(const ScopeRect& clip, const ScopeImage& image, double x1, double y1, double x2, double y2,
                 COLORREF colour) {
  if (clip.right <= clip.left || clip.bottom <= clip.top) return;
  // Ordering the ends by x lets the left edge concern the first end alone and the right edge the
  // second.
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  // End points stop one short of right and bottom: a clip from 0 to 100 limits them to 0 to 99.
  // The pixel test in the loop uses inclusive edges instead.
  const double left = clip.left, right = clip.right - 1, top = clip.top, bottom = clip.bottom - 1;
  if (x2 < left || x1 > right) return;
  // A vertical line has no finite slope, so it must not reach the division below.
  if (x1 == x2) {
    y1 = std::clamp(y1, top, bottom);
    y2 = std::clamp(y2, top, bottom);
  } else {
    const double slope = (y2 - y1) / (x2 - x1);
    // From (-10, 0) to (10, 20) with left at 0, the slope is 1 and the start becomes (0, 10).
    if (x1 < left) {
      y1 += (left - x1) * slope;
      x1 = left;
    }
    if (x2 > right) {
      y2 -= (x2 - right) * slope;
      x2 = right;
    }
  }
  // Then y, moving the clipped end along the line.
  auto clipY = [&](double& xa, double& ya, double xb, double yb) {
    const double limit = ya < top ? top : ya > bottom ? bottom : ya;
    if (limit == ya) return true;
    if (yb == ya) return false;
    xa += (limit - ya) * (xb - xa) / (yb - ya);
    ya = limit;
    return true;
  };
  // Must precede clipY, which would otherwise carry an end past the other one to reach an edge the
  // line never touches.
  if ((y1 < top && y2 < top) || (y1 > bottom && y2 > bottom)) return;
  if (!clipY(x1, y1, x2, y2) || !clipY(x2, y2, x1, y1)) return;
  AaLineRasterizer r;
  // A width of 65 gives a half width of 65 * 16 / 100 = 10 sixteenths, a brush 1.25 pixels wide.
  r.Reset(65, 100);
  r.Begin(static_cast<int32_t>(x1 * AaLineRasterizer::kOne), static_cast<int32_t>(y1 * AaLineRasterizer::kOne),
          static_cast<int32_t>(x2 * AaLineRasterizer::kOne), static_cast<int32_t>(y2 * AaLineRasterizer::kOne), true,
          true);
  int32_t x, y;
  uint32_t coverage;
  const ScopeRect c = ClipToImage(image, clip);
  const uint8_t cb = GetBValue(colour), cg = GetGValue(colour), cr = GetRValue(colour);
  while (r.Next(&x, &y, &coverage)) {
    // The rasterizer reports a 3 by 3 neighbourhood of the line, so pixels beyond the clip or the
    // image do arrive and must be dropped before Pixel is asked for them.
    if (!Inside(c, x, y)) continue;
    // Full coverage 0xFFFF becomes 255 and thus exactly 1; coverage below 256 leaves the pixel
    // unchanged.
    const float alpha = static_cast<float>(coverage >> 8) / 255.0f;
    uint8_t* p = image.Pixel(x, y);
    p[0] = static_cast<uint8_t>(alpha * cb + (1.0f - alpha) * p[0]);
    p[1] = static_cast<uint8_t>(alpha * cg + (1.0f - alpha) * p[1]);
    p[2] = static_cast<uint8_t>(alpha * cr + (1.0f - alpha) * p[2]);
  }
}

// Precomputes, for each of 16 by 16 positions within a pixel, how much a square brush adds to the
// 3 by 3 pixels around it. Up to 100 percent width the brush stays inside those nine.
void AaLineRasterizer::Reset(int32_t widthPercent, int32_t intensityPercent) {
  width_ = widthPercent;
  intensity_ = intensityPercent;
  ClearWindow();
  windowUsed_ = false;
  pending_ = 0;
  steps_ = 0;
  flushed_ = true;
  // Keeps the first Begin from being taken as a continuation of an earlier segment.
  endX_ = endY_ = INT32_MIN;
  const int32_t b0 = width_ * 16 / 100;
  for (int32_t j = 0; j < 16; ++j)
    for (int32_t i = 0; i < 16; ++i)
      for (int32_t n = 0; n < 3; ++n)
        for (int32_t m = 0; m < 3; ++m) {
          // Overlap in sixteenths of the brush with column m, the middle pixel spanning 16 to 32.
          // With b0 at 10 and i at 8 the brush covers 14 to 34, so the columns get 2, 16 and 2.
          const int32_t ox = std::max(0, std::min(i + 16 + b0, 16 * m + 16) - std::max(i + 16 - b0, 16 * m));
          const int32_t oy = std::max(0, std::min(j + 16 + b0, 16 * n + 16) - std::max(j + 16 - b0, 16 * n));
          // A pixel wholly under the brush gains 4095 per step at intensity 100, so the sixteen
          // steps that cross it bring it close to 65535.
          const int64_t v = static_cast<int64_t>(ox) * oy * 65535 / 256 * intensity_ / 1600;
          table_[j][i][n][m] = static_cast<uint16_t>(std::min<int64_t>(v, 65535));
        }
}

void AaLineRasterizer::ClearWindow() {
  for (auto& row : window_)
    for (uint16_t& c : row) c = 0;
}

void AaLineRasterizer::Begin(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool antialias, bool flush) {
  // A segment starting where the last one ended keeps the window, so coverage at the joint adds
  // up.
  if (x1 != endX_ || y1 != endY_) {
    ClearWindow();
    windowUsed_ = false;
  }
  endX_ = x2;
  endY_ = y2;
  antialias_ = antialias;
  flush_ = flush;
  flushed_ = false;
  pending_ = 0;
  const int32_t gx = std::abs((x2 >> kSubShift) - (x1 >> kSubShift));
  const int32_t gy = std::abs((y2 >> kSubShift) - (y1 >> kSubShift));
  // Steps are about a sixteenth of a pixel along the longer axis: 10 pixels across and 4 down give
  // 160 and 64, hence 160 steps.
  int32_t n = std::max(gx, gy);
  if (x1 == x2 && y1 == y2) {
    // A point: its one pixel, fully covered.
    steps_ = 0;
    flushed_ = true;
    Output(x1 >> kFraction, y1 >> kFraction, kFullCoverage);
    return;
  }
  if (n == 0) {
    // Shorter than a sixteenth: two steps of a sixteenth of its length.
    dx_ = (x2 - x1) / 16;
    dy_ = (y2 - y1) / 16;
    n = 0;
  } else {
    dx_ = (x2 - x1) / n;
    dy_ = (y2 - y1) / n;
  }
  // Step advances before it draws, so starting one step back puts the first sample on the start
  // point. The n + 2 steps then run one past the end.
  x_ = x1 - dx_;
  y_ = y1 - dy_;
  steps_ = n + 2;
  if (!windowUsed_) {
    wx_ = x_ >> kFraction;
    wy_ = y_ >> kFraction;
    windowUsed_ = true;
  }
}

void AaLineRasterizer::Output(int32_t x, int32_t y, uint32_t coverage) {
  // Nine entries suffice because Next drains them before stepping again: crossing a pixel corner
  // queues at most six, the final flush at most nine.
  if (coverage == 0 || pending_ >= 9) return;
  stack_[pending_++] = Pending{x, y, coverage};
}

// Moves the window's middle to the given pixel, one pixel at a time. Cells that fall off the
// trailing side have their final coverage and are queued before the shift overwrites them.
void AaLineRasterizer::MoveTo(int32_t px, int32_t py) {
  while (wx_ != px) {
    if (px > wx_) {
      for (int32_t n = 0; n < 3; ++n) Output(wx_ - 1, wy_ - 1 + n, window_[n][0]);
      for (int32_t n = 0; n < 3; ++n) {
        window_[n][0] = window_[n][1];
        window_[n][1] = window_[n][2];
        window_[n][2] = 0;
      }
      ++wx_;
    } else {
      for (int32_t n = 0; n < 3; ++n) Output(wx_ + 1, wy_ - 1 + n, window_[n][2]);
      for (int32_t n = 0; n < 3; ++n) {
        window_[n][2] = window_[n][1];
        window_[n][1] = window_[n][0];
        window_[n][0] = 0;
      }
      --wx_;
    }
  }
  // Runs on the window already shifted in x, so a corner cell sent with its column is not sent
  // again with its row.
  while (wy_ != py) {
    if (py > wy_) {
      for (int32_t m = 0; m < 3; ++m) Output(wx_ - 1 + m, wy_ - 1, window_[0][m]);
      for (int32_t m = 0; m < 3; ++m) {
        window_[0][m] = window_[1][m];
        window_[1][m] = window_[2][m];
        window_[2][m] = 0;
      }
      ++wy_;
    } else {
      for (int32_t m = 0; m < 3; ++m) Output(wx_ - 1 + m, wy_ + 1, window_[2][m]);
      for (int32_t m = 0; m < 3; ++m) {
        window_[2][m] = window_[1][m];
        window_[1][m] = window_[0][m];
        window_[0][m] = 0;
      }
      --wy_;
    }
  }
}

void AaLineRasterizer::Step() {
  x_ += dx_;
  y_ += dy_;
  --steps_;
  MoveTo(x_ >> kFraction, y_ >> kFraction);
  if (!antialias_) {
    window_[1][1] = static_cast<uint16_t>(kFullCoverage);
    return;
  }
  const uint16_t(&t)[3][3] = table_[(y_ >> kSubShift) & 15][(x_ >> kSubShift) & 15];
  for (int32_t n = 0; n < 3; ++n)
    for (int32_t m = 0; m < 3; ++m)
      window_[n][m] = static_cast<uint16_t>(std::min<uint32_t>(65535u, uint32_t{window_[n][m]} + t[n][m]));
}

// Steps until a pixel is queued, then hands out one per call, last queued first; 0 means the
// segment is done. Without flush, the window's coverage stays for a joining segment.
int32_t AaLineRasterizer::Next(int32_t* x, int32_t* y, uint32_t* coverage) {
  while (pending_ == 0) {
    if (steps_ > 0) {
      Step();
    } else if (flush_ && !flushed_) {
      flushed_ = true;
      // Three moves to the right push out all three columns and leave the window zeroed.
      for (int32_t i = 0; i < 3; ++i) MoveTo(wx_ + 1, wy_);
      // The window now sits three pixels off, so the next Begin must place it anew.
      windowUsed_ = false;
    } else {
      return 0;
    }
  }
  const Pending& p = stack_[--pending_];
  *x = p.x;
  *y = p.y;
  *coverage = p.coverage;
  return 1;
}
