// The layers' row eight pixels at a time, used only where the processor
// offers AVX2: the AVX2 composite row's lane arithmetic on both 128-bit
// halves, the row kept in 16-bit lanes from one layer to the next (clamped
// at 255 as the row's pack to bytes would), the same bytes as the plain
// form. The pixels before the first 32-byte boundary of a streamed row and
// the last ones go as the plain form lays them.
#pragma GCC target("avx2")

#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "kernel/dib/qzdibcompositelayers.h"
#include "kernel/dib/qzdibcompositerow.h"

namespace {

constexpr int kLayersBgraBytes = 4;
constexpr int kAvx2Pixels = 8;
constexpr uintptr_t kAvx2StoreAlign = 32;

}  // namespace

void QzDibCompositeLayersRow32_Avx2(BYTE* out, const QzDibLayerRow* layers, int count, int width, bool overNothing) {
  if (width <= 0) return;
  if (count > kQzDibMostFusedLayers) {
    QzDibCompositeLayersRow32_Avx2(out, layers, kQzDibMostFusedLayers, width, overNothing);
    for (int from = kQzDibMostFusedLayers; from < count; from += kQzDibMostFusedLayers)
      QzDibCompositeLayersRow32_Avx2(out, layers + from, std::min(kQzDibMostFusedLayers, count - from), width, false);
    return;
  }
  if (count <= 0) {
    QzDibCompositeLayersRow32_Plain(out, layers, 0, width, overNothing);
    return;
  }
  const __m256i zero = _mm256_setzero_si256();
  const __m256i full = _mm256_set1_epi16(255);
  const __m256i half = _mm256_set1_epi16(127);
  const __m256i by255 = _mm256_set1_epi16(static_cast<short>(kDivide255Multiplier));
  // Each pixel's alpha lane (bytes 6 and 7 of its four) into all four of its lanes.
  const __m256i alphaLanes = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6,
                                              7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
  __m256i weights[kQzDibMostFusedLayers];
  for (int i = 0; i < count; ++i) weights[i] = _mm256_set1_epi16(static_cast<short>(layers[i].k));
  auto scaled = [&](__m256i source, int i) { return _mm256_srli_epi16(_mm256_mullo_epi16(source, weights[i]), 8); };
  auto over = [&](__m256i source, __m256i target, int i) {
    const __m256i sc = scaled(source, i);
    const __m256i a = _mm256_shuffle_epi8(sc, alphaLanes);
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(target, _mm256_sub_epi16(full, a)), half);
    return _mm256_min_epu16(_mm256_add_epi16(sc, _mm256_srli_epi16(_mm256_mulhi_epu16(t, by255), kDivide255HighShift)),
                            full);
  };
  const bool stream = overNothing && (reinterpret_cast<uintptr_t>(out) & (kLayersBgraBytes - 1)) == 0;
  int x = 0;
  if (stream) {
    const uintptr_t misaligned = reinterpret_cast<uintptr_t>(out) & (kAvx2StoreAlign - 1);
    x = std::min(width, static_cast<int>(((kAvx2StoreAlign - misaligned) & (kAvx2StoreAlign - 1)) / kLayersBgraBytes));
    QzDibCompositeLayersRow32_Plain(out, layers, count, x, true);
  }
  for (; x + kAvx2Pixels <= width; x += kAvx2Pixels) {
    const size_t at = static_cast<size_t>(x) * kLayersBgraBytes;
    __m256i low, high;
    int i = 0;
    if (overNothing) {
      // Over transparent black the first layer leaves its scaled pixels.
      const __m256i source = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(layers[0].pixels + at));
      low = scaled(_mm256_unpacklo_epi8(source, zero), 0);
      high = scaled(_mm256_unpackhi_epi8(source, zero), 0);
      i = 1;
    } else {
      const __m256i target = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + at));
      low = _mm256_unpacklo_epi8(target, zero);
      high = _mm256_unpackhi_epi8(target, zero);
    }
    for (; i < count; ++i) {
      const __m256i source = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(layers[i].pixels + at));
      low = over(_mm256_unpacklo_epi8(source, zero), low, i);
      high = over(_mm256_unpackhi_epi8(source, zero), high, i);
    }
    const __m256i pixels = _mm256_packus_epi16(low, high);
    if (stream)
      _mm256_stream_si256(reinterpret_cast<__m256i*>(out + at), pixels);
    else
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at), pixels);
  }
  _mm256_zeroupper();
  if (x < width) {
    QzDibLayerRow tail[kQzDibMostFusedLayers];
    const size_t at = static_cast<size_t>(x) * kLayersBgraBytes;
    for (int i = 0; i < count; ++i) tail[i] = QzDibLayerRow{layers[i].pixels + at, layers[i].k};
    QzDibCompositeLayersRow32_Plain(out + at, tail, count, width - x, overNothing);
  }
  if (stream) _mm_sfence();
}
