#include "kernel/audio/qzpeakblocks.h"

#include <immintrin.h>

#include <algorithm>

#include "kernel/base/qzcpu.h"

namespace {

constexpr uint32_t kBlock = kQzPeakFramesPerBlock;

bool Vectorable(uint32_t channels) { return channels == 1 || channels == 2 || channels == 4 || channels == 8; }

// Lane k of the running vectors holds channel k % channels: the lanes of one
// channel are brought together with shuffles, then written as the block's
// entries (minimum, maximum per channel).
void StoreFolded(__m128i mn, __m128i mx, uint32_t channels, int16_t* entries) {
  if (channels <= 4) {
    mn = _mm_min_epi16(mn, _mm_shuffle_epi32(mn, 0x4E));
    mx = _mm_max_epi16(mx, _mm_shuffle_epi32(mx, 0x4E));
  }
  if (channels <= 2) {
    mn = _mm_min_epi16(mn, _mm_shuffle_epi32(mn, 0xB1));
    mx = _mm_max_epi16(mx, _mm_shuffle_epi32(mx, 0xB1));
  }
  if (channels == 1) {
    mn = _mm_min_epi16(mn, _mm_srli_epi32(mn, 16));
    mx = _mm_max_epi16(mx, _mm_srli_epi32(mx, 16));
  }
  alignas(16) int16_t lo[8], hi[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(lo), mn);
  _mm_store_si128(reinterpret_cast<__m128i*>(hi), mx);
  for (uint32_t c = 0; c < channels; ++c) {
    entries[2 * c] = lo[c];
    entries[2 * c + 1] = hi[c];
  }
}

// 24-bit samples: the top two bytes of each (its 16-bit value) go to one
// 16-bit lane; eight samples (24 bytes) come from two loads that stay inside them.
__attribute__((target("ssse3"))) __m128i Top16OfEight24(const uint8_t* p) {
  const __m128i first = _mm_setr_epi8(1, 2, 4, 5, 7, 8, 10, 11, 13, 14, -1, -1, -1, -1, -1, -1);
  const __m128i last = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 8, 9, 11, 12, 14, 15);
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));      // samples 0 to 4
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));  // samples 5 to 7 at its end
  return _mm_or_si128(_mm_shuffle_epi8(a, first), _mm_shuffle_epi8(b, last));
}

void Block16Sse2(const int16_t* s, uint32_t samples, uint32_t channels, int16_t* entries) {
  __m128i mn = _mm_set1_epi16(kQzPeakEmptyMin), mx = _mm_set1_epi16(kQzPeakEmptyMax);
  for (uint32_t i = 0; i < samples; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    mn = _mm_min_epi16(mn, v);
    mx = _mm_max_epi16(mx, v);
  }
  StoreFolded(mn, mx, channels, entries);
}

__attribute__((target("ssse3"))) void Block24Ssse3(const uint8_t* s, uint32_t samples, uint32_t channels,
                                                    int16_t* entries) {
  __m128i mn = _mm_set1_epi16(kQzPeakEmptyMin), mx = _mm_set1_epi16(kQzPeakEmptyMax);
  for (uint32_t i = 0; i < samples; i += 8) {
    const __m128i v = Top16OfEight24(s + size_t(i) * 3);
    mn = _mm_min_epi16(mn, v);
    mx = _mm_max_epi16(mx, v);
  }
  StoreFolded(mn, mx, channels, entries);
}

// Sixteen lanes: the halves fold into eight with the same channel order.
__attribute__((target("avx2"))) void StoreFolded256(__m256i mn, __m256i mx, uint32_t channels, int16_t* entries) {
  StoreFolded(_mm_min_epi16(_mm256_castsi256_si128(mn), _mm256_extracti128_si256(mn, 1)),
              _mm_max_epi16(_mm256_castsi256_si128(mx), _mm256_extracti128_si256(mx, 1)), channels, entries);
}

__attribute__((target("avx2"))) void Block16Avx2(const int16_t* s, uint32_t samples, uint32_t channels,
                                                  int16_t* entries) {
  __m256i mn = _mm256_set1_epi16(kQzPeakEmptyMin), mx = _mm256_set1_epi16(kQzPeakEmptyMax);
  for (uint32_t i = 0; i < samples; i += 16) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    mn = _mm256_min_epi16(mn, v);
    mx = _mm256_max_epi16(mx, v);
  }
  StoreFolded256(mn, mx, channels, entries);
}

using BlockKernel = void (*)(const uint8_t* s, uint32_t samples, uint32_t channels, int16_t* entries);

// The kernel for whole blocks of the type, or null (then QzAudioPeak_MinMax).
BlockKernel KernelFor(QzSampleType type, uint32_t channels) {
  static const DWORD cpu = QzGetCPUSupport(QZCPU_SSE2 | QZCPU_SSSE3 | QZCPU_AVX2);
  if (!Vectorable(channels)) return nullptr;
  const bool avx2 = (cpu & QZCPU_AVX2) != 0;
  if (type == QZSAMPLE_PCM16) {
    if (avx2)
      return [](const uint8_t* s, uint32_t n, uint32_t c, int16_t* e) {
        Block16Avx2(reinterpret_cast<const int16_t*>(s), n, c, e);
      };
    return [](const uint8_t* s, uint32_t n, uint32_t c, int16_t* e) {
      Block16Sse2(reinterpret_cast<const int16_t*>(s), n, c, e);
    };
  }
  // (A 256-bit gather of 24-bit samples measured slower than this one.)
  if (type == QZSAMPLE_PCM24 && (cpu & QZCPU_SSSE3)) return &Block24Ssse3;
  return nullptr;
}

}  // namespace

void QzPeakBlocks_Find(const void* samples, QzSampleType type, uint32_t frames, uint32_t channels, int16_t* entries) {
  const auto* p = static_cast<const uint8_t*>(samples);
  const uint32_t frameBytes = QzSampleType_Bytes(type) * channels;
  const BlockKernel kernel = KernelFor(type, channels);
  // A whole block holds a multiple of sixteen samples with any of the vectored channel counts.
  const uint32_t whole = kernel ? frames / kBlock : 0;
  for (uint32_t b = 0; b < whole; ++b)
    kernel(p + size_t(b) * kBlock * frameBytes, kBlock * channels, channels, entries + size_t(b) * channels * 2);
  for (uint32_t from = whole * kBlock; from < frames; from += kBlock) {
    const uint32_t n = std::min(kBlock, frames - from);
    int16_t lo[kQzPeakMaxChannels], hi[kQzPeakMaxChannels];
    QzAudioPeak_InitMinMaxArray(lo, hi, channels);
    QzAudioPeak_MinMax(p + size_t(from) * frameBytes, type, n, channels, lo, hi);
    int16_t* e = entries + size_t(from / kBlock) * channels * 2;
    for (uint32_t c = 0; c < channels; ++c) {
      e[2 * c] = lo[c];
      e[2 * c + 1] = hi[c];
    }
  }
}
