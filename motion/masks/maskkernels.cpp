/*
 * Picks an instruction set and runs the mask's row and column loops with it. The unsuffixed
 * functions read the shared choice on entry, then hand over to an AVX2, SSE2 or plain body; where
 * a set has no body of its own, a lower one serves. The vector loops take whole blocks and leave
 * the remainder to scalar code, so a width need not be a multiple of the block. Apart from the
 * stored choice no state outlives a call: the column filter works in scratch rows the caller lends
 * it.
 */
#include "motion/masks/maskkernels.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "kernel/base/qzcpu.h"

namespace {

// -1 means not chosen yet; the first MaskKernels_Isa call fills it in. Relaxed order is enough
// because no other data is published through it.
std::atomic<int> g_isa{-1};

// The rows of the recursion that lie outside the image repeat its edge rows.
struct ColumnRows {
  const float* in;
  float* out;
  // Stands in for the output rows above the top, which the recursion needs before it has produced
  // any.
  const float* causalStart;
  size_t stride;
  int h;
  // With h = 5, X(-2) is row 0 and X(7) is row 4, so the taps need no edge cases of their own.
  const float* X(int n) const { return n < 0 ? in : (n >= h ? in + stride * (h - 1) : in + stride * n); }
  // There is no upper limit here: the causal pass asks only for rows above the current one, which
  // are already written.
  const float* C(int n) const { return n < 0 ? causalStart : out + stride * n; }
};

}  // namespace

int MaskKernels_BestIsa() {
  const DWORD features = QzGetCPUSupport(QZCPU_AVX2 | QZCPU_SSE2);
  // The widest set is tested first, since a processor with AVX2 reports SSE2 as well.
  if (features & QZCPU_AVX2) return kMaskIsaAvx;
  return (features & QZCPU_SSE2) ? kMaskIsaSse2 : kMaskIsaPortable;
}

int MaskKernels_Isa() {
  int isa = g_isa.load(std::memory_order_relaxed);
  if (isa < 0) {
    isa = MaskKernels_BestIsa();
    g_isa.store(isa, std::memory_order_relaxed);
  }
  return isa;
}

int MaskKernels_SetIsa(int isa) {
  // Read through MaskKernels_Isa so that an unset choice is resolved first; the value returned can
  // then be passed back later to restore it.
  const int previous = MaskKernels_Isa();
  // On a processor limited to SSE2, asking for 2 stores 1. A negative request stores 0, so the -1
  // mark cannot come back.
  g_isa.store(std::clamp(isa, static_cast<int>(kMaskIsaPortable), MaskKernels_BestIsa()), std::memory_order_relaxed);
  return previous;
}

// h must be at least 1, because the last row is read before any loop. in and out must not overlap:
// the upward pass still reads in after the downward pass has filled out.
void FeatherColumns(const FeatherFilter& g, const float* in, float* out, int w, int h, ptrdiff_t stride, float* rows) {
  switch (MaskKernels_Isa()) {
    case kMaskIsaAvx: return FeatherColumns_Avx(g, in, out, w, h, stride, rows);
    case kMaskIsaSse2: return FeatherColumns_Sse2(g, in, out, w, h, stride, rows);
    default: return FeatherColumns_Portable(g, in, out, w, h, stride, rows);
  }
}

void FeatherColumns_Portable(const FeatherFilter& g, const float* in, float* out, int w, int h, ptrdiff_t stride, float* rows) {
  const float n0 = g.n[0], n1 = g.n[1], n2 = g.n[2], n3 = g.n[3];
  const float m0 = g.m[0], m1 = g.m[1], m2 = g.m[2], m3 = g.m[3];
  const float d0 = g.d[0], d1 = g.d[1], d2 = g.d[2], d3 = g.d[3];
  const size_t W = static_cast<size_t>(w);
  // rows is cut into six rows of w floats: two start rows, then four that hold the recent output
  // of the upward pass.
  float* cb = rows;       // causal start
  float* ab = rows + W;   // anti-causal start
  float* a[4] = {rows + 2 * W, rows + 3 * W, rows + 4 * W, rows + 5 * W};
  const size_t S = static_cast<size_t>(stride);
  const float* last = in + S * (h - 1);
  // Each start value is the output the recursion would have settled at had the edge pixel gone on
  // forever. Starting from zero instead would darken the picture towards its edges.
  for (size_t c = 0; c < W; ++c) cb[c] = in[c] * g.causalGain, ab[c] = last[c] * g.antiGain;
  const ColumnRows r{in, out, cb, S, h};
  // Downward pass: row n takes inputs n to n-3 and outputs n-1 to n-4. At n = 2, y1 and y2 are
  // output rows 1 and 0, while y3 and y4 are both the start row.
  for (int n = 0; n < h; ++n) {
    const float *x0 = r.X(n), *x1 = r.X(n - 1), *x2 = r.X(n - 2), *x3 = r.X(n - 3);
    const float *y1 = r.C(n - 1), *y2 = r.C(n - 2), *y3 = r.C(n - 3), *y4 = r.C(n - 4);
    float* y = out + S * n;
    for (size_t c = 0; c < W; ++c)
      y[c] = n0 * x0[c] + n1 * x1[c] + n2 * x2[c] + n3 * x3[c] - d0 * y1[c] - d1 * y2[c] - d2 * y3[c] - d3 * y4[c];
  }
  // Anti-causal, from the bottom; four rolling rows of its output.
  for (int k = 0; k < 4; ++k) std::copy(ab, ab + W, a[k]);
  // The taps begin at row n + 1, not n: the downward pass has already counted the row itself, and
  // taking it again would weight the centre twice.
  for (int n = h - 1; n >= 0; --n) {
    const float *x1 = r.X(n + 1), *x2 = r.X(n + 2), *x3 = r.X(n + 3), *x4 = r.X(n + 4);
    float *y1 = a[0], *y2 = a[1], *y3 = a[2], *y4 = a[3];
    // y and y4 are the same memory. This works because y4[c] is read into v before y[c] is stored,
    // and no other column is touched in between.
    float* y = y4;  // the oldest row is overwritten with the newest
    float* o = out + S * n;
    for (size_t c = 0; c < W; ++c) {
      float v = m0 * x1[c] + m1 * x2[c] + m2 * x3[c] + m3 * x4[c] - d0 * y1[c] - d1 * y2[c] - d2 * y3[c] - d3 * y4[c];
      y[c] = v;
      // out now holds the sum of both passes, so it cannot feed the recursion; that is why the
      // upward output is also kept in the rolling rows.
      o[c] += v;
    }
    // Only pointers move. The row just written becomes the newest, and the former a[2] becomes
    // a[3], the next to be overwritten.
    a[3] = a[2], a[2] = a[1], a[1] = a[0], a[0] = y;
  }
}

void FeatherColumns_Sse2(const FeatherFilter& g, const float* in, float* out, int w, int h, ptrdiff_t stride, float* rows) {
  const size_t W = static_cast<size_t>(w);
  float* cb = rows;
  float* ab = rows + W;
  float* a[4] = {rows + 2 * W, rows + 3 * W, rows + 4 * W, rows + 5 * W};
  const size_t S = static_cast<size_t>(stride);
  const float* last = in + S * (h - 1);
  for (size_t c = 0; c < W; ++c) cb[c] = in[c] * g.causalGain, ab[c] = last[c] * g.antiGain;
  const ColumnRows r{in, out, cb, S, h};
  const __m128 n0 = _mm_set1_ps(g.n[0]), n1 = _mm_set1_ps(g.n[1]), n2 = _mm_set1_ps(g.n[2]), n3 = _mm_set1_ps(g.n[3]);
  const __m128 m0 = _mm_set1_ps(g.m[0]), m1 = _mm_set1_ps(g.m[1]), m2 = _mm_set1_ps(g.m[2]), m3 = _mm_set1_ps(g.m[3]);
  const __m128 d0 = _mm_set1_ps(g.d[0]), d1 = _mm_set1_ps(g.d[1]), d2 = _mm_set1_ps(g.d[2]), d3 = _mm_set1_ps(g.d[3]);
  // Scalar copies of the taps for the columns left after the blocks of four.
  const float s0 = g.n[0], s1 = g.n[1], s2 = g.n[2], s3 = g.n[3];
  const float t0 = g.m[0], t1 = g.m[1], t2 = g.m[2], t3 = g.m[3];
  const float e0 = g.d[0], e1 = g.d[1], e2 = g.d[2], e3 = g.d[3];
  // Four taps over x and four over y, summed left to right as the plain version does.
  auto taps = [](__m128 k0, __m128 k1, __m128 k2, __m128 k3, const float* x0, const float* x1, const float* x2,
                 const float* x3, __m128 j0, __m128 j1, __m128 j2, __m128 j3, const float* y1, const float* y2,
                 const float* y3, const float* y4, size_t c) {
    __m128 v = _mm_add_ps(_mm_mul_ps(k0, _mm_loadu_ps(x0 + c)), _mm_mul_ps(k1, _mm_loadu_ps(x1 + c)));
    v = _mm_add_ps(v, _mm_mul_ps(k2, _mm_loadu_ps(x2 + c)));
    v = _mm_add_ps(v, _mm_mul_ps(k3, _mm_loadu_ps(x3 + c)));
    v = _mm_sub_ps(v, _mm_mul_ps(j0, _mm_loadu_ps(y1 + c)));
    v = _mm_sub_ps(v, _mm_mul_ps(j1, _mm_loadu_ps(y2 + c)));
    v = _mm_sub_ps(v, _mm_mul_ps(j2, _mm_loadu_ps(y3 + c)));
    return _mm_sub_ps(v, _mm_mul_ps(j3, _mm_loadu_ps(y4 + c)));
  };
  for (int n = 0; n < h; ++n) {
    const float *x0 = r.X(n), *x1 = r.X(n - 1), *x2 = r.X(n - 2), *x3 = r.X(n - 3);
    const float *y1 = r.C(n - 1), *y2 = r.C(n - 2), *y3 = r.C(n - 3), *y4 = r.C(n - 4);
    float* y = out + S * n;
    size_t c = 0;
    // With w = 10, two blocks cover columns 0 to 7 and the scalar loop does 8 and 9. Unaligned
    // loads and stores let rows start at any float.
    for (; c + 4 <= W; c += 4) _mm_storeu_ps(y + c, taps(n0, n1, n2, n3, x0, x1, x2, x3, d0, d1, d2, d3, y1, y2, y3, y4, c));
    for (; c < W; ++c)
      y[c] = s0 * x0[c] + s1 * x1[c] + s2 * x2[c] + s3 * x3[c] - e0 * y1[c] - e1 * y2[c] - e2 * y3[c] - e3 * y4[c];
  }
  for (int k = 0; k < 4; ++k) std::copy(ab, ab + W, a[k]);
  for (int n = h - 1; n >= 0; --n) {
    const float *x1 = r.X(n + 1), *x2 = r.X(n + 2), *x3 = r.X(n + 3), *x4 = r.X(n + 4);
    float *y1 = a[0], *y2 = a[1], *y3 = a[2], *y4 = a[3];
    float* y = y4;
    float* o = out + S * n;
    size_t c = 0;
    for (; c + 4 <= W; c += 4) {
      // y4 is loaded inside taps before the store to y, which is the same row; swapping the two
      // would feed the new output back as the oldest.
      const __m128 v = taps(m0, m1, m2, m3, x1, x2, x3, x4, d0, d1, d2, d3, y1, y2, y3, y4, c);
      _mm_storeu_ps(y + c, v);
      _mm_storeu_ps(o + c, _mm_add_ps(_mm_loadu_ps(o + c), v));
    }
    for (; c < W; ++c) {
      float v = t0 * x1[c] + t1 * x2[c] + t2 * x3[c] + t3 * x4[c] - e0 * y1[c] - e1 * y2[c] - e2 * y3[c] - e3 * y4[c];
      y[c] = v;
      o[c] += v;
    }
    a[3] = a[2], a[2] = a[1], a[1] = a[0], a[0] = y;
  }
}

void FeatherBytesToColumns(const uint8_t* bytes, ptrdiff_t stride, int w, int h, float* out) {
  // SSE2 has no version of its own here and takes the plain one.
  if (MaskKernels_Isa() == kMaskIsaAvx) return FeatherBytesToColumns_Avx(bytes, stride, w, h, out);
  FeatherBytesToColumns_Portable(bytes, stride, w, h, out);
}

void FeatherColumnsToRows(const float* in, int w, int h, float* out) {
  if (MaskKernels_Isa() == kMaskIsaAvx) return FeatherColumnsToRows_Avx(in, w, h, out);
  FeatherColumnsToRows_Portable(in, w, h, out);
}

void FeatherBytesToColumns_Portable(const uint8_t* bytes, ptrdiff_t stride, int w, int h, float* out) {
  // Eight rows at a time: each column gets eight floats side by side.
  constexpr int kBand = 8;
  const size_t H = static_cast<size_t>(h);
  int y = 0;
  for (; y + kBand <= h; y += kBand) {
    const uint8_t* row[kBand];
    // The row offset is computed in ptrdiff_t, so a negative stride walks the rows backwards and
    // large pictures do not overflow int.
    for (int k = 0; k < kBand; ++k) row[k] = bytes + static_cast<ptrdiff_t>(y + k) * stride;
    // o points at row y of column 0 and moves on one column, H floats, per x. With h = 20, y = 8
    // and x = 3 it is out + 68, which takes rows 8 to 15 of column 3.
    float* o = out + y;
    for (int x = 0; x < w; ++x, o += H)
      for (int k = 0; k < kBand; ++k) o[k] = row[k][x];
  }
  // The last h % 8 rows go one at a time.
  for (; y < h; ++y) {
    const uint8_t* row = bytes + static_cast<ptrdiff_t>(y) * stride;
    for (int x = 0; x < w; ++x) out[static_cast<size_t>(x) * H + y] = row[x];
  }
}

void FeatherColumnsToRows_Portable(const float* in, int w, int h, float* out) {
  // Eight columns at a time: each row gets eight floats side by side.
  constexpr int kBand = 8;
  const size_t H = static_cast<size_t>(h), W = static_cast<size_t>(w);
  int x = 0;
  for (; x + kBand <= w; x += kBand) {
    const float* column[kBand];
    for (int k = 0; k < kBand; ++k) column[k] = in + static_cast<size_t>(x + k) * H;
    // o points at column x of row 0 and moves down one row, W floats, per y.
    float* o = out + x;
    for (int y = 0; y < h; ++y, o += W)
      for (int k = 0; k < kBand; ++k) o[k] = column[k][y];
  }
  for (; x < w; ++x) {
    const float* column = in + static_cast<size_t>(x) * H;
    for (int y = 0; y < h; ++y) out[static_cast<size_t>(y) * W + x] = column[y];
  }
}

void FeatherWidenRow_Portable(const float* in, const int* a, const int* b, const float* t, int count, float* out) {
  // With in[a] = 100, in[b] = 200 and t = 0.25 the result is 125. Both indexes must be valid even
  // where t is 0, since both are read.
  for (int x = 0; x < count; ++x) out[x] = in[a[x]] + t[x] * (in[b[x]] - in[a[x]]);
}

void FeatherWidenRow(const float* in, const int* a, const int* b, const float* t, int count, float* out) {
  if (MaskKernels_Isa() == kMaskIsaAvx) return FeatherWidenRow_Avx(in, a, b, t, count, out);
  FeatherWidenRow_Portable(in, a, b, t, count, out);
}

void FeatherStoreRow_Portable(const float* values, int count, const uint8_t* table, uint8_t* out) {
  for (int x = 0; x < count; ++x) {
    const float v = values[x];
    // Held to range before the conversion, so that b is a valid index into the 256 entries of
    // table.
    const float c = v < 0 ? 0 : (v > 255 ? 255 : v);
    // Rounds halves up: 127.5 gives 128. At the top, 255 + 0.5 truncates to 255, so the rounding
    // cannot pass the end of the table.
    const int b = static_cast<int>(c + 0.5f);
    out[x] = table ? table[b] : static_cast<uint8_t>(b);
  }
}

void FeatherStoreRow(const float* values, int count, const uint8_t* table, uint8_t* out) {
  switch (MaskKernels_Isa()) {
    case kMaskIsaPortable: return FeatherStoreRow_Portable(values, count, table, out);
    case kMaskIsaAvx: return FeatherStoreRow_Avx(values, count, table, out);
    // SSE2 goes on to the code below.
    default: break;
  }
  const __m128 zero = _mm_setzero_ps(), top = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
  auto four = [&](const float* v) {
    const __m128 c = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(v), zero), top);
    return _mm_cvttps_epi32(_mm_add_ps(c, half));
  };
  // True when the table leaves 0 and 255 as they are, so that blocks made only of those two values
  // can skip the lookup. Tested once per row.
  const bool keepsEnds = table && table[0] == 0 && table[255] == 255;
  int x = 0;
  for (; x + 16 <= count; x += 16) {
    // The values are already within 0..255, so the saturation in the packs changes nothing.
    const __m128i a = _mm_packs_epi32(four(values + x), four(values + x + 4));
    const __m128i b = _mm_packs_epi32(four(values + x + 8), four(values + x + 12));
    const __m128i bytes = _mm_packus_epi16(a, b);
    // Wholly outside or inside: both tables keep 0 and 255.
    const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(-1)));
    // 0xFFFF means that all sixteen bytes are 0 or 255. A single 128 among them sends the whole
    // block through the table.
    if (table && (!keepsEnds || _mm_movemask_epi8(ends) != 0xFFFF)) {
      alignas(16) uint8_t v[16];
      _mm_store_si128(reinterpret_cast<__m128i*>(v), bytes);
      for (int k = 0; k < 16; ++k) out[x + k] = table[v[k]];
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), bytes);
    }
  }
  FeatherStoreRow_Portable(values + x, count - x, table, out + x);
}

void FeatherSumCells_Portable(const uint8_t* bytes, int count, int shift, int32_t* sums) {
  // Adds to what sums already holds, so several rows can gather in the same cells; the caller
  // clears them beforehand. With shift 2 and count 10, the third cell receives only two bytes.
  for (int x = 0; x < count; ++x) sums[x >> shift] += bytes[x];
}

void FeatherSumCells(const uint8_t* bytes, int count, int shift, int32_t* sums) {
  // The block code handles cells of 2, 4 and 8 bytes; other sizes take the plain loop. AVX2
  // processors run the SSE2 blocks too.
  if (MaskKernels_Isa() == kMaskIsaPortable || shift < 1 || shift > 3)
    return FeatherSumCells_Portable(bytes, count, shift, sums);
  // Sixteen bytes at a time: 8, 4 or 2 whole cells.
  const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi16(1);
  int x = 0;
  for (; x + 16 <= count; x += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + x));
    // x is a multiple of 16, hence of the cell size, so a block starts exactly on a cell.
    int32_t* s = sums + (x >> shift);
    if (shift == 3) {
      const __m128i eights = _mm_sad_epu8(v, zero);  // two sums in the low halves of the 64-bit lanes
      s[0] += _mm_cvtsi128_si32(eights), s[1] += _mm_cvtsi128_si32(_mm_srli_si128(eights, 8));
      continue;
    }
    // Widens the bytes to 16 bits and adds neighbours into 32-bit sums: 1, 2, 3, 4 become 3 and 7.
    // For shift 1 these pairs are the cells themselves.
    const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), ones);  // pairs 0 to 3
    const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), ones);  // pairs 4 to 7
    if (shift == 1) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(s), _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), lo));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(s + 4),
                       _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4)), hi));
      continue;
    }
    // For shift 2, pairs 0, 2, 4, 6 are added to pairs 1, 3, 5, 7, giving four cells of four
    // bytes. The casts only relabel the bits so that the float shuffle can pick from two
    // registers.
    const __m128 a = _mm_castsi128_ps(lo), b = _mm_castsi128_ps(hi);
    const __m128i even = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(s),
                     _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), _mm_add_epi32(even, odd)));
  }
  FeatherSumCells_Portable(bytes + x, count - x, shift, sums + (x >> shift));
}

void MaskMergeRow_Portable(uint8_t* mask, uint8_t* path, int count, bool negative) {
  for (int x = 0; x < count; ++x) {
    // Worked out in int so that it can leave the byte range before being clamped: 200 + 100 gives
    // 255, and 50 - 80 gives 0.
    const int v = negative ? mask[x] - path[x] : mask[x] + path[x];
    mask[x] = static_cast<uint8_t>(std::clamp(v, 0, 255));
    path[x] = 0;
  }
}

void MaskMergeRow(uint8_t* mask, uint8_t* path, int count, bool negative) {
  if (MaskKernels_Isa() == kMaskIsaPortable) return MaskMergeRow_Portable(mask, path, count, negative);
  const __m128i zero = _mm_setzero_si128();
  int x = 0;
  for (; x + 16 <= count; x += 16) {
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + x));
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(path + x));
    // Saturating byte arithmetic stops at 0 and 255, the same result as the clamp in the plain
    // version.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(mask + x), negative ? _mm_subs_epu8(m, p) : _mm_adds_epu8(m, p));
    // p was loaded before this, so clearing the path's row does not affect the merge.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(path + x), zero);
  }
  MaskMergeRow_Portable(mask + x, path + x, count - x, negative);
}
