/*
 * Rewrites a frame's pixels in place so that their alpha suits premultiplied compositing, and
 * answers beforehand whether that would change anything. QzDibPrepAlpha handles the opaque case on
 * 8-bit pictures by whole rows and passes the rest, bad arguments included, to the plain version,
 * which works on bytes where integers suffice and through Prepare in floats otherwise. The
 * LeavesAsIs tests share MakesOpaqueBytes, which repeats the condition of that fast path, so the
 * two have to change together.
 */
#include "kernel/dib/qzdibalpha.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "kernel/dib/qzpixeltype.h"

namespace {

// A black matte counts as none: its share of each colour would be zero.
bool HasMatte(const QZALPHAPREP& p) { return p.matte[0] + p.matte[1] + p.matte[2] > 0.0f; }
bool IsPremultiplied(int32_t mode) { return mode == QZALPHA_PREMULTIPLIED || mode == QZALPHA_PREMULTIPLIED_DIRTY; }

// One pixel of four floats in 0..1 (alpha last).
void Prepare(float* c, const QZALPHAPREP& p, bool hasAlpha) {
  switch (p.mode) {
    case QZALPHA_STRAIGHT:
      if (hasAlpha)
        for (int i = 0; i < 3; ++i) c[i] *= c[3];
      break;
    case QZALPHA_PREMULTIPLIED_DIRTY:
      // A colour above its alpha cannot be valid premultiplied colour, so 0.8 at alpha 0.5 becomes
      // 0.5.
      for (int i = 0; i < 3; ++i) c[i] = std::min(c[i], c[3]);
      break;
    case QZALPHA_PREMULTIPLIED:
      break;
    default:
      if (p.companion != 1) c[3] = 1.0f;
      break;
  }
  // With matte 1, colour 0.8 and alpha 0.5 the result is 0.8 - 0.5 * 1 = 0.3. Float pictures may
  // carry a negative alpha, so the upper bound is held to at least 0; std::clamp is undefined when
  // its bounds cross.
  if (IsPremultiplied(p.mode) && HasMatte(p))
    for (int i = 0; i < 3; ++i) c[i] = std::clamp(c[i] - (1.0f - c[3]) * p.matte[i], 0.0f, std::max(c[3], 0.0f));
}

// Alpha made opaque: the colour untouched, the fourth byte of each pixel 255.
constexpr uint32_t kOpaqueAlpha = 0xFF000000u;

void MakeRowOpaque(BYTE* row, int width) {
  for (int x = 0; x < width; ++x) {
    uint32_t pixel;
    // memcpy reads and writes the pixel whatever the row's alignment. In a little-endian word the
    // fourth byte is the top one, which the mask sets.
    std::memcpy(&pixel, row + 4 * x, sizeof pixel);
    pixel |= kOpaqueAlpha;
    std::memcpy(row + 4 * x, &pixel, sizeof pixel);
  }
}

// Whether the preparation is the opaque one on 8-bit pictures (the case
// QzDibPrepAlpha takes a row at a time).
bool MakesOpaqueBytes(const BITMAPINFOHEADER* header, const QZALPHAPREP* prep) {
  return prep && header && prep->mode != QZALPHA_STRAIGHT && !IsPremultiplied(prep->mode) && !HasMatte(*prep) &&
         QzPixelType_IsBgra32(QzGetPixelType(header)) && header->biWidth > 0 && header->biHeight != 0;
}

bool RowOpaquePlain(const BYTE* row, int width) {
  for (int x = 0; x < width; ++x)
    if (row[4 * x + 3] != 255) return false;
  return true;
}

// Sixteen bytes at a time: the AND of every pixel word of the row keeps an
// opaque alpha only where every pixel's alpha is opaque.
bool RowOpaque(const BYTE* row, int width) {
  // Starts with all bits set, so a row of fewer than four pixels passes the vector test and is
  // decided by the plain tail. Alphas 255 and 254 AND to 254, which the comparison below rejects.
  __m128i all = _mm_set1_epi32(-1);
  int x = 0;
  for (; x + 4 <= width; x += 4) all = _mm_and_si128(all, _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x)));
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(kOpaqueAlpha));
  const bool whole = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(all, alpha), alpha)) == 0xFFFF;
  return whole && RowOpaquePlain(row + 4 * x, width - x);
}

bool LeavesAsIs(const BITMAPINFOHEADER* header, const void* pixels, int stride, const QZALPHAPREP* prep,
                bool (*rowOpaque)(const BYTE*, int)) {
  if (!MakesOpaqueBytes(header, prep)) return false;
  if (prep->companion == 1) return true;  // the stored alpha kept
  const BYTE* base = static_cast<const BYTE*>(pixels ? pixels : QzDib_PackedBits(header));
  if (!base) return false;
  // Row offsets are computed as ptrdiff_t, so a negative stride steps backwards through memory.
  // Only the number of rows matters for the answer, hence the absolute height.
  const ptrdiff_t rowStride = QzDib_DefaultStride(header, stride);
  const int height = std::abs(header->biHeight);
  for (int y = 0; y < height; ++y)
    if (!rowOpaque(base + static_cast<ptrdiff_t>(y) * rowStride, header->biWidth)) return false;
  return true;
}

}  // namespace

bool QzDibPrepAlpha_LeavesAsIs(const BITMAPINFOHEADER* header, const void* pixels, int stride,
                               const QZALPHAPREP* prep) {
  return LeavesAsIs(header, pixels, stride, prep, RowOpaque);
}

bool QzDibPrepAlpha_LeavesOpaqueAsIs(const BITMAPINFOHEADER* header, const QZALPHAPREP* prep) {
  return MakesOpaqueBytes(header, prep);
}

bool QzDibPrepAlpha_LeavesAsIs_Plain(const BITMAPINFOHEADER* header, const void* pixels, int stride,
                                     const QZALPHAPREP* prep) {
  return LeavesAsIs(header, pixels, stride, prep, RowOpaquePlain);
}

bool QzDibPrepAlpha_IsNeeded(int pixelType, const QZALPHAPREP* prep) {
  if (!prep) return false;
  if (!QzPixelType_IsBgra32(pixelType) && pixelType != QZPIXEL_RGBAFLOAT && pixelType != QZPIXEL_RGBA64) return false;
  const bool plain = prep->mode == QZALPHA_PREMULTIPLIED || (prep->mode == QZALPHA_NONE && prep->companion == 1);
  return !plain || HasMatte(*prep);
}

HRESULT QzDibPrepAlpha(const BITMAPINFOHEADER* header, void* pixels, int stride, const QZALPHAPREP* prep,
                       int alphaState, DWORD flags) {
  // A null prep makes this false and goes to the plain version, which returns E_INVALIDARG for it.
  const bool opaque = prep && prep->mode != QZALPHA_STRAIGHT && !IsPremultiplied(prep->mode) && !HasMatte(*prep);
  if (!opaque || !header || !QzPixelType_IsBgra32(QzGetPixelType(header)))
    return QzDibPrepAlpha_Plain(header, pixels, stride, prep, alphaState, flags);
  if (header->biWidth <= 0 || header->biHeight == 0) return E_INVALIDARG;
  if (prep->companion == 1) return S_OK;  // the stored alpha kept
  BYTE* base = static_cast<BYTE*>(pixels ? pixels : QzDib_PackedBits(header));
  const ptrdiff_t rowStride = QzDib_DefaultStride(header, stride);
  const int height = std::abs(header->biHeight);
  for (int y = 0; y < height; ++y) MakeRowOpaque(base + static_cast<ptrdiff_t>(y) * rowStride, header->biWidth);
  return S_OK;
}

HRESULT QzDibPrepAlpha_Plain(const BITMAPINFOHEADER* header, void* pixels, int stride, const QZALPHAPREP* prep,
                             int alphaState, DWORD) {
  if (!header || !prep) return E_INVALIDARG;
  const int type = QzGetPixelType(header);
  if (!QzPixelType_IsBgra32(type) && type != QZPIXEL_RGBAFLOAT) return E_NOTIMPL;
  if (header->biWidth <= 0 || header->biHeight == 0) return E_INVALIDARG;
  BYTE* base = static_cast<BYTE*>(pixels ? pixels : QzDib_PackedBits(header));
  const ptrdiff_t rowStride = QzDib_DefaultStride(header, stride);
  const int width = header->biWidth, height = std::abs(header->biHeight);
  // A picture flagged as having no alpha is not multiplied in straight mode, whatever its fourth
  // channel holds.
  const bool hasAlpha = alphaState != 0;
  for (int y = 0; y < height; ++y) {
    BYTE* row = base + static_cast<ptrdiff_t>(y) * rowStride;
    if (type == QZPIXEL_RGBAFLOAT) {
      float* p = reinterpret_cast<float*>(row);
      for (int x = 0; x < width; ++x) Prepare(p + 4 * x, *prep, hasAlpha);
      continue;
    }
    for (int x = 0; x < width; ++x) {
      BYTE* p = row + 4 * x;
      // The common cases on bytes, exactly: opaque alpha and straight alpha.
      if (prep->mode != QZALPHA_STRAIGHT && !IsPremultiplied(prep->mode) && !HasMatte(*prep)) {
        if (prep->companion != 1) p[3] = 255;
        continue;
      }
      if (prep->mode == QZALPHA_STRAIGHT && !HasMatte(*prep)) {
        // Adding 127 before dividing rounds to the nearest value: 200 at alpha 128 gives (25600 +
        // 127) / 255 = 100. The alpha byte itself stays.
        if (hasAlpha)
          for (int i = 0; i < 3; ++i) p[i] = static_cast<BYTE>((p[i] * p[3] + 127) / 255);
        continue;
      }
      // Reached by the premultiplied modes, and by the others when there is a matte. Bytes that
      // Prepare leaves alone come back unchanged, because adding 0.5 before the cast rounds to
      // nearest: 100 / 255 * 255 + 0.5 is cut back to 100.
      float c[4] = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
      Prepare(c, *prep, hasAlpha);
      for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(std::clamp(c[i], 0.0f, 1.0f) * 255.0f + 0.5f);
    }
  }
  return S_OK;
}
