// The feather's column pass and turns in AVX2, used only when the processor
// and the system offer it. (No FMA: products and sums round separately, as in
// the plain version.)
#pragma GCC target("avx2")

#include <immintrin.h>

#include <algorithm>

#include "motion/masks/maskkernels.h"

namespace {

// The taps of one pass, each in every lane.
struct Taps8 {
  // k weighs the input rows and j the earlier output rows, whose products are subtracted.
  __m256 k0, k1, k2, k3, j0, j1, j2, j3;
  Taps8(const float k[4], const float j[4])
      : k0(_mm256_set1_ps(k[0])), k1(_mm256_set1_ps(k[1])), k2(_mm256_set1_ps(k[2])), k3(_mm256_set1_ps(k[3])),
        j0(_mm256_set1_ps(j[0])), j1(_mm256_set1_ps(j[1])), j2(_mm256_set1_ps(j[2])), j3(_mm256_set1_ps(j[3])) {}
  // Four taps over x and four over y, summed left to right as the plain version does.
  __m256 At(const float* x0, const float* x1, const float* x2, const float* x3, const float* y1, const float* y2,
            const float* y3, const float* y4, size_t c) const {
    __m256 v = _mm256_add_ps(_mm256_mul_ps(k0, _mm256_loadu_ps(x0 + c)), _mm256_mul_ps(k1, _mm256_loadu_ps(x1 + c)));
    v = _mm256_add_ps(v, _mm256_mul_ps(k2, _mm256_loadu_ps(x2 + c)));
    v = _mm256_add_ps(v, _mm256_mul_ps(k3, _mm256_loadu_ps(x3 + c)));
    v = _mm256_sub_ps(v, _mm256_mul_ps(j0, _mm256_loadu_ps(y1 + c)));
    v = _mm256_sub_ps(v, _mm256_mul_ps(j1, _mm256_loadu_ps(y2 + c)));
    v = _mm256_sub_ps(v, _mm256_mul_ps(j2, _mm256_loadu_ps(y3 + c)));
    return _mm256_sub_ps(v, _mm256_mul_ps(j3, _mm256_loadu_ps(y4 + c)));
  }
};

// One column of the same sum, for the columns left after the blocks of eight. The terms stand in
// the same order as in At, because float sums depend on order.
inline float Tap(const float k[4], const float* x0, const float* x1, const float* x2, const float* x3,
                 const float j[4], const float* y1, const float* y2, const float* y3, const float* y4, size_t c) {
  return k[0] * x0[c] + k[1] * x1[c] + k[2] * x2[c] + k[3] * x3[c] - j[0] * y1[c] - j[1] * y2[c] - j[2] * y3[c] -
         j[3] * y4[c];
}

// Eight rows of eight floats turned: rows[k] lane j becomes lane k of the j-th.
inline void Turn8(__m256 r[8]) {
  // Call the rows a to h. Unpacking interleaves two rows within each 128-bit half: t0 is a0 b0 a1
  // b1, then a4 b4 a5 b5.
  const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
  const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
  const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
  const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
  // Joins pairs into fours, still within halves: u0 is a0 b0 c0 d0, then a4 b4 c4 d4.
  const __m256 u0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 u1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 u2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 u3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 u4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 u5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 u6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 u7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
  // 0x20 joins the two low halves, giving a0 to h0 in r[0]; 0x31 below joins the high halves,
  // giving a4 to h4 in r[4]. Everything needed is in u0 to u7 by now, so r can be overwritten.
  r[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
  r[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
  r[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
  r[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
  r[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
  r[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
  r[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
  r[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}

}  // namespace

void FeatherBytesToColumns_Avx(const uint8_t* bytes, ptrdiff_t stride, int w, int h, float* out) {
  const size_t H = static_cast<size_t>(h);
  // Rounded down to multiples of eight: h = 21 gives 16, leaving five rows for the last loop.
  const int bands = h & ~7, tiles = w & ~7;
  for (int y = 0; y < bands; y += 8) {
    const uint8_t* row = bytes + static_cast<ptrdiff_t>(y) * stride;
    for (int x = 0; x < tiles; x += 8) {
      __m256 r[8];
      // Loads exactly eight bytes per row, so a tile does not read past its own columns, and
      // widens them to floats.
      for (int k = 0; k < 8; ++k)
        r[k] = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + static_cast<ptrdiff_t>(k) * stride + x))));
      Turn8(r);
      // After the turn r[k] holds rows y to y + 7 of column x + k, which lie side by side in out.
      for (int k = 0; k < 8; ++k) _mm256_storeu_ps(out + static_cast<size_t>(x + k) * H + y, r[k]);
    }
    // The columns right of the last tile, for these eight rows.
    for (int x = tiles; x < w; ++x)
      for (int k = 0; k < 8; ++k) out[static_cast<size_t>(x) * H + y + k] = row[static_cast<ptrdiff_t>(k) * stride + x];
  }
  // The rows below the last band over the full width, the corner included.
  for (int y = bands; y < h; ++y)
    for (int x = 0; x < w; ++x) out[static_cast<size_t>(x) * H + y] = bytes[static_cast<ptrdiff_t>(y) * stride + x];
  // Clears the upper register halves, so that SSE code run afterwards does not pay for mixing with
  // AVX state.
  _mm256_zeroupper();
}

void FeatherColumnsToRows_Avx(const float* in, int w, int h, float* out) {
  const size_t H = static_cast<size_t>(h), W = static_cast<size_t>(w);
  // The roles are swapped from the function above: bands run over columns of the source, tiles
  // over its rows.
  const int bands = w & ~7, tiles = h & ~7;
  for (int x = 0; x < bands; x += 8) {
    const float* column = in + static_cast<size_t>(x) * H;
    for (int y = 0; y < tiles; y += 8) {
      __m256 r[8];
      // r[k] takes eight rows of column x + k; once turned, r[k] is eight columns of row y + k.
      for (int k = 0; k < 8; ++k) r[k] = _mm256_loadu_ps(column + static_cast<size_t>(k) * H + y);
      Turn8(r);
      for (int k = 0; k < 8; ++k) _mm256_storeu_ps(out + static_cast<size_t>(y + k) * W + x, r[k]);
    }
    for (int y = tiles; y < h; ++y)
      for (int k = 0; k < 8; ++k) out[static_cast<size_t>(y) * W + x + k] = column[static_cast<size_t>(k) * H + y];
  }
  // The last w % 8 columns, one value at a time.
  for (int x = bands; x < w; ++x)
    for (int y = 0; y < h; ++y) out[static_cast<size_t>(y) * W + x] = in[static_cast<size_t>(x) * H + y];
  _mm256_zeroupper();
}

void FeatherStoreRow_Avx(const float* values, int count, const uint8_t* table, uint8_t* out) {
  const __m256 zero = _mm256_setzero_ps(), top = _mm256_set1_ps(255.0f), half = _mm256_set1_ps(0.5f);
  // The packs work within 128-bit halves, so the groups of four bytes come out as values 0, 8, 16,
  // 24, then 4, 12, 20, 28. Taking groups 0, 4, 1, 5, 2, 6, 3, 7 restores the order.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const __m256i lowNibble = _mm256_set1_epi8(0x0F);
  auto eight = [&](const float* v) {
    const __m256 c = _mm256_min_ps(_mm256_max_ps(_mm256_loadu_ps(v), zero), top);
    return _mm256_cvttps_epi32(_mm256_add_ps(c, half));
  };
  int x = 0;
  for (; x + 32 <= count; x += 32) {
    const __m256i words0 = _mm256_packs_epi32(eight(values + x), eight(values + x + 8));
    const __m256i words1 = _mm256_packs_epi32(eight(values + x + 16), eight(values + x + 24));
    // The packs interleave the two halves of each register: put them back in order.
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words0, words1), order);
    if (!table) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), bytes);
      continue;
    }
    // The table looked up sixteen entries at a time: the low four bits pick
    // within a row of sixteen, the high four bits pick the row.
    const __m256i index = _mm256_and_si256(bytes, lowNibble);
    // There is no byte shift, so 16-bit words are shifted and bits of the neighbouring byte slide
    // in; the mask removes them.
    const __m256i row = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), lowNibble);
    __m256i mapped = _mm256_setzero_si256();
    // Byte 53 is row 3, entry 5, so only round 3 lets table[53] through. A byte matches exactly
    // one round, so the ORs collect one entry per byte. The sixteen loads cover the 256 entries of
    // table.
    for (int r = 0; r < 16; ++r) {
      // The row of entries is copied to both halves because the byte shuffle looks up only within
      // its own 128 bits.
      const __m256i entries =
          _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * r)));
      const __m256i mine = _mm256_cmpeq_epi8(row, _mm256_set1_epi8(static_cast<char>(r)));
      mapped = _mm256_or_si256(mapped, _mm256_and_si256(mine, _mm256_shuffle_epi8(entries, index)));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), mapped);
  }
  _mm256_zeroupper();
  // Up to 31 values are left; the plain version finishes them with the same rounding and table.
  FeatherStoreRow_Portable(values + x, count - x, table, out + x);
}

void FeatherWidenRow_Avx(const float* in, const int* a, const int* b, const float* t, int count, float* out) {
  int x = 0;
  for (; x + 8 <= count; x += 8) {
    // The scale of 4 turns float indexes into byte offsets.
    const __m256 va = _mm256_i32gather_ps(in, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x)), 4);
    const __m256 vb = _mm256_i32gather_ps(in, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x)), 4);
    // Multiplied and added as two rounded steps, in the order of the scalar line below, so both
    // give the same bits.
    _mm256_storeu_ps(out + x, _mm256_add_ps(va, _mm256_mul_ps(_mm256_loadu_ps(t + x), _mm256_sub_ps(vb, va))));
  }
  for (; x < count; ++x) out[x] = in[a[x]] + t[x] * (in[b[x]] - in[a[x]]);
  _mm256_zeroupper();
}

void FeatherColumns_Avx(const FeatherFilter& g, const float* in, float* out, int w, int h, ptrdiff_t stride, float* rows) {
  const size_t W = static_cast<size_t>(w);
  // The same six-row division of the scratch as in the other versions.
  float* cb = rows;
  float* ab = rows + W;
  float* a[4] = {rows + 2 * W, rows + 3 * W, rows + 4 * W, rows + 5 * W};
  const size_t S = static_cast<size_t>(stride);
  const float* last = in + S * (h - 1);
  for (size_t c = 0; c < W; ++c) cb[c] = in[c] * g.causalGain, ab[c] = last[c] * g.antiGain;
  // Both directions share the feedback d; only the input taps differ.
  const Taps8 causal(g.n, g.d), anti(g.m, g.d);
  // Inputs beyond either end repeat the edge row; outputs above the top are the start row cb.
  auto X = [&](int n) { return n < 0 ? in : (n >= h ? last : in + S * n); };
  auto C = [&](int n) { return n < 0 ? static_cast<const float*>(cb) : out + S * n; };
  for (int n = 0; n < h; ++n) {
    const float *x0 = X(n), *x1 = X(n - 1), *x2 = X(n - 2), *x3 = X(n - 3);
    const float *y1 = C(n - 1), *y2 = C(n - 2), *y3 = C(n - 3), *y4 = C(n - 4);
    float* y = out + S * n;
    size_t c = 0;
    // With w = 13, one block does columns 0 to 7 and Tap does 8 to 12. Narrower than eight, the
    // image is filtered by Tap alone.
    for (; c + 8 <= W; c += 8) _mm256_storeu_ps(y + c, causal.At(x0, x1, x2, x3, y1, y2, y3, y4, c));
    for (; c < W; ++c) y[c] = Tap(g.n, x0, x1, x2, x3, g.d, y1, y2, y3, y4, c);
  }
  // The upward pass starts as if four settled rows lay below the image.
  for (int k = 0; k < 4; ++k) std::copy(ab, ab + W, a[k]);
  for (int n = h - 1; n >= 0; --n) {
    const float *x1 = X(n + 1), *x2 = X(n + 2), *x3 = X(n + 3), *x4 = X(n + 4);
    float *y1 = a[0], *y2 = a[1], *y3 = a[2], *y4 = a[3];
    float* y = y4;  // the oldest row is overwritten with the newest
    float* o = out + S * n;
    size_t c = 0;
    for (; c + 8 <= W; c += 8) {
      // At reads y4 before the store replaces it with the new output in the same eight columns.
      const __m256 v = anti.At(x1, x2, x3, x4, y1, y2, y3, y4, c);
      _mm256_storeu_ps(y + c, v);
      _mm256_storeu_ps(o + c, _mm256_add_ps(_mm256_loadu_ps(o + c), v));
    }
    for (; c < W; ++c) {
      const float v = Tap(g.m, x1, x2, x3, x4, g.d, y1, y2, y3, y4, c);
      y[c] = v;
      o[c] += v;
    }
    // Turns the four row pointers by one step, so that a[0] is again the output of the row just
    // done.
    a[3] = a[2], a[2] = a[1], a[1] = a[0], a[0] = y;
  }
  _mm256_zeroupper();
}
