/*
 * Measures 32-bit pictures and corrects their colour. The measuring routines turn histograms into
 * brightness, contrast and midtone values centred on 0.5, which a caller can place in a
 * tQZDIBADJUST for QzDibAdjust. That routine builds 256-entry tables once per call, reads the
 * source row by row as BGRA and applies curves, tint and opacity in that order, or hands the work
 * to QzDibCopy when it finds none of them needed. The HSL path is separate: QzDibHSLAdjust
 * converts a pixel, lets Hsl_Apply change it and converts it back. No state is kept between calls.
 */
#include "ui/images/dibcolour.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kernel/dib/qzdibops.h"
#include "kernel/dib/qzpixeltype.h"
#include "ui/images/dibview.h"

namespace {

constexpr double kNeutral = 0.5;
constexpr double kCurveTolerance = 0.004;
constexpr double kOpaque = 0.9992;
constexpr float kLowTail = 0.001f;
constexpr float kChannelTail = 0.008f;
// The weights sum to 65535, so a weighted sum of three bytes shifted down by 16 stays a valid
// index into a 256-entry table.
constexpr int kGreyRed = 13926, kGreyGreen = 46884, kGreyBlue = 4725;

bool IsBgra(int type) { return QzPixelType_IsBgra32(type); }

// The memory-order region of a measuring routine.
HRESULT MeasureRegion(const BITMAPINFOHEADER* header, const void* pixels, const RECT* rect, int stride, DibView* view,
                      RECT* region) {
  if (!header) return E_INVALIDARG;
  *view = DibView_Make(header, pixels, stride);
  if (!IsBgra(view->pixelType)) return E_NOTIMPL;
  *region = DibView_Region(*view, rect);
  return S_OK;
}

}  // namespace

void DibAdjust_Init(tQZDIBADJUST* a) {
  if (!a) return;
  *a = tQZDIBADJUST{};
  // An all-zero struct is not neutral: m00 == 0 reads as transposed and opacity 0 erases the
  // picture, so the diagonal, the curve values and the opacity are set explicitly.
  a->m00 = 1;
  a->m11 = 1;
  for (int i = 0; i < 4; ++i) a->brightness[i] = a->contrast[i] = a->midtone[i] = kNeutral;
  a->opacity = 1.0;
}

// One entry further than the tolerance from 0.5, overall or per channel, is enough: 0.503 still
// counts as neutral, 0.505 does not.
bool DibAdjust_NeedsCurves(const tQZDIBADJUST& a) {
  for (int i = 0; i < 4; ++i)
    if (std::fabs(a.brightness[i] - kNeutral) > kCurveTolerance || std::fabs(a.contrast[i] - kNeutral) > kCurveTolerance ||
        std::fabs(a.midtone[i] - kNeutral) > kCurveTolerance)
      return true;
  return false;
}
bool DibAdjust_IsIdentityOrientation(const tQZDIBADJUST& a) { return a.m00 == 1 && a.m01 == 0 && a.m10 == 0 && a.m11 == 1; }
// Tests m00 alone, so an orientation must use either the diagonal pair or the m01/m10 pair, with
// the other pair zero.
bool DibAdjust_IsTransposed(const tQZDIBADJUST& a) { return a.m00 == 0; }
bool DibAdjust_HasTint(const tQZDIBADJUST& a) { return a.tintAmount > kCurveTolerance; }
bool DibAdjust_HasOpacity(const tQZDIBADJUST& a) { return a.opacity < kOpaque; }

// ---- measuring ----

HRESULT QzDibAutoLevels(const BITMAPINFOHEADER* header, const void* pixels, const RECT* rect, int stride,
                        float* brightness, float* contrast, float* midtone) {
  if (!header) return E_INVALIDARG;
  if (!IsBgra(QzGetPixelType(header))) return E_NOTIMPL;
  if (!brightness || !contrast || !midtone) return E_INVALIDARG;
  DibView view;
  RECT r;
  HRESULT hr = MeasureRegion(header, pixels, rect, stride, &view, &r);
  if (FAILED(hr)) return hr;
  // The divisor is the whole region, while fully transparent pixels are left out of the bins, so
  // the bins add up to less than 1 when such pixels exist.
  const double count = static_cast<double>(Rect_Width(r)) * Rect_Height(r);
  if (count <= 0) return E_INVALIDARG;
  float bins[256] = {};
  for (int row = r.top; row < r.bottom; ++row) {
    // Rows are taken in memory order; a histogram does not depend on which end of the picture
    // comes first.
    const BYTE* p = view.MemoryRow(row) + r.left * 4;
    for (int x = 0; x < Rect_Width(r); ++x, p += 4)
      if (p[3]) bins[std::max({p[0], p[1], p[2]})] += 1.0f;
  }
  for (float& b : bins) b = static_cast<float>(b / count);
  int median = 0;
  float sum = 0;
  for (int i = 0; i < 256; ++i) {
    sum += bins[i];
    // Ends as the last level whose running share is still below one half, one less than the level
    // that reaches it.
    if (sum < 0.5f) median = i;
  }
  int low = 256, high = 0;
  sum = 0;
  for (int i = 0; i < 256; ++i) {
    sum += bins[i];
    // Skips the darkest 0.1 percent, so a few stray pixels do not set the black end; the loop from
    // 255 downwards does the same for the bright end.
    if (sum > kLowTail) {
      low = i;
      break;
    }
  }
  sum = 0;
  for (int i = 255; i >= 0; --i) {
    sum += bins[i];
    if (sum > kLowTail) {
      high = i;
      break;
    }
  }
  *brightness = static_cast<float>((128 - (low + high) / 2) / 255.0 + 0.5);
  *contrast = static_cast<float>(1.0 - (high - low) / 510.0);
  // Places the median within the used range. For low 50, high 200, median 125 this is 75 / 152 -
  // 0.5, about -0.007, and the midtone comes out near 0.497. The + 2 keeps the divisor above zero
  // when low equals high.
  double t = static_cast<double>(high - median) / (high - low + 2) - 0.5;
  // Strong shifts are damped in two stages: 0.4 becomes 0.3 here and 0.29 in the next test, which
  // gives a midtone of 0.645.
  if (t > 0.2) t = (t + 0.2) / 2;
  else if (t < -0.2) t = (t - 0.2) / 2;
  if (t > 0.28) t = (t + 0.28) / 2;
  else if (t < -0.28) t = (t - 0.28) / 2;
  *midtone = static_cast<float>(0.5 * (t + 0.5) + 0.25);
  return S_OK;
}

HRESULT QzDibAutoLevelChannels(const BITMAPINFOHEADER* header, const void* pixels, const RECT* rect, int stride,
                               float* overallBrightness, float* overallContrast, float*, float* redBrightness,
                               float* redContrast, float*, float* greenBrightness, float* greenContrast, float*,
                               float* blueBrightness, float* blueContrast, float*) {
  if (!header) return E_INVALIDARG;
  if (!IsBgra(QzGetPixelType(header))) return E_NOTIMPL;
  // Only the eight outputs that are written need to be non-null.
  if (!overallBrightness || !overallContrast || !redBrightness || !redContrast || !greenBrightness || !greenContrast ||
      !blueBrightness || !blueContrast)
    return E_INVALIDARG;
  DibView view;
  RECT r;
  HRESULT hr = MeasureRegion(header, pixels, rect, stride, &view, &r);
  if (FAILED(hr)) return hr;
  const double count = static_cast<double>(Rect_Width(r)) * Rect_Height(r);
  if (count <= 0) return E_INVALIDARG;
  float bins[3][256] = {};  // red, green, blue
  for (int row = r.top; row < r.bottom; ++row) {
    const BYTE* p = view.MemoryRow(row) + r.left * 4;
    for (int x = 0; x < Rect_Width(r); ++x, p += 4) {
      // As in QzDibAutoLevels, transparent pixels stay out of the bins but remain in count.
      if (!p[3]) continue;
      bins[0][p[2]] += 1.0f;
      bins[1][p[1]] += 1.0f;
      bins[2][p[0]] += 1.0f;
    }
  }
  double brightness[3], contrast[3];
  // Each channel gets its own range, cutting 0.8 percent at either end. A range of 0 to 255 gives
  // values within 0.002 of 0.5, which DibAdjust_NeedsCurves treats as neutral.
  for (int c = 0; c < 3; ++c) {
    for (float& b : bins[c]) b = static_cast<float>(b / count);
    int low = 255, high = 0;
    float sum = 0;
    for (int i = 0; i < 256; ++i) {
      sum += bins[c][i];
      if (sum > kChannelTail) {
        low = i;
        break;
      }
    }
    sum = 0;
    for (int i = 255; i >= 0; --i) {
      sum += bins[c][i];
      if (sum > kChannelTail) {
        high = i;
        break;
      }
    }
    brightness[c] = (128 - (low + high) / 2) / 512.0 + 0.5;
    contrast[c] = 1.0 - (high - low) / 512.0;
  }
  // The mean goes to the overall outputs and the channels keep their deviation from it.
  // QzDibAdjust adds both and subtracts 0.5, which restores the measured value: with red at 0.60
  // and a mean of 0.55, red is reported as 0.55, and 0.55 + 0.55 - 0.5 is 0.60 again.
  const double b = (brightness[0] + brightness[1] + brightness[2]) / 3.0;
  const double k = (contrast[0] + contrast[1] + contrast[2]) / 3.0;
  *overallBrightness = static_cast<float>(b);
  *overallContrast = static_cast<float>(k);
  float* outB[3] = {redBrightness, greenBrightness, blueBrightness};
  float* outC[3] = {redContrast, greenContrast, blueContrast};
  for (int c = 0; c < 3; ++c) {
    *outB[c] = static_cast<float>(brightness[c] - (b - 0.5));
    *outC[c] = static_cast<float>(contrast[c] - (k - 0.5));
  }
  return S_OK;
}

// ---- tables ----

void LevelsCurve_Build(BYTE curve[256], double brightness, double contrast, double midtone, bool invert) {
  const double b = std::clamp(brightness, 0.0, 1.0), c = std::clamp(contrast, 0.0, 1.0), m = std::clamp(midtone, 0.0, 1.0);
  // Slope of the line: 1 at contrast 0.5, near 0 at contrast 0, about a million at contrast 1. The
  // small terms prevent division by zero and keep A / w and Bv / w small enough for the int casts
  // below.
  const double w = c <= 0.5 ? 2 * c + 0.000001 : 1 / (2 * (1 - c) + 0.000001);
  const double A = 255 * b, Bv = 255 - A;
  // K, M and W are the input levels that map to 0, L and 255. At neutral settings K is about 0, M
  // about 127.5 and W about 255, so output follows input.
  const double K = Bv - A / w, W = Bv + Bv / w, M = (1 - m) * W + m * K, L = 255 * m;
  // The upper limit keeps the loops inside the table. A negative k is allowed: the curve then
  // starts above 0 at input 0.
  const int k = std::min(static_cast<int>(K + 0.5), 255);
  const int i = std::min(static_cast<int>(M + 0.5), 255);
  const int h = std::min(static_cast<int>(W + 0.5), 255);
  int j = 0;
  if (k >= 0)
    for (; j <= k; ++j) curve[j] = 0;
  // The four loops carry j onward, so every entry is written once even when a part is empty; their
  // order must stay.
  for (j = std::max(k + 1, 0); j <= i; ++j)
    // The rising part stops at the mid level: measured from the rounded black
    // point it would overshoot it and make the curve dip where the upper part starts.
    curve[j] = static_cast<BYTE>(
        std::clamp(static_cast<int>(std::clamp(0.5 + L / (M - K + 0.00001) * (j - k), 0.0, L + 0.5)), 0, 255));
  for (j = std::max(j, 0); j <= h; ++j)
    curve[j] = static_cast<BYTE>(std::clamp(static_cast<int>(std::min(255.0, 0.5 + L + (255 - L) / (W - M + 0.00001) * (j - i))), 0, 255));
  // Inputs above the white point saturate.
  for (j = std::max(j, 0); j < 256; ++j) curve[j] = 255;
  if (invert)
    for (j = 0; j < 256; ++j) curve[j] = static_cast<BYTE>(255 - curve[j]);
}

namespace {

// Maps grey to a ramp from black through the tint to near white. With v = 0.5, entry 64 is 64,
// entries 127 and 128 are both 127 and entry 255 is 254. v must lie in 0 to 1 for the results to
// fit a byte.
void TintTable(BYTE table[256], double v) {
  for (int j = 0; j < 128; ++j) {
    table[j] = static_cast<BYTE>(2 * v * j);
    table[128 + j] = static_cast<BYTE>(2 * (j + v * (127 - j)));
  }
}

}  // namespace

// The tables are passed red first but the tint values blue first.
void TintTables_Build(BYTE red[256], BYTE green[256], BYTE blue[256], float tintBlue, float tintGreen, float tintRed) {
  TintTable(red, tintRed);
  TintTable(green, tintGreen);
  TintTable(blue, tintBlue);
}

// ---- adjust ----

namespace {

// The first four tables are filled only when curves apply and the last three only when a tint
// applies, so they may be read only under the same condition.
struct AdjustTables {
  BYTE overall[256], red[256], green[256], blue[256];
  BYTE tintRed[256], tintGreen[256], tintBlue[256];
};

void ApplyTint(BYTE* p, const tQZDIBADJUST& a, const AdjustTables& t) {
  // Taken before any channel is overwritten, from values the curves have already changed.
  const int avg = (p[0] + p[1] + p[2]) / 3;
  const double amount = a.tintAmount;
  p[0] = static_cast<BYTE>((1 - amount) * p[0] + amount * t.tintBlue[avg]);
  p[1] = static_cast<BYTE>((1 - amount) * p[1] + amount * t.tintGreen[avg]);
  p[2] = static_cast<BYTE>((1 - amount) * p[2] + amount * t.tintRed[avg]);
}

void ApplyOpacity(BYTE* p, double opacity) {
  // Alpha is scaled along with the colour, so the proportion between them is kept, as
  // premultiplied pixels need.
  for (int c = 0; c < 4; ++c) p[c] = static_cast<BYTE>(p[c] * opacity);
}

}  // namespace

HRESULT QzDibAdjust(const BITMAPINFOHEADER* dstHeader, void* dstPixels, const RECT* dstRect, int dstStride,
                    const BITMAPINFOHEADER* srcHeader, const void* srcPixels, const RECT* srcRect, int srcStride,
                    const tQZDIBADJUST* adjust) {
  if (!dstHeader || !srcHeader || !adjust) return E_INVALIDARG;
  DibView dst = DibView_Make(dstHeader, dstPixels, dstStride);
  DibView src = DibView_Make(srcHeader, srcPixels, srcStride);
  if (!IsBgra(dst.pixelType) || src.pixelType < QZPIXEL_MONO1 || src.pixelType > QZPIXEL_RGBAFLOAT) return E_NOTIMPL;
  // A negative stride walks from the last memory row, so row 0 is the top of a bottom-up image.
  if (dst.stride < 0) dst.pixels += static_cast<ptrdiff_t>(dst.height - 1) * -dst.stride;
  // The moved pointer and the negative stride belong together; both the row loop and QzDibCopy
  // below receive the pair.
  if (src.stride < 0) src.pixels += static_cast<ptrdiff_t>(src.height - 1) * -src.stride;
  const RECT d = DibView_Region(dst, dstRect);
  const RECT s = DibView_Region(src, srcRect);
  const tQZDIBADJUST& a = *adjust;
  const bool transposed = DibAdjust_IsTransposed(a);
  // Processed size in source terms: width along a source row, height in source rows.
  const int w = transposed ? std::min(Rect_Width(s), Rect_Height(d)) : std::min(Rect_Width(s), Rect_Width(d));
  // Nothing is scaled: the smaller size wins on each axis. A transposed 100 x 50 source in a 40 x
  // 100 destination gives w = 100 and h = 40, so 40 source rows become 40 columns.
  const int h = transposed ? std::min(Rect_Height(s), Rect_Width(d)) : std::min(Rect_Height(s), Rect_Height(d));
  if (w <= 0 || h <= 0) return S_OK;
  // A changed orientation counts as curves because the plain copy below cannot turn or mirror.
  const bool curves = (a.flags & QZADJUST_GREY) || DibAdjust_NeedsCurves(a) || !DibAdjust_IsIdentityOrientation(a);
  const bool tint = DibAdjust_HasTint(a), opacity = DibAdjust_HasOpacity(a);
  if (!curves && !tint && !opacity) {
    const RECT from{s.left, s.top, s.left + w, s.top + h};
    const RECT to{d.left, d.top, d.left + w, d.top + h};
    return QzDibCopy(dstHeader, dst.pixels, &to, dst.stride, srcHeader, src.pixels, &from, src.stride, 3, 0.0, 0.0);
  }
  AdjustTables t;
  const bool invert = (a.flags & QZADJUST_INVERT) != 0;
  if (curves) {
    // Read only in grey mode; colour mode uses the channel tables, which already include the
    // overall values.
    LevelsCurve_Build(t.overall, a.brightness[0], a.contrast[0], a.midtone[0], invert);
    BYTE* channel[3] = {t.red, t.green, t.blue};
    for (int c = 0; c < 3; ++c)
      LevelsCurve_Build(channel[c], a.brightness[0] + a.brightness[c + 1] - 0.5, a.contrast[0] + a.contrast[c + 1] - 0.5,
                        a.midtone[0] + a.midtone[c + 1] - 0.5, invert);
  }
  if (tint) TintTables_Build(t.tintRed, t.tintGreen, t.tintBlue, a.tintBlue, a.tintGreen, a.tintRed);
  std::vector<QZBGRA8> line(static_cast<size_t>(w));
  const int dRows = transposed ? w : h, dCols = transposed ? h : w;
  for (int sy = 0; sy < h; ++sy) {
    const BYTE* in = src.MemoryRow(s.top + sy);
    // An unsupported conversion ends the call; rows written before it stay in the destination.
    if (!QzPixel_ReadRow(src.pixelType, srcHeader, in, s.left, w, line.data())) return E_NOTIMPL;
    for (int sx = 0; sx < w; ++sx) {
      int dx, dy;
      if (!transposed) {
        // A mirrored axis counts from the far end: with dCols = 40, source column 0 lands in
        // column 39.
        dx = a.m00 > 0 ? sx : dCols - 1 - sx;
        dy = a.m11 >= 0 ? sy : dRows - 1 - sy;
      } else {
        // Source rows become destination columns here, so sy drives dx and sx drives dy.
        dx = a.m01 >= 0 ? sy : dCols - 1 - sy;
        dy = a.m10 >= 0 ? sx : dRows - 1 - sx;
      }
      BYTE* p = dst.MemoryRow(d.top + dy) + (d.left + dx) * 4;
      const QZBGRA8 c = line[sx];
      p[0] = c.b;
      p[1] = c.g;
      p[2] = c.r;
      p[3] = c.a;
      if (curves) {
        if (a.flags & QZADJUST_GREY) {
          const BYTE v = t.overall[(kGreyRed * c.r + kGreyGreen * c.g + kGreyBlue * c.b) >> 16];
          p[0] = p[1] = p[2] = v;
        } else {
          p[0] = t.blue[c.b];
          p[1] = t.green[c.g];
          p[2] = t.red[c.r];
        }
      }
      if (tint) ApplyTint(p, a, t);
      // Comes last because the earlier steps leave alpha alone and expect unscaled colour.
      if (opacity) ApplyOpacity(p, a.opacity);
    }
  }
  return S_OK;
}

// ---- HSL ----

void Hsl_Apply(tQZHSL* colour, const tQZHSL& adj) {
  // Saturation is relative to the widest colour range its lightness allows, so it is rescaled when
  // lightness changes. From lightness 0.25 and saturation 0.4, a lightness factor of 2 gives l =
  // 0.5, d = 1 and chroma0 = 0.5, hence saturation 0.2: the same absolute colourfulness.
  const double l0 = colour->lightness;
  const double l = std::clamp(l0 * adj.lightness, 0.0, 1.0);
  if (l < 1e-8) {
    *colour = tQZHSL{0, 0, 0};
    return;
  }
  const double d = l <= 0.5 ? 2 * l : 2 - 2 * l;
  // Near white d approaches zero and would be divided by; the result is a plain grey. Near black
  // is caught by the test above.
  if (d < 1e-8) {
    *colour = tQZHSL{0, 0, l};
    return;
  }
  const double chroma0 = l0 <= 0.5 ? 2 * l0 : 2 - 2 * l0;
  colour->saturation = std::clamp(adj.saturation * colour->saturation * chroma0 / d, 0.0, 1.0);
  double hue = colour->hue + adj.hue;
  // Takes off one full turn at most: 0.9 + 0.3 becomes 0.2.
  if (hue > 1) hue -= 1;
  colour->hue = hue;
  colour->lightness = l;
}

HRESULT QzDibHSLAdjust(const BITMAPINFOHEADER* dstHeader, void* dstPixels, const RECT* dstRect, int dstStride,
                       const BITMAPINFOHEADER* srcHeader, const void* srcPixels, const RECT* srcRect, int srcStride,
                       const tQZHSL* hsl) {
  if (!dstHeader || !hsl) return E_INVALIDARG;
  const DibView dst = DibView_Make(dstHeader, dstPixels, dstStride);
  // Without a source header the destination is edited in place, with srcRect still selecting the
  // pixels to read.
  const DibView src = srcHeader ? DibView_Make(srcHeader, srcPixels, srcStride) : dst;
  if (!IsBgra(dst.pixelType) || !IsBgra(src.pixelType)) return E_NOTIMPL;
  const RECT d = DibView_Region(dst, dstRect);
  const RECT s = DibView_Region(src, srcRect);
  // Differing sizes are refused, not clipped to the smaller one.
  if (Rect_Width(d) != Rect_Width(s) || Rect_Height(d) != Rect_Height(s)) return E_NOTIMPL;
  for (int y = 0; y < Rect_Height(d); ++y) {
    const BYTE* in = src.TopDownRow(s.top + y) + s.left * 4;
    BYTE* out = dst.TopDownRow(d.top + y) + d.left * 4;
    for (int x = 0; x < Rect_Width(d); ++x, in += 4, out += 4) {
      // Copied before anything is written, which makes the in-place case work.
      const QZBGRA8 c{in[0], in[1], in[2], in[3]};
      QZHSL k;
      QZRGBA_To_QZHSL(c, &k);
      tQZHSL colour{k.hue, k.saturation, k.lightness};
      Hsl_Apply(&colour, *hsl);
      QZBGRA8 o;
      QZHSL_To_QZRGBA(QZHSL{colour.hue, colour.saturation, colour.lightness}, c.a, &o);
      // Colour is held at or below alpha, the rule for premultiplied pixels, in case the
      // conversion back rounds above it.
      out[0] = std::min(o.b, c.a);
      out[1] = std::min(o.g, c.a);
      out[2] = std::min(o.r, c.a);
      out[3] = c.a;
    }
  }
  return S_OK;
}
