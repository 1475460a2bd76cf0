#include "kernel/dib/qzdibcompositelayers.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "kernel/base/qzcpu.h"
#include "kernel/dib/qzdibcompositerow.h"

namespace {

constexpr int kLayersRowBgraBytes = 4;
constexpr int kLayersSse2Pixels = 4;
constexpr uintptr_t kLayersSse2StoreAlign = 16;

}  // namespace

void QzDibCompositeLayersRow32_Plain(BYTE* out, const QzDibLayerRow* layers, int count, int width, bool overNothing) {
  if (width <= 0) return;
  if (overNothing) std::memset(out, 0, static_cast<size_t>(width) * kLayersRowBgraBytes);
  for (int i = 0; i < count; ++i) QzDibCompositeRow32_Plain(out, layers[i].pixels, width, layers[i].k);
}

void QzDibCompositeLayersRow32(BYTE* out, const QzDibLayerRow* layers, int count, int width, bool overNothing) {
  static const bool avx2 = (QzGetCPUSupport(QZCPU_AVX2) & QZCPU_AVX2) != 0;
  (avx2 ? QzDibCompositeLayersRow32_Avx2 : QzDibCompositeLayersRow32_Sse2)(out, layers, count, width, overNothing);
}

// The SSE2 composite row's lane arithmetic with the row kept in 16-bit
// lanes from one layer to the next: the row's pack to bytes saturates each
// lane at 255, and so does the minimum here, so the lanes hold what the
// bytes would.
void QzDibCompositeLayersRow32_Sse2(BYTE* out, const QzDibLayerRow* layers, int count, int width, bool overNothing) {
  if (width <= 0) return;
  if (count > kQzDibMostFusedLayers) {
    QzDibCompositeLayersRow32_Sse2(out, layers, kQzDibMostFusedLayers, width, overNothing);
    for (int from = kQzDibMostFusedLayers; from < count; from += kQzDibMostFusedLayers)
      QzDibCompositeLayersRow32_Sse2(out, layers + from, std::min(kQzDibMostFusedLayers, count - from), width, false);
    return;
  }
  if (count <= 0) {
    QzDibCompositeLayersRow32_Plain(out, layers, 0, width, overNothing);
    return;
  }
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(255);
  const __m128i half = _mm_set1_epi16(127);
  const __m128i by255 = _mm_set1_epi16(static_cast<short>(kDivide255Multiplier));
  __m128i weights[kQzDibMostFusedLayers];
  for (int i = 0; i < count; ++i) weights[i] = _mm_set1_epi16(static_cast<short>(layers[i].k));
  auto scaled = [&](__m128i source, int i) { return _mm_srli_epi16(_mm_mullo_epi16(source, weights[i]), 8); };
  auto over = [&](__m128i source, __m128i target, int i) {
    const __m128i sc = scaled(source, i);
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sc, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(target, _mm_sub_epi16(full, a)), half);
    return _mm_min_epi16(_mm_add_epi16(sc, _mm_srli_epi16(_mm_mulhi_epu16(t, by255), kDivide255HighShift)), full);
  };
  // Over nothing the row is streamed from its first 16-byte boundary; the
  // pixels before it go as the plain row lays them.
  const bool stream = overNothing && (reinterpret_cast<uintptr_t>(out) & (kLayersRowBgraBytes - 1)) == 0;
  int x = 0;
  if (stream) {
    const uintptr_t misaligned = reinterpret_cast<uintptr_t>(out) & (kLayersSse2StoreAlign - 1);
    x = std::min(width, static_cast<int>(((kLayersSse2StoreAlign - misaligned) & (kLayersSse2StoreAlign - 1)) / kLayersRowBgraBytes));
    QzDibCompositeLayersRow32_Plain(out, layers, count, x, true);
  }
  for (; x + kLayersSse2Pixels <= width; x += kLayersSse2Pixels) {
    const size_t at = static_cast<size_t>(x) * kLayersRowBgraBytes;
    __m128i low, high;
    int i = 0;
    if (overNothing) {
      // Over transparent black the first layer leaves its scaled pixels.
      const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(layers[0].pixels + at));
      low = scaled(_mm_unpacklo_epi8(source, zero), 0);
      high = scaled(_mm_unpackhi_epi8(source, zero), 0);
      i = 1;
    } else {
      const __m128i target = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + at));
      low = _mm_unpacklo_epi8(target, zero);
      high = _mm_unpackhi_epi8(target, zero);
    }
    for (; i < count; ++i) {
      const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(layers[i].pixels + at));
      low = over(_mm_unpacklo_epi8(source, zero), low, i);
      high = over(_mm_unpackhi_epi8(source, zero), high, i);
    }
    const __m128i pixels = _mm_packus_epi16(low, high);
    if (stream)
      _mm_stream_si128(reinterpret_cast<__m128i*>(out + at), pixels);
    else
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), pixels);
  }
  if (x < width) {
    QzDibLayerRow tail[kQzDibMostFusedLayers];
    const size_t at = static_cast<size_t>(x) * kLayersRowBgraBytes;
    for (int i = 0; i < count; ++i) tail[i] = QzDibLayerRow{layers[i].pixels + at, layers[i].k};
    QzDibCompositeLayersRow32_Plain(out + at, tail, count, width - x, overNothing);
  }
  // The streamed stores are weakly ordered: whoever takes the row next must see them.
  if (stream) _mm_sfence();
}
