#include "kernel/dib/qzdibcopyfixed.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "kernel/dib/qzdibbilinearrow.h"
#include "kernel/dib/qzdibops.h"
#include "kernel/dib/qzdibrowloop.h"
#include "kernel/dib/qzpixeltype.h"

namespace {

struct Picture {
  BYTE* pixels;
  ptrdiff_t stride;
  int width, height;
  int type;
  bool bottomUp;
  BYTE* row(int shown) const {
    return pixels + static_cast<ptrdiff_t>(bottomUp ? height - 1 - shown : shown) * stride;
  }
};

Picture Describe(const BITMAPINFOHEADER* header, const void* pixels, int stride) {
  Picture p{};
  p.pixels = static_cast<BYTE*>(const_cast<void*>(pixels ? pixels : QzDib_PackedBits(header)));
  p.stride = QzDib_DefaultStride(header, stride);
  p.width = header->biWidth;
  p.height = std::abs(header->biHeight);
  p.type = QzGetPixelType(header);
  p.bottomUp = header->biHeight > 0;
  return p;
}

int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int FloorPixel(int64_t fixed) { return static_cast<int>(FloorDiv(fixed, QZDIB_FIXED_ONE)); }
int CeilPixel(int64_t fixed) { return static_cast<int>(FloorDiv(fixed + QZDIB_FIXED_ONE - 1, QZDIB_FIXED_ONE)); }

// Where each destination column (or row) samples the source: two source
// pixels and the 14-bit weight of the second, for the columns first..end-1.
struct Taps {
  int first = 0, end = 0;
  std::vector<int> a, b, weight;
};

// dst and src are one axis of the rectangles: [d0, d1) and [s0, s1) in 18.14;
// `size` the source picture's size on that axis.
bool MakeTaps(int64_t d0, int64_t d1, int64_t s0, int64_t s1, int size, int limit, bool bilinear, Taps* t) {
  // Pixel p is covered when its centre p + 1/2 lies in [d0, d1).
  t->first = std::max(0, CeilPixel(d0 - QZDIB_FIXED_ONE / 2));
  t->end = std::min(limit, CeilPixel(d1 - QZDIB_FIXED_ONE / 2));
  if (t->end <= t->first) return false;
  const int lo = std::max(0, FloorPixel(s0));
  const int hi = std::min(size - 1, CeilPixel(s1) - 1);
  if (hi < lo) return false;
  const int n = t->end - t->first;
  try {
    t->a.resize(n);
    t->b.resize(n);
    t->weight.resize(n);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const int64_t span = d1 - d0, sourceSpan = s1 - s0;
  for (int i = 0; i < n; ++i) {
    const int64_t centre = static_cast<int64_t>(t->first + i) * QZDIB_FIXED_ONE + QZDIB_FIXED_ONE / 2;
    const int64_t s = s0 + FloorDiv((centre - d0) * sourceSpan, span);
    if (!bilinear) {
      t->a[i] = t->b[i] = std::clamp(FloorPixel(s), lo, hi);
      t->weight[i] = 0;
      continue;
    }
    const int64_t u = s - QZDIB_FIXED_ONE / 2;
    const int p = FloorPixel(u);
    t->weight[i] = static_cast<int>(u - static_cast<int64_t>(p) * QZDIB_FIXED_ONE);
    t->a[i] = std::clamp(p, lo, hi);
    t->b[i] = std::clamp(p + 1, lo, hi);
  }
  return true;
}

// True when the columns take consecutive source pixels unweighted.
bool IsIdentity(const Taps& t) {
  for (size_t i = 0; i < t.a.size(); ++i)
    if (t.weight[i] != 0 || t.a[i] != t.a[0] + static_cast<int>(i)) return false;
  return true;
}

template <int Bytes>
void Scale8(const Picture& dst, const Picture& src, const Taps& tx, const Taps& ty) {
  const bool straight = IsIdentity(tx);
  const int rows = ty.end - ty.first;
  auto scaleRow = [&](int j) {
    const BYTE* r0 = src.row(ty.a[j]);
    const BYTE* r1 = src.row(ty.b[j]);
    const int fy = ty.weight[j];
    BYTE* out = dst.row(ty.first + j) + static_cast<ptrdiff_t>(tx.first) * Bytes;
    if (straight && fy == 0) {
      std::memcpy(out, r0 + static_cast<ptrdiff_t>(tx.a[0]) * Bytes, static_cast<size_t>(tx.end - tx.first) * Bytes);
      return;
    }
    if constexpr (Bytes == 4) {
      // A freshly decoded source is not in this processor's cache: the rows
      // two ahead are fetched while this one is scaled.
      if (j + 2 < rows) {
        const BYTE* ahead = src.row(ty.b[j + 2]);
        const ptrdiff_t from = static_cast<ptrdiff_t>(tx.a.front()) * Bytes;
        const ptrdiff_t to = static_cast<ptrdiff_t>(tx.b.back()) * Bytes + Bytes;
        for (ptrdiff_t x = from; x < to; x += 64) __builtin_prefetch(ahead + x);
      }
      QzDibBilinearRow32(out, r0, r1, tx.a.data(), tx.b.data(), tx.weight.data(), tx.end - tx.first, fy);
      return;
    }
    for (int i = 0; i < tx.end - tx.first; ++i, out += Bytes) {
      const int fx = tx.weight[i];
      const BYTE* p00 = r0 + static_cast<ptrdiff_t>(tx.a[i]) * Bytes;
      if ((fx | fy) == 0) {
        std::memcpy(out, p00, Bytes);
        continue;
      }
      const BYTE* p10 = r0 + static_cast<ptrdiff_t>(tx.b[i]) * Bytes;
      const BYTE* p01 = r1 + static_cast<ptrdiff_t>(tx.a[i]) * Bytes;
      const BYTE* p11 = r1 + static_cast<ptrdiff_t>(tx.b[i]) * Bytes;
      // Weights that always sum to one, so a flat picture stays flat.
      const int w11 = (fx * fy) >> 14;
      const int w10 = fx - w11, w01 = fy - w11;
      const int w00 = QZDIB_FIXED_ONE - fx - fy + w11;
      for (int c = 0; c < Bytes; ++c)
        out[c] = static_cast<BYTE>((w00 * p00[c] + w10 * p10[c] + w01 * p01[c] + w11 * p11[c] + (1 << 13)) >> 14);
    }
  };
  QzDib_ForEachRow(rows, scaleRow);
}

void ScaleFloat(const Picture& dst, const Picture& src, const Taps& tx, const Taps& ty) {
  constexpr float kOne = 1.0f / QZDIB_FIXED_ONE;
  for (int j = 0; j < ty.end - ty.first; ++j) {
    const float* r0 = reinterpret_cast<const float*>(src.row(ty.a[j]));
    const float* r1 = reinterpret_cast<const float*>(src.row(ty.b[j]));
    const float fy = ty.weight[j] * kOne;
    float* out = reinterpret_cast<float*>(dst.row(ty.first + j)) + static_cast<ptrdiff_t>(tx.first) * 4;
    for (int i = 0; i < tx.end - tx.first; ++i, out += 4) {
      const float fx = tx.weight[i] * kOne;
      const float* p00 = r0 + 4 * tx.a[i];
      const float* p10 = r0 + 4 * tx.b[i];
      const float* p01 = r1 + 4 * tx.a[i];
      const float* p11 = r1 + 4 * tx.b[i];
      for (int c = 0; c < 4; ++c) {
        const float top = p00[c] + (p10[c] - p00[c]) * fx;
        const float bottom = p01[c] + (p11[c] - p01[c]) * fx;
        out[c] = top + (bottom - top) * fy;
      }
    }
  }
}

bool SameLayout(int a, int b) { return a == b || (QzPixelType_IsBgra32(a) && QzPixelType_IsBgra32(b)); }

// The widest or tallest picture whose whole rectangle an 18.14 LONG holds.
constexpr LONG kMostFixedExtent = LONG_MAX / QZDIB_FIXED_ONE;

bool FitsFixedPoint(const BITMAPINFOHEADER* header) {
  return header->biWidth <= kMostFixedExtent && header->biHeight <= kMostFixedExtent &&
         header->biHeight >= -kMostFixedExtent;
}

// A stride the rows can be stepped by: 0 (the packed rows' own) or at least
// a row's bytes, counted from the first memory row up.
bool HoldsRows(const BITMAPINFOHEADER* header, int stride) {
  return stride == 0 || (stride > 0 && int64_t(stride) * 8 >= int64_t(header->biBitCount) * header->biWidth);
}

}  // namespace

HRESULT QzDibCopyFixedPoint(const BITMAPINFOHEADER* dstHeader, void* dstPixels, const RECT* dstRect, int dstStride,
                            const BITMAPINFOHEADER* srcHeader, const void* srcPixels, const RECT* srcRect,
                            int srcStride, DWORD flags, double dstGamma, double srcGamma) {
  if (!dstHeader || !srcHeader || dstHeader->biWidth <= 0 || srcHeader->biWidth <= 0 || !dstHeader->biHeight ||
      !srcHeader->biHeight)
    return E_INVALIDARG;
  // A stride shorter than a row would step the last rows past the picture's end.
  if (!FitsFixedPoint(dstHeader) || !FitsFixedPoint(srcHeader) || !HoldsRows(dstHeader, dstStride) ||
      !HoldsRows(srcHeader, srcStride))
    return E_INVALIDARG;
  Picture dst = Describe(dstHeader, dstPixels, dstStride);
  Picture src = Describe(srcHeader, srcPixels, srcStride);
  const bool dstKnown = dst.type == QZPIXEL_BGR24 || QzPixelType_IsBgra32(dst.type) || dst.type == QZPIXEL_RGBAFLOAT;
  if (!dstKnown || !src.type) return E_NOTIMPL;
  const RECT dstWhole{0, 0, dst.width * QZDIB_FIXED_ONE, dst.height * QZDIB_FIXED_ONE};
  const RECT srcWhole{0, 0, src.width * QZDIB_FIXED_ONE, src.height * QZDIB_FIXED_ONE};
  const RECT d = dstRect ? *dstRect : dstWhole;
  const RECT s = srcRect ? *srcRect : srcWhole;
  if (d.right <= d.left || d.bottom <= d.top || s.right <= s.left || s.bottom <= s.top) return E_INVALIDARG;
  // A source of another layout or gamma is converted whole first.
  std::vector<BYTE> converted;
  BITMAPINFOHEADER convertedHeader{};
  if (!SameLayout(dst.type, src.type) || dstGamma != srcGamma) {
    DWORD bytes = 0;
    HRESULT hr = QzDibInfo(dst.type, src.width, srcHeader->biHeight, nullptr, 0, &convertedHeader, nullptr, &bytes);
    if (FAILED(hr)) return hr;
    try {
      converted.resize(bytes);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    hr = QzDibCopy(&convertedHeader, converted.data(), nullptr, 0, srcHeader, src.pixels, nullptr, static_cast<int>(src.stride),
                   3, dstGamma, srcGamma);
    if (FAILED(hr)) return hr;
    // The converted picture keeps the source's row direction.
    src = Describe(&convertedHeader, converted.data(), 0);
  }
  const bool bilinear = (flags & QZDIBCOPY_FILTER_MASK) == QZDIBCOPY_FILTER_BILINEAR;
  Taps tx, ty;
  if (!MakeTaps(d.left, d.right, s.left, s.right, src.width, dst.width, bilinear, &tx) ||
      !MakeTaps(d.top, d.bottom, s.top, s.bottom, src.height, dst.height, bilinear, &ty))
    return S_OK;  // nothing of the destination is covered
  if (dst.type == QZPIXEL_RGBAFLOAT)
    ScaleFloat(dst, src, tx, ty);
  else if (dst.type == QZPIXEL_BGR24)
    Scale8<3>(dst, src, tx, ty);
  else
    Scale8<4>(dst, src, tx, ty);
  return S_OK;
}
