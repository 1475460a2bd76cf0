/*
 * Works out, for one moment of an event, the source area to show, the decode scale and the mask.
 * Keyframe times are relative to the event, so eventStart is subtracted from the time before the
 * record is evaluated. The record is only read and nothing is kept between calls, so the functions
 * can be called in any order.
 */
#include "motion/pancrop/pancroprender.h"

#include <algorithm>
#include <cmath>

#include "model/core/event.h"
#include "motion/pancrop/pancropeval.h"

namespace {
// Lifts values that arithmetic left a hair under a half: 2.49999999 + 0.5 + 1.5e-8 passes 3, so it
// rounds to 3 and not 2.
constexpr double kHalfUp = 1.5e-8;
constexpr double kPanCropRenderSnap = 1e-6;
constexpr double kMaxDecodedPixels = 16777216.0;
LONG Round(double v) { return static_cast<LONG>(std::floor(v + 0.5 + kHalfUp)); }
}  // namespace

int EventPanCrop_GetSourceRect(RECT* rect, PanCropQuad* quad, const PanCropData* data, int64_t time,
                               int64_t eventStart, int scale, const SIZE* target, double pixelAspect, double,
                               BOOL useDefault) {
  if (!rect || !quad || !target || !data || !(data->flags & kPanCropInitialised)) return 0;
  PanCropPositionKeyframe k;
  if (useDefault) PanCropKeyframe_Init(&k, data->sourceWidth, data->sourceHeight, 0);
  else PanCropData_EvaluateAt(data, time - eventStart, nullptr, nullptr, &k);
  int changed = PanCropKeyframe_IsDefault(&k, data->sourceWidth, data->sourceHeight) ? 0 : 1;
  PanCropKeyframe_ToQuadWithAspect(&k, quad, pixelAspect != 0 ? pixelAspect : data->sourcePixelAspect);
  if ((target->cx != data->sourceWidth || target->cy != data->sourceHeight) && data->sourceWidth > 0 &&
      data->sourceHeight > 0) {
    const float origin[2] = {0, 0};
    PanCropQuad_Scale(quad, quad, origin, static_cast<float>(static_cast<double>(target->cx) / data->sourceWidth),
                      static_cast<float>(static_cast<double>(target->cy) / data->sourceHeight));
  }
  // A rotated quad has no upright edges, so the rectangle is taken from its bounds.
  PanCropQuad box;
  PanCropQuad_GetBounds(&box, quad);
  const float s = static_cast<float>(scale);
  rect->left = Round(s * box.corner[0].x), rect->top = Round(s * box.corner[0].y);
  rect->right = Round(s * box.corner[2].x), rect->bottom = Round(s * box.corner[2].y);
  return changed;
}

double EventPanCrop_GetRenderScale(const PanCropData* data, int64_t time, int64_t eventStart, int, int c, int d,
                                   double e, int f, int g, double h) {
  if (!data) return 1.0;
  if (!(data->flags & kPanCropStretchToFill)) {
    if (f == 0 || g == 0) return 1.0;
    // The tighter side wins: 720 x 480 into 1920 x 1080 with both aspects 1 compares 2.67 with
    // 2.25 and returns 2.25.
    return c * e / (f * h) < static_cast<double>(d) / g ? static_cast<double>(c) / f : static_cast<double>(d) / g;
  }
  PanCropPositionKeyframe k;
  PanCropData_EvaluateAt(data, time - eventStart, nullptr, nullptr, &k);
  const double W = std::fabs(k.width), H = std::fabs(k.height), A = data->sourcePixelAspect > 0 ? data->sourcePixelAspect : 1.0;
  double t = A, r = 1;
  if (k.rotation != 0) {
    double cs = std::cos(k.rotation), sn = std::sin(k.rotation);
    // Near a quarter turn the cosine is tiny but not zero; snapping gives exactly t = 1 and r = A,
    // the unrotated factors t = A and r = 1 swapped.
    if (std::fabs(cs) < kPanCropRenderSnap) cs = 0, sn = sn < 0 ? -1 : 1;
    else if (std::fabs(sn) < kPanCropRenderSnap) sn = 0, cs = cs < 0 ? -1 : 1;
    const double u = std::fabs(sn), v = std::fabs(cs);
    t = (u + v * A) / (u + v), r = (v + u * A) / (u + v);
  }
  double result = 1.0;
  // A crop of zero width or height would divide by zero, so the scale stays 1.
  if (W != 0 && H != 0) {
    const double sV = r * d / H, sH = t * c / (A * W);
    const bool keepAspect = data->owner && (data->owner->video.switches & 1);
    if (keepAspect) result = d / H > c * e / (W * A) ? sH : sV;
    else {
      // The larger scale covers both directions, then is halved to fit the pixel limit: 4000 x
      // 3000 at 2 is 48 million pixels, at 1 it is 12 million.
      result = std::max(sV, sH);
      while (static_cast<double>(f) * g * result * result > kMaxDecodedPixels) result /= 2;
    }
  }
  if (f != 0 && f != data->sourceWidth) result *= static_cast<double>(data->sourceWidth) / f;
  return result;
}

Mask* EventPanCrop_GetRenderMask(const PanCropData* data, int64_t time, int64_t eventStart) {
  if (!data || !(data->flags & kPanCropInitialised) || !(data->flags & kPanCropMaskRowEnabled)) return nullptr;
  PanCropMaskKeyframe k;
  if (FAILED(PanCropData_GetMaskAt(data, time - eventStart, nullptr, &k, nullptr, nullptr)) || !k.mask) return nullptr;
  // The evaluated mask belongs to this function until returned, so one with nothing to draw is
  // deleted here.
  if (!k.mask->HasDrawablePath()) {
    delete k.mask;
    return nullptr;
  }
  return k.mask;
}
