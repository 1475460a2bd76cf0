#include "ui/images/dibblend.h"

#include <emmintrin.h>

#include <algorithm>

#include "kernel/dib/qzpixeltype.h"
#include "ui/images/dibview.h"

namespace {

constexpr int kSimdPixels = 4;  // pixels per 128-bit register
bool g_useSimd = true;

BYTE ChannelByte(float v) { return static_cast<BYTE>(std::clamp(static_cast<int>(v * 255.0f), 0, 255)); }

bool IsBgra(const DibView& v) { return QzPixelType_IsBgra32(v.pixelType); }

// The regions of a destination and a source (the destination itself when
// srcHeader is null) that must have the same size.
struct PairedRegions {
  DibView dst, src;
  RECT d, s;
};

HRESULT Pair(const BITMAPINFOHEADER* dstHeader, void* dstPixels, const RECT* dstRect, int dstStride,
             const BITMAPINFOHEADER* srcHeader, const void* srcPixels, const RECT* srcRect, int srcStride,
             PairedRegions* out) {
  if (!dstHeader) return E_INVALIDARG;
  out->dst = DibView_Make(dstHeader, dstPixels, dstStride);
  out->src = srcHeader ? DibView_Make(srcHeader, srcPixels, srcStride) : out->dst;
  if (!IsBgra(out->dst) || !IsBgra(out->src)) return E_NOTIMPL;
  out->d = DibView_Region(out->dst, dstRect);
  out->s = DibView_Region(out->src, srcHeader ? srcRect : dstRect);
  if (Rect_Width(out->d) != Rect_Width(out->s) || Rect_Height(out->d) != Rect_Height(out->s)) return E_NOTIMPL;
  return S_OK;
}

}  // namespace

bool DibBlend_UseSimd(bool use) {
  const bool previous = g_useSimd;
  g_useSimd = use;
  return previous;
}

HRESULT QzDibAlphaToCheckers(const BITMAPINFOHEADER* dstHeader, void* dstPixels, const RECT* rect, int dstStride,
                             const BITMAPINFOHEADER* srcHeader, const void* srcPixels, int srcStride, int cellWidth,
                             int cellHeight, const tQZDIBPIXEL* colour1, const tQZDIBPIXEL* colour2,
                             BOOL premultiplied, int xOffset, int yOffset) {
  if (!dstHeader || !colour1 || !colour2) return E_INVALIDARG;
  const DibView dst = DibView_Make(dstHeader, dstPixels, dstStride);
  const DibView src = srcHeader ? DibView_Make(srcHeader, srcPixels, srcStride) : dst;
  if (!IsBgra(dst) || !IsBgra(src)) return E_NOTIMPL;
  if (dst.width != src.width || dst.height != src.height) return E_NOTIMPL;
  const RECT r = DibView_Region(dst, rect);
  if (Rect_IsEmpty(r)) return S_OK;
  const unsigned cw = static_cast<unsigned>(std::max(cellWidth, 1));
  const unsigned ch = static_cast<unsigned>(std::max(cellHeight, 1));
  const BYTE k[2][3] = {{ChannelByte(colour1->blue), ChannelByte(colour1->green), ChannelByte(colour1->red)},
                        {ChannelByte(colour2->blue), ChannelByte(colour2->green), ChannelByte(colour2->red)}};
  for (int y = r.top; y < r.bottom; ++y) {
    BYTE* out = dst.TopDownRow(y);
    const BYTE* in = src.TopDownRow(y);
    const unsigned rowParity = static_cast<unsigned>(yOffset + y) / ch;
    for (int x = r.left; x < r.right; ++x) {
      const BYTE* s = in + x * 4;
      BYTE* d = out + x * 4;
      const BYTE* c = k[((static_cast<unsigned>(xOffset + x) / cw) ^ rowParity) & 1];
      const int a = s[3];
      for (int i = 0; i < 3; ++i) {
        if (premultiplied)
          d[i] = static_cast<BYTE>(std::min(Blend_PremultipliedOver8(s[i], c[i], a), 255u));
        else
          d[i] = static_cast<BYTE>(std::clamp(c[i] + Round255(a * (s[i] - c[i]) + 128), 0, 255));
      }
      d[3] = 255;
    }
  }
  return S_OK;
}

void BlendRow_StraightExact_Portable(BYTE* dst, const BYTE* src, int count, int alpha) {
  for (int i = 0; i < count * 4; ++i) dst[i] = static_cast<BYTE>(Blend_Lerp8Exact(dst[i], src[i], alpha));
}

void BlendRow_Premultiplied_Portable(BYTE* dst, const BYTE* src, int count, int alpha) {
  for (int i = 0; i < count * 4; ++i)
    dst[i] = static_cast<BYTE>(std::min(src[i] + ((dst[i] * (255u - alpha) + 127u) >> 8), 255u));
}

// 255·d + (s − d)·t equals d·(255 − t) + s·t, which stays within 0..65025, so
// both products and their sum fit unsigned 16-bit lanes and the ×258 >> 16 is
// one high multiply: bit-exact with the portable form.
void BlendRow_StraightExact_Sse2(BYTE* dst, const BYTE* src, int count, int alpha) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i t = _mm_set1_epi16(static_cast<short>(alpha));
  const __m128i inv = _mm_set1_epi16(static_cast<short>(255 - alpha));
  const __m128i k258 = _mm_set1_epi16(258);
  int i = 0;
  for (; i + kSimdPixels <= count; i += kSimdPixels) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i * 4));
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * 4));
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), inv), _mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), t));
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), inv), _mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), t));
    lo = _mm_mulhi_epu16(lo, k258);
    hi = _mm_mulhi_epu16(hi, k258);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 4), _mm_packus_epi16(lo, hi));
  }
  BlendRow_StraightExact_Portable(dst + i * 4, src + i * 4, count - i, alpha);
}

void BlendRow_Premultiplied_Sse2(BYTE* dst, const BYTE* src, int count, int alpha) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i inv = _mm_set1_epi16(static_cast<short>(255 - alpha));
  const __m128i bias = _mm_set1_epi16(127);
  int i = 0;
  for (; i + kSimdPixels <= count; i += kSimdPixels) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i * 4));
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * 4));
    __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), inv), bias), 8);
    __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), inv), bias), 8);
    const __m128i scaled = _mm_packus_epi16(lo, hi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 4), _mm_adds_epu8(scaled, s));
  }
  BlendRow_Premultiplied_Portable(dst + i * 4, src + i * 4, count - i, alpha);
}

HRESULT QzDibAlphaValueBlend(const BITMAPINFOHEADER* dstHeader, void* dstPixels, const RECT* dstRect, int dstStride,
                             const BITMAPINFOHEADER* srcHeader, const void* srcPixels, const RECT* srcRect,
                             int srcStride, BYTE alpha, BOOL premultiplied) {
  PairedRegions p;
  HRESULT hr = Pair(dstHeader, dstPixels, dstRect, dstStride, srcHeader, srcPixels, srcRect, srcStride, &p);
  if (FAILED(hr)) return hr;
  const int w = Rect_Width(p.d);
  if (w <= 0 || Rect_Height(p.d) <= 0) return S_OK;
  auto* row = premultiplied ? (g_useSimd ? &BlendRow_Premultiplied_Sse2 : &BlendRow_Premultiplied_Portable)
                            : (g_useSimd ? &BlendRow_StraightExact_Sse2 : &BlendRow_StraightExact_Portable);
  for (int y = 0; y < Rect_Height(p.d); ++y)
    row(p.dst.TopDownRow(p.d.top + y) + p.d.left * 4, p.src.TopDownRow(p.s.top + y) + p.s.left * 4, w, alpha);
  return S_OK;
}

HRESULT QzDibAlphaValueBlend_SSE2_Test(const BITMAPINFOHEADER* dstHeader, void* dstPixels, const RECT* dstRect,
                                       int dstStride, const BITMAPINFOHEADER* srcHeader, const void* srcPixels,
                                       const RECT* srcRect, int srcStride, BYTE alpha, BOOL premultiplied) {
  if (premultiplied)
    return QzDibAlphaValueBlend(dstHeader, dstPixels, dstRect, dstStride, srcHeader, srcPixels, srcRect, srcStride,
                                alpha, premultiplied);
  PairedRegions p;
  HRESULT hr = Pair(dstHeader, dstPixels, dstRect, dstStride, srcHeader, srcPixels, srcRect, srcStride, &p);
  if (FAILED(hr)) return hr;
  const int w = Rect_Width(p.d);
  if (w <= 0 || Rect_Height(p.d) <= 0) return S_OK;
  constexpr int kGroup = 8;
  constexpr uintptr_t kAlign = 32;
  const __m128i zero = _mm_setzero_si128();
  const __m128i a = _mm_set1_epi16(alpha), inv = _mm_set1_epi16(static_cast<short>(255 - alpha));
  for (int y = 0; y < Rect_Height(p.d); ++y) {
    BYTE* d = p.dst.TopDownRow(p.d.top + y) + p.d.left * 4;
    const BYTE* s = p.src.TopDownRow(p.s.top + y) + p.s.left * 4;
    const uintptr_t address = reinterpret_cast<uintptr_t>(d);
    int head = static_cast<int>(((kAlign - (address & (kAlign - 1))) & (kAlign - 1)) / 4);
    if ((address & 3) != 0 || head > w) head = w;
    const int groups = (w - head) / kGroup;
    const int tail = head + groups * kGroup;
    for (int i = 0; i < head * 4; ++i) d[i] = static_cast<BYTE>(Blend_Lerp8Fast(d[i], s[i], alpha));
    for (int g = 0; g < groups; ++g) {
      for (int half = 0; half < 2; ++half) {
        BYTE* dd = d + (head + g * kGroup + half * 4) * 4;
        const BYTE* ss = s + (head + g * kGroup + half * 4) * 4;
        const __m128i dv = _mm_load_si128(reinterpret_cast<const __m128i*>(dd));
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ss));
        __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), inv), _mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), a));
        __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), inv), _mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), a));
        _mm_store_si128(reinterpret_cast<__m128i*>(dd), _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8)));
      }
    }
    for (int i = tail * 4; i < w * 4; ++i) d[i] = static_cast<BYTE>(Blend_Lerp8Fast(d[i], s[i], alpha));
  }
  return S_OK;
}

void PMBlend_DUALALPHACH(tQZRGBA* dst, const tQZRGBA* src, int count, int) {
  if (!dst || !src) return;
  for (int i = 0; i < count; ++i) {
    const int as = src[i].alpha, ad = dst[i].alpha;
    const int r = ad + as - (as * ad) / 255;
    if (r == 0) continue;
    // Two alphas summing to 1 halve to 0: divide by 1 instead.
    const int mean = std::max((as + ad) >> 1, 1);
    const int g = r * 255 / mean;
    BYTE* d = &dst[i].blue;
    const BYTE* s = &src[i].blue;
    for (int c = 0; c < 3; ++c) {
      const int t = (s[c] - d[c]) * r + 128;
      const int v = std::clamp(d[c] + Round255(t), 0, 255);
      d[c] = static_cast<BYTE>(std::min(v * g / 255, 255));
    }
    dst[i].alpha = static_cast<BYTE>(r);
  }
}
