// The weighted cross-fade and the fade to a colour, rows split among the
// OpenMP threads with a static schedule (on a thread whose kernels get one
// processor, a plain loop).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kernel/dib/qzdibprepare.h"
#include "kernel/dib/qzdibrowloop.h"
#include "kernel/dib/qzpixeltype.h"
#include "video/kernels/kernelrows.h"
#include "video/kernels/kernels.h"

namespace {

// 1.0 in the 14-bit fixed point shared by blend weights, rectangle coordinates and edge coverages.
constexpr int kFixedOne = 1 << 14;
constexpr int kSimdWeightLimit = 32767;  // weights the 16-bit multiply-add takes
// Colours of about -1.0 to 2.0 in byte units. The limits keep target minus byte within 16 bits for
// the vector fades.
constexpr int kColourLow = -255, kColourHigh = 510;

using CrossFade8Row = void (*)(uint8_t*, const uint8_t*, int, int, int);
using CrossFadeFRow = void (*)(float*, const float*, int, float, float);
using Fade8Row = void (*)(uint8_t*, int, const int*, const int*);
using FadeFRow = void (*)(float*, int, const float*, float, int);

// trunc(weight x 16384), kept within what 64-bit sums of bytes carry.
int FixedWeight(double weight) {
  const double fixed = std::trunc(weight * kFixedOne);
  // Catches NaN, which compares unequal to itself and could not be converted to int; such a weight
  // counts as 0.
  if (!(fixed == fixed)) return 0;
  // The limits of 2^30 also take in infinities, and keep std::abs of the weight valid later.
  return static_cast<int>(std::clamp(fixed, -1073741824.0, 1073741824.0));
}

// rowAt(r) for r in [first, last) (kernel/dib/qzdibrowloop.h: a plain loop
// where the thread's kernels get one processor).
template <typename RowAt>
void ForEachRow(int64_t first, int64_t last, const RowAt& rowAt) {
  QzDib_ForEachRow(last - first, [&](int64_t r) { rowAt(first + r); });
}

}  // namespace

HRESULT QzDibWeightedCrossFade_OMP(void* dstPixels, const BITMAPINFOHEADER* dstHeader, int32_t dstStride,
                                   int32_t dstArea, double dstWeight, const void* srcPixels,
                                   const BITMAPINFOHEADER* srcHeader, int32_t srcStride, int32_t srcArea,
                                   double srcWeight, int32_t bytesPerPixel) {
  QZDIBCOPYPLAN plan;
  const HRESULT status = QzDibPrepareCopy(dstPixels, dstHeader, dstStride, dstArea, srcPixels, srcHeader, srcStride,
                                          srcArea, bytesPerPixel, &plan);
  // Comes before the first use of plan. Statuses of 0 or more go on and are what the caller gets
  // at the end, also when there are no rows.
  if (status < 0) return status;
  const int wD = FixedWeight(dstWeight), wS = FixedWeight(srcWeight);
  const float fD = static_cast<float>(dstWeight), fS = static_cast<float>(srcWeight);
  const int rows = plan.rows;
  if (rows <= 0) return status;
  const ptrdiff_t ds = QzDib_DefaultStride(dstHeader, dstStride), ss = QzDib_DefaultStride(srcHeader, srcStride);
  const int isa = VideoKernels_Isa();
  if (bytesPerPixel == 16) {
    const CrossFadeFRow row = isa == kKernelIsaAvx2   ? kernelrows::CrossFadeF_Avx2
                              : isa == kKernelIsaSse2 ? kernelrows::CrossFadeF_Sse2
                                                      : kernelrows::CrossFadeF_Portable;
    ForEachRow(0, rows, [&](int64_t r) {
      row(reinterpret_cast<float*>(plan.firstDestination + r * ds),
          reinterpret_cast<const float*>(plan.firstSource + r * ss), plan.pixelsPerRow, fD, fS);
    });
    return status;
  }
  // A weight of 2.0 becomes 32768 and no longer fits a signed word, so such blends use the
  // portable row whatever the instruction set.
  const bool vectorOk = std::abs(wD) <= kSimdWeightLimit && std::abs(wS) <= kSimdWeightLimit;
  const CrossFade8Row row = !vectorOk               ? kernelrows::CrossFade8_Portable
                            : isa == kKernelIsaAvx2 ? kernelrows::CrossFade8_Avx2
                            : isa == kKernelIsaSse2 ? kernelrows::CrossFade8_Sse2
                                                    : kernelrows::CrossFade8_Portable;
  // The 8-bit rows count bytes, not pixels: one pair of weights serves all channels, so 3 and 4
  // bytes per pixel share the code.
  const int bytes = plan.pixelsPerRow * bytesPerPixel;
  ForEachRow(0, rows, [&](int64_t r) { row(plan.firstDestination + r * ds, plan.firstSource + r * ss, bytes, wD, wS); });
  return status;
}

namespace {

// PlanFade fills this when it returns true, with x0 < x1 and y0 < y1. If the area is one column
// wide, left alone holds its coverage; for one row, top does.
struct FadeArea {
  int64_t x0, y0, x1, y1;              // pixels touched: [x0, x1) x [y0, y1)
  int32_t left, top, right, bottom;    // edge coverages in 1/16384
};

// The rectangle in 18.14 clipped to the image; false when nothing is left.
bool PlanFade(const BITMAPINFOHEADER* header, const int32_t* rect, DWORD flags, FadeArea* area) {
  const int64_t width = header->biWidth, height = std::llabs(header->biHeight);
  // 64 bits are needed because a side of 131072 pixels already gives 2^31 in 18.14.
  int64_t l = 0, t = 0, r = width * kFixedOne, b = height * kFixedOne;
  if (rect) {
    const int64_t scale = (flags & kQzDibFixedPointRect) ? 1 : kFixedOne;
    l = std::max<int64_t>(l, rect[0] * scale);
    t = std::max<int64_t>(t, rect[1] * scale);
    r = std::min<int64_t>(r, rect[2] * scale);
    b = std::min<int64_t>(b, rect[3] * scale);
  }
  // An inverted rectangle, or one wholly outside the image, ends here. Past this point the edges
  // are not negative, so the divisions and remainders below round down.
  if (r <= l || b <= t) return false;
  area->x0 = l / kFixedOne;
  area->y0 = t / kFixedOne;
  // The far edges round up to take in partly covered pixels. From 0.5 to 2.5 (8192 to 40960), x0
  // is 0 and x1 is 3, with left and right both 8192.
  area->x1 = (r + kFixedOne - 1) / kFixedOne;
  area->y1 = (b + kFixedOne - 1) / kFixedOne;
  area->left = kFixedOne - static_cast<int32_t>(l % kFixedOne);
  area->top = kFixedOne - static_cast<int32_t>(t % kFixedOne);
  // A remainder of 0 means the edge lies on a pixel border, so the last pixel is covered in full,
  // not by 0.
  area->right = static_cast<int32_t>(r % kFixedOne) ? static_cast<int32_t>(r % kFixedOne) : kFixedOne;
  area->bottom = static_cast<int32_t>(b % kFixedOne) ? static_cast<int32_t>(b % kFixedOne) : kFixedOne;
  // Both edges fall in the same pixel, so its coverage is their distance: 0.25 to 0.75 gives 8192,
  // where the line above for left alone would give 12288.
  if (area->x1 - area->x0 == 1) area->left = static_cast<int32_t>(r - l);
  if (area->y1 - area->y0 == 1) area->top = static_cast<int32_t>(b - t);
  return true;
}

}  // namespace

HRESULT QzDibFadeToColor_OMP(const BITMAPINFOHEADER* header, void* pixels, const int32_t* rect, int32_t stride,
                             const float* colour, float amount, int32_t keepAlpha, DWORD flags) {
  if (!header || !colour) return E_INVALIDARG;
  const int type = QzGetPixelType(header);
  if (!QzPixelType_IsBgra32(type) && type != QZPIXEL_RGBAFLOAT) return E_NOTIMPL;
  const int bits = QzGetPixelBitsPerChannel(type);
  FadeArea area;
  if (!PlanFade(header, rect, flags, &area)) return 0;
  BYTE* base = static_cast<BYTE*>(pixels ? pixels : QzDib_PackedBits(header));
  // The natural row is rounded up to 4 bytes. An explicit stride is used as given, sign included.
  const ptrdiff_t rowBytes = stride ? stride : ((static_cast<ptrdiff_t>(bits) * header->biWidth + 31) / 8) & ~ptrdiff_t{3};
  const int64_t height = std::llabs(header->biHeight);
  const bool bottomUp = header->biHeight > 0;
  // The comparisons are arranged so that a NaN amount fails the first one and becomes 0.
  const float a = amount > 0.0f ? (amount < 1.0f ? amount : 1.0f) : 0.0f;
  const int A = static_cast<int>(a * kFixedOne);
  const int channels = keepAlpha ? 3 : 4;
  const int64_t x0 = area.x0, x1 = area.x1, y0 = area.y0, y1 = area.y1;
  const int isa = VideoKernels_Isa();
  auto rowAt = [&](int64_t y) {
    // y counts from the top row shown, while a positive biHeight stores the bottom row first; with
    // height 10, y = 0 is memory row 9.
    const int64_t memoryRow = bottomUp ? height - 1 - y : y;
    return base + memoryRow * rowBytes + x0 * (bits / 8);
  };
  auto rowWeight = [&](int64_t y) {
    // The first row must be tested before the last: in an area one row high both tests hold, and
    // top has the right coverage.
    if (y == y0) return A * area.top / kFixedOne;
    if (y == y1 - 1) return A * area.bottom / kFixedOne;
    return A;
  };
  const int columns = static_cast<int>(x1 - x0);
  if (type == QZPIXEL_RGBAFLOAT) {
    const FadeFRow row = isa == kKernelIsaAvx2   ? kernelrows::FadeF_Avx2
                         : isa == kKernelIsaSse2 ? kernelrows::FadeF_Sse2
                                                 : kernelrows::FadeF_Portable;
    const float one = 1.0f / kFixedOne;
    const float left = area.left * one, right = area.right * one, top = area.top * one, bottom = area.bottom * one;
    ForEachRow(y0, y1, [&](int64_t y) {
      float* p = reinterpret_cast<float*>(rowAt(y));
      float w = a;
      if (y == y0)
        w = a * top;
      else if (y == y1 - 1)
        w = a * bottom;
      // Corner pixels get the product of both coverages, so half by half fades by a quarter of the
      // amount. With a single column this call does the whole row.
      kernelrows::FadeF_Portable(p, 1, colour, w * left, channels);
      if (columns > 1) {
        // The inner pixels share one weight and go to the chosen row kernel; with two columns its
        // count is 0.
        row(p + 4, columns - 2, colour, w, channels);
        kernelrows::FadeF_Portable(p + 4 * (columns - 1), 1, colour, w * right, channels);
      }
    });
    return 0;
  }
  const Fade8Row row = isa == kKernelIsaAvx2   ? kernelrows::Fade8_Avx2
                       : isa == kKernelIsaSse2 ? kernelrows::Fade8_Sse2
                                               : kernelrows::Fade8_Portable;
  int target[4];
  for (int c = 0; c < 4; ++c) target[c] = std::clamp(static_cast<int>(colour[c] * 255.0f), kColourLow, kColourHigh);
  const int k = static_cast<int>(a * 255.0f);
  // A weight equal to the whole amount takes the amount's byte; others their own.
  auto byteWeight = [&](int u) { return u == A ? k : (u * 255 / kFixedOne) & 255; };
  auto weights = [&](int u, int out[4]) {
    const int kk = byteWeight(u);
    // A weight of 0 makes the step 0, which is how alpha is kept without a separate kernel.
    for (int c = 0; c < 4; ++c) out[c] = c < channels ? kk : 0;
  };
  ForEachRow(y0, y1, [&](int64_t y) {
    BYTE* p = rowAt(y);
    const int u = rowWeight(y);
    // Declared inside the row function so that rows running on different threads do not share
    // weights.
    int kEdge[4], kInner[4];
    weights(u * area.left / kFixedOne, kEdge);
    kernelrows::Fade8_Portable(p, 1, target, kEdge);
    if (columns > 1) {
      weights(u, kInner);
      row(p + 4, columns - 2, target, kInner);
      // kEdge can be reused because the left pixel is finished; in a one-column row this part is
      // skipped, or the pixel would be faded twice.
      weights(u * area.right / kFixedOne, kEdge);
      kernelrows::Fade8_Portable(p + 4 * (columns - 1), 1, target, kEdge);
    }
  });
  return 0;
}
