// Integrated texels: the average colour of a rectangle of texels, read from
// a summed-area table or directly from the pixels.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "kernel/dib/qzpixeltype.h"
#include "video/kernels/kernels.h"

namespace {

// One texel in a fixed-point format with 14 fraction bits, so 24576 stands for 1.5 texels.
constexpr int64_t kOne = 16384;

// The rectangle in 18.14, at least one texel wide and high, inside the picture.
struct TexelRect {
  int64_t x0, y0, x1, y1;
  double area;  // in texels
};

// Sizes below one texel are widened to one before clipping, and clipping can then shorten the span
// again. With width 4, x = -8192 and w = 32768, x0 becomes 0 and x1 becomes 24576, so 1.5 of the 2
// texels remain. Returns false only for an empty picture, leaving r unset.
bool Normalise(int32_t width, int32_t height, int32_t x, int32_t y, int32_t w, int32_t h, TexelRect* r) {
  if (width <= 0 || height <= 0) return false;
  const int64_t sizeX = w > kOne ? w : kOne, sizeY = h > kOne ? h : kOne;
  const int64_t lastX = (width - int64_t{1}) * kOne, lastY = (height - int64_t{1}) * kOne;
  r->x0 = x < 0 ? 0 : (x > lastX ? lastX : x);
  r->y0 = y < 0 ? 0 : (y > lastY ? lastY : y);
  // The end stays at least one unit past the start, so the area that callers divide by is never
  // zero, even for a rectangle wholly outside the picture. It also stays one unit short of the far
  // edge, so x1 / kOne is at most width - 1 and that column can be read. The sums are 64-bit, so x
  // + sizeX cannot overflow.
  r->x1 = std::min<int64_t>(std::max<int64_t>(x + sizeX, r->x0 + 1), width * kOne - 1);
  r->y1 = std::min<int64_t>(std::max<int64_t>(y + sizeY, r->y0 + 1), height * kOne - 1);
  r->area = (static_cast<double>(r->x1 - r->x0) / kOne) * (static_cast<double>(r->y1 - r->y0) / kOne);
  return true;
}

// Weights of the first and last column (or row) a span covers; a span
// within one texel weighs that texel by the part of it covered.
struct SpanWeights {
  int64_t first, last;
  float firstWeight, lastWeight;
};

// From 8192 to 40960 gives first 0 and last 2, each weighing 0.5, with column 1 between them at
// full weight. An end exactly on a texel boundary names the next texel with weight 0; that texel
// is still read, which is why Normalise keeps the end inside the picture.
SpanWeights Span(int64_t from, int64_t to) {
  SpanWeights s;
  s.first = from / kOne;
  s.last = to / kOne;
  const float one = 1.0f / kOne;
  if (s.first == s.last) {
    s.firstWeight = s.lastWeight = static_cast<float>(to - from) * one;
  } else {
    s.firstWeight = static_cast<float>(kOne - from % kOne) * one;
    s.lastWeight = static_cast<float>(to % kOne) * one;
  }
  return s;
}

// Widens four bytes to four 32-bit integers by interleaving with zeros, then converts them to
// floats in the 0 to 255 range. The memcpy makes the read independent of alignment.
inline __m128 Load(const tQZRGBA* t) {
  int word;
  std::memcpy(&word, t, 4);
  const __m128i zero = _mm_setzero_si128();
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero));
}
inline __m128 Load(const tQZRGBAFLOAT* t) { return _mm_loadu_ps(t->c); }

// Sum of texel x weight, row by row and left to right, in single precision
// (the four channels side by side, each with its own running sum).
template <class Texel>
__m128 DirectSum(const void* pixels, int32_t stride, const TexelRect& r) {
  const SpanWeights cols = Span(r.x0, r.x1), rows = Span(r.y0, r.y1);
  __m128 sum = _mm_setzero_ps();
  for (int64_t j = rows.first; j <= rows.last; ++j) {
    const Texel* row =
        reinterpret_cast<const Texel*>(static_cast<const uint8_t*>(pixels) + j * static_cast<int64_t>(stride));
    // A span within a single row takes firstWeight, which Span has already set to the covered
    // part.
    const float rowWeight = j == rows.first ? rows.firstWeight : (j == rows.last ? rows.lastWeight : 1.0f);
    sum = _mm_add_ps(sum, _mm_mul_ps(Load(row + cols.first), _mm_set1_ps(cols.firstWeight * rowWeight)));
    // With a single column the first weight already holds the whole span, so going on would count
    // that texel twice.
    if (cols.last == cols.first) continue;
    const __m128 inner = _mm_set1_ps(rowWeight);
    for (int64_t i = cols.first + 1; i < cols.last; ++i) sum = _mm_add_ps(sum, _mm_mul_ps(Load(row + i), inner));
    sum = _mm_add_ps(sum, _mm_mul_ps(Load(row + cols.last), _mm_set1_ps(cols.lastWeight * rowWeight)));
  }
  return sum;
}

// Divides the weighted sum by the area in texels to get the average, then scales it. The store
// does not need an aligned result.
void Store(tQZDIBPIXEL* result, __m128 sum, float area, float scale) {
  _mm_storeu_ps(result->c, _mm_mul_ps(_mm_div_ps(sum, _mm_set1_ps(area)), _mm_set1_ps(scale)));
}

// The integral of the texels over [0, X) x [0, Y), channel c.
double Integral(const tQZRGBADOUBLE* table, int32_t tableStride, int64_t X, int64_t Y, int c) {
  // Entry (i, j) of the table includes texel (i, j) itself, so the sum up to a whole position lies
  // one entry back, and positions before the first row or column count as 0. Between whole
  // positions the four surrounding sums are blended: X = 24576 gives col 1 and fx 0.5, halfway
  // between entries 0 and 1.
  const int64_t col = X / kOne, row = Y / kOne;
  const double fx = static_cast<double>(X % kOne) / kOne, fy = static_cast<double>(Y % kOne) / kOne;
  auto at = [&](int64_t i, int64_t j) {
    if (i < 0 || j < 0) return 0.0;
    return reinterpret_cast<const tQZRGBADOUBLE*>(reinterpret_cast<const uint8_t*>(table) + j * tableStride)[i].c[c];
  };
  return at(col - 1, row - 1) * (1 - fx) * (1 - fy) + at(col, row - 1) * fx * (1 - fy) +
         at(col - 1, row) * (1 - fx) * fy + at(col, row) * fx * fy;
}

}  // namespace

void SummedAreaTable_GetIntegratedTexel(tQZDIBPIXEL* result, const tQZRGBADOUBLE* table, int32_t pixelType,
                                        int32_t width, int32_t height, int32_t tableStride, int32_t x, int32_t y,
                                        int32_t w, int32_t h) {
  TexelRect r;
  if (!result || !table || !Normalise(width, height, x, y, w, h, &r)) return;
  const double scale = pixelType == QZPIXEL_RGBAFLOAT ? 1.0 : 1.0 / 255.0;
  for (int c = 0; c < 4; ++c) {
    // The sum over the rectangle comes from its four corners: the strips left of and above it are
    // subtracted, and their shared corner, removed twice, is added back. The cost does not depend
    // on the rectangle's size.
    const double sum = Integral(table, tableStride, r.x1, r.y1, c) - Integral(table, tableStride, r.x1, r.y0, c) -
                       Integral(table, tableStride, r.x0, r.y1, c) + Integral(table, tableStride, r.x0, r.y0, c);
    result->c[c] = static_cast<float>(sum / r.area * scale);
  }
}

// Walks every covered texel, so the cost grows with the area. The texel's size selects the scale:
// byte channels are brought to 0 to 1, float channels stay as they are.
template <class Texel>
void GetIntegratedTexelDirectInternal(tQZDIBPIXEL* result, const void* pixels, int32_t width, int32_t height,
                                      int32_t stride, int32_t x, int32_t y, int32_t w, int32_t h) {
  TexelRect r;
  if (!result || !pixels || !Normalise(width, height, x, y, w, h, &r)) return;
  Store(result, DirectSum<Texel>(pixels, stride, r), static_cast<float>(r.area),
        sizeof(Texel) == sizeof(tQZRGBA) ? 1.0f / 255.0f : 1.0f);
}

// Explicit instantiations let other source files link to the template without seeing its body.
template void GetIntegratedTexelDirectInternal<tQZRGBA>(tQZDIBPIXEL*, const void*, int32_t, int32_t, int32_t,
                                                        int32_t, int32_t, int32_t, int32_t);
template void GetIntegratedTexelDirectInternal<tQZRGBAFLOAT>(tQZDIBPIXEL*, const void*, int32_t, int32_t, int32_t,
                                                             int32_t, int32_t, int32_t, int32_t);

void GetIntegratedTexelDirect32(tQZDIBPIXEL* result, const void* pixels, int32_t pixelType, int32_t width,
                                int32_t height, int32_t stride, int32_t x, int32_t y, int32_t w, int32_t h) {
  TexelRect r;
  if (!result || !pixels || !Normalise(width, height, x, y, w, h, &r)) return;
  Store(result, DirectSum<tQZRGBA>(pixels, stride, r), static_cast<float>(r.area),
        pixelType == QZPIXEL_RGBAFLOAT ? 1.0f : 1.0f / 255.0f);
}

// Picks the texel layout from the pixel type; a type that is neither leaves result untouched.
void GetIntegratedTexelDirect(tQZDIBPIXEL* result, const void* pixels, int32_t pixelType, int32_t width,
                              int32_t height, int32_t stride, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (QzPixelType_IsBgra32(pixelType))
    GetIntegratedTexelDirectInternal<tQZRGBA>(result, pixels, width, height, stride, x, y, w, h);
  else if (pixelType == QZPIXEL_RGBAFLOAT)
    GetIntegratedTexelDirectInternal<tQZRGBAFLOAT>(result, pixels, width, height, stride, x, y, w, h);
}
