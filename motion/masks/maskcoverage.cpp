/*
 * Turns a mask's paths into a plane of one byte per pixel and multiplies a picture by it.
 * EventPanCrop_ApplyMask checks the pixel format, makes a zeroed plane and derives scale and
 * offset from the sizes it is given. Mask_RenderCoverage then rasterizes the paths in list order,
 * positive ones adding and negative ones taking away, and the finished plane scales the four
 * channels of each pixel. Order matters: the first closed path that is not disabled decides
 * whether the plane starts empty or full.
 */
#include "motion/masks/maskcoverage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "motion/masks/maskkernels.h"
#include "motion/masks/pathrasterizer.h"

namespace {
// Added so that a product landing a hair below one half still rounds up; 255 * 0.5 = 127.5 becomes
// 128.
constexpr double kHalfUp = 1.5e-8;
int RoundHalfUp(double v) { return static_cast<int>(std::floor(v + 0.5 + kHalfUp)); }
int RowBytes(int width) { return (width + 7) & ~7; }
}  // namespace

// The larger radius is f times the smaller side, and the aspect reduces the other one. For 720 x
// 480 and f = 0.1 that is 48: aspect 0.5 gives {48, 24}, aspect 1.2 gives {40, 48}. An aspect of 0
// is taken as 1.
void Mask_GetFeatherRadius(const SIZE* size, double a, double f, double radius[2]) {
  if (a == 0) a = 1;
  double s = f * std::min(size->cx, size->cy);
  if (a <= 1) radius[0] = s, radius[1] = a * s;
  else radius[0] = s / a, radius[1] = s;
}

HRESULT Mask_RenderCoverage(const Mask* mask, const SIZE* coverageSize, uint8_t* coverage, int stride,
                            const SIZE* targetSize, double pixelAspect, const double* scale, const double* offset,
                            BOOL useOpacity) {
  if (!mask || !coverageSize || !coverage) return E_INVALIDARG;
  const int w = coverageSize->cx, h = coverageSize->cy;
  auto opacityOf = [&](const Path* p) { return useOpacity ? p->opacity : 1.0; };
  int counted = 0;
  for (int i = 0; i < mask->PathCount(); ++i) {
    const Path* p = mask->PathAt(i);
    if (!p->IsDrawable() || p->mode == kPathDisabled) continue;
    double o = opacityOf(p);
    // A leading negative path counts even at zero opacity, because the loop below still fills the
    // plane with 255 for it.
    if (o > 0 || (counted == 0 && p->mode == kPathNegative)) {
      ++counted;
    }
  }
  if (counted == 0) return 1;
  // Each render thread keeps its rasterizer and a scratch buffer that is all
  // zero between calls (every path clears what it drew), so repeated masks
  // allocate nothing.
  thread_local PathRasterizer rasterizer;
  thread_local std::vector<uint8_t> scratchBuffer;
  uint8_t* scratch = nullptr;
  HRESULT hr = S_OK;
  bool first = true;
  for (int i = 0; i < mask->PathCount(); ++i) {
    const Path* p = mask->PathAt(i);
    if (!p->IsDrawable() || p->mode == kPathDisabled) continue;
    double o = opacityOf(p);
    if (first && p->mode == kPathNegative) {
      for (int y = 0; y < h; ++y) std::memset(coverage + static_cast<ptrdiff_t>(y) * stride, 255, static_cast<size_t>(w));
    }
    if (o <= 0) {
      first = false;
      continue;
    }
    // A leading positive path is drawn straight into the plane, which the caller must have zeroed;
    // the others go through scratch so that they can be merged.
    bool intoCoverage = first && p->mode == kPathPositive;
    first = false;
    double radius[2];
    bool feathered = p->featherType != kFeatherNone && p->feather != 0.0;
    // Measured on the target, not the plane, so the feather keeps its width when the plane holds
    // only part of the target.
    if (feathered) Mask_GetFeatherRadius(targetSize ? targetSize : coverageSize, pixelAspect, p->feather, radius);
    if (!intoCoverage && !scratch) {
      size_t bytes = static_cast<size_t>(stride) * h;
      try {
        if (scratchBuffer.size() < bytes) scratchBuffer.assign(bytes, 0);
      } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
      }
      scratch = scratchBuffer.data();
    }
    uint8_t* target = intoCoverage ? coverage : scratch;
    MaskRect r{};
    hr = rasterizer.Rasterize(p, w, h, target, stride, scale, offset, p->antiAlias, p->featherType,
                              feathered ? radius : nullptr, &r);
    // A failed path may be half drawn; wiping scratch restores the zeros the next call on this
    // thread counts on.
    if (FAILED(hr)) {
      if (scratch) std::fill(scratchBuffer.begin(), scratchBuffer.end(), 0);
      return hr;
    }
    if (intoCoverage) {
      if (o < 1)
        for (int y = r.top; y < r.bottom; ++y) {
          uint8_t* row = coverage + static_cast<ptrdiff_t>(y) * stride;
          for (int x = r.left; x < r.right; ++x) row[x] = static_cast<uint8_t>(RoundHalfUp(row[x] * o));
        }
      continue;
    }
    bool negative = p->mode == kPathNegative;
    if (o >= 1) {
      for (int y = r.top; y < r.bottom; ++y)
        MaskMergeRow(coverage + static_cast<ptrdiff_t>(y) * stride + r.left,
                     scratch + static_cast<ptrdiff_t>(y) * stride + r.left, r.right - r.left, negative);
      continue;
    }
    for (int y = r.top; y < r.bottom; ++y) {
      uint8_t* c = coverage + static_cast<ptrdiff_t>(y) * stride;
      uint8_t* s = scratch + static_cast<ptrdiff_t>(y) * stride;
      for (int x = r.left; x < r.right; ++x) {
        // With c = 200, s = 255 and o = 0.5, a negative path gives 72.5, rounded to 73; a positive
        // one gives 327.5, rounded to 328 and clamped to 255.
        const int v = RoundHalfUp(negative ? c[x] - o * s[x] : c[x] + o * s[x]);
        c[x] = static_cast<uint8_t>(std::clamp(v, 0, 255));
        s[x] = 0;
      }
    }
  }
  return hr;
}

HRESULT EventPanCrop_ApplyMask(const Mask* mask, const SIZE* maskSpace, const SIZE* coverageSize,
                               const BITMAPINFOHEADER* header, void* bits, int stride, double pixelAspect,
                               const SIZE* targetSize, const RECT* layerRect) {
  if (!mask || !maskSpace || !coverageSize || !header || !bits) return E_INVALIDARG;
  if (header->biCompression != BI_RGB && header->biCompression != kMaskDibCompression) return E_NOTIMPL;
  if (header->biBitCount != 32 && header->biBitCount != 128) return E_NOTIMPL;
  if (!mask->HasDrawablePath()) return 1;
  const int w = coverageSize->cx, h = coverageSize->cy;
  if (w <= 0 || h <= 0) return 1;
  const int covStride = RowBytes(w);
  std::vector<uint8_t> coverage;
  try {
    coverage.assign(static_cast<size_t>(covStride) * h, 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  const SIZE* target = targetSize ? targetSize : coverageSize;
  double scale[2], offset[2];
  bool scaled = target->cx != maskSpace->cx || target->cy != maskSpace->cy;
  if (scaled) scale[0] = static_cast<double>(target->cx) / maskSpace->cx, scale[1] = static_cast<double>(target->cy) / maskSpace->cy;
  // The shift applies only when the rectangle is exactly as large as the picture. A left edge of
  // 100 then becomes an offset of -100, bringing the mask into the picture's own coordinates.
  bool offsetOn = layerRect && (layerRect->left || layerRect->top) &&
                  layerRect->right - layerRect->left == header->biWidth &&
                  layerRect->bottom - layerRect->top == std::abs(header->biHeight);
  if (offsetOn) offset[0] = -layerRect->left, offset[1] = -layerRect->top;
  HRESULT hr = Mask_RenderCoverage(mask, coverageSize, coverage.data(), covStride, target, pixelAspect,
                                   scaled ? scale : nullptr, offsetOn ? offset : nullptr, TRUE);
  if (FAILED(hr)) return hr;
  // A stride of 0 means DIB rows padded to four bytes: 5 pixels of 32 bits give (160 + 31) / 8 =
  // 23, cut to 20.
  int rowStride = stride ? stride : (((header->biBitCount * header->biWidth + 31) / 8) & ~3);
  uint8_t* base = static_cast<uint8_t*>(bits);
  // A positive stride is a bottom-up picture: coverage row 0 is the last row in memory.
  auto rowAt = [&](int r) {
    // With a negative stride, bits must point at coverage row 0, and each next row lies at a lower
    // address.
    return rowStride > 0 ? base + static_cast<ptrdiff_t>(h - 1 - r) * rowStride : base + static_cast<ptrdiff_t>(r) * rowStride;
  };
  // Rows and columns run over the coverage size, so the picture must be at least that large.
  for (int r = 0; r < h; ++r) {
    const uint8_t* cov = coverage.data() + static_cast<ptrdiff_t>(r) * covStride;
    if (header->biBitCount == 32) {
      uint8_t* px = rowAt(r);
      for (int x = 0; x < w; ++x, px += 4) {
        int k = cov[x];
        if (k == 255) continue;
        if (k == 0) {
          std::memset(px, 0, 4);
          continue;
        }
        for (int c = 0; c < 4; ++c) px[c] = static_cast<uint8_t>(RoundHalfUp(px[c] * (k / 255.0)));
      }
    } else {
      float* px = reinterpret_cast<float*>(rowAt(r));
      const float unit = 1.0f / 255.0f;
      for (int x = 0; x < w; ++x, px += 4) {
        int k = cov[x];
        if (k == 255) continue;
        float f = k == 0 ? 0.0f : static_cast<float>(k) * unit;
        for (int c = 0; c < 4; ++c) px[c] *= f;
      }
    }
  }
  return hr;
}
