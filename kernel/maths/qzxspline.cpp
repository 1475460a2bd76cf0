#include "kernel/maths/qzxspline.h"

#include <algorithm>

namespace {

double Clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

}  // namespace

HRESULT CQzXSpline::Init(QZXSPLINE_COUNTPROC count, QZXSPLINE_POINTPROC point,
                         QZXSPLINE_SHAPEPROC shape, void* user, DWORD /*flags*/) {
  points_.clear();
  shape_ = shape;
  user_ = user;
  if (!count || !point) return E_POINTER;
  const int n = count(user, 0);
  if (n <= 0) return E_FAIL;
  try {
    points_.resize(static_cast<size_t>(n));
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  for (int i = 0; i < n; ++i) {
    points_[i] = tQZXSPLINEPOINT{};
    if (point(user, 0, i, &points_[i]) != 0) {
      points_.clear();
      return E_FAIL;
    }
  }
  return S_OK;
}

HRESULT CQzXSpline::Evaluate(double time, tQZXSPLINEPOINT* out, tQZXSPLINEPOINT* /*second*/) const {
  if (!out) return E_POINTER;
  if (points_.empty()) return E_FAIL;
  const size_t n = points_.size();
  // Segment i holds time_i <= time < time_{i+1}.
  auto after = std::upper_bound(points_.begin(), points_.end(), time,
                                [](double t, const tQZXSPLINEPOINT& p) { return t < p.time; });
  if (after == points_.begin() || after == points_.end()) {
    *out = after == points_.begin() ? points_.front() : points_.back();
    out->time = time;
    out->w = 0.0;
    return S_OK;
  }
  const size_t i = static_cast<size_t>(after - points_.begin()) - 1;
  const tQZXSPLINEPOINT& p0 = points_[i];
  const tQZXSPLINEPOINT& p1 = points_[i + 1];
  const double span = p1.time - p0.time;
  const double h = span > 0.0 ? (time - p0.time) / span : 1.0;
  const double s = shape_ ? shape_(user_, 0, static_cast<int>(i), h) : h;
  double mx0 = 0, my0 = 0, mx1 = 0, my1 = 0;
  if (ultraSmoothing_) {
    // Tangents from the neighbours, weighted by each point's smoothness.
    const tQZXSPLINEPOINT& before = points_[i > 0 ? i - 1 : i];
    const tQZXSPLINEPOINT& next = points_[i + 2 < n ? i + 2 : i + 1];
    const double w0 = curvature_ * Clamp01(p0.z), w1 = curvature_ * Clamp01(p1.z);
    mx0 = w0 * (p1.x - before.x) * 0.5;
    my0 = w0 * (p1.y - before.y) * 0.5;
    mx1 = w1 * (next.x - p0.x) * 0.5;
    my1 = w1 * (next.y - p0.y) * 0.5;
  }
  const double s2 = s * s, s3 = s2 * s;
  const double h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2,
               h11 = s3 - s2;
  out->time = time;
  out->x = h00 * p0.x + h10 * mx0 + h01 * p1.x + h11 * mx1;
  out->y = h00 * p0.y + h10 * my0 + h01 * p1.y + h11 * my1;
  out->w = 0.0;
  out->z = p0.z + s * (p1.z - p0.z);
  return S_OK;
}
