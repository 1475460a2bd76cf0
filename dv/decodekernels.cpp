// The decode kernels of every set: the walk over the frame, with each set's transforms
// and pixel writers.
#include <emmintrin.h>

#include <cstring>

#include "dv/decode.h"
#include "dv/difframe.h"
#include "dv/idct_sse2.h"
#include "dv/pixels.h"
#include "dv/pixelwriters_sse2.h"
#include "dv/transforms.h"
#include "kernel/base/qzcpu.h"

namespace {

constexpr int kRowOffset[5] = {2, 6, 8, 0, 4};
constexpr int kColumnOf[5] = {2, 1, 3, 0, 4};
constexpr int kBase525[5] = {0, 128, 288, 416, 576};
constexpr int kBase625[5] = {0, 144, 288, 432, 576};

using Transform = void (*)(int32_t*);

// Every macroblock's position, worked out once: [625][sequence][segment][macroblock].
struct PositionTable {
  DVMacroblockPos pos[2][12][27][5];
  PositionTable() {
    for (int sys = 0; sys < 2; ++sys)
      for (int s = 0; s < (sys ? 12 : 10); ++s)
        for (int k = 0; k < 27; ++k)
          for (int i = 0; i < 5; ++i) pos[sys][s][k][i] = DV_MacroblockPosition(sys != 0, s, k, i);
  }
};
const PositionTable& Positions() {
  static const PositionTable table;
  return table;
}

// A prefetch the optimiser keeps.
inline void Prefetch(const uint8_t* p) { asm volatile("prefetcht0 %0" : : "m"(*p)); }

// Fetches the five video blocks of the segment after segment k of the sequence at seq
// (the next sequence's first one after segment 26) while segment k is decoded.
inline void PrefetchNextSegment(const uint8_t* seq, int k, bool lastSequence) {
  if (k == 26 && lastSequence) return;
  const uint8_t* v = k < 26 ? DV_VideoBlock(seq, 5 * (k + 1)) : DV_VideoBlock(seq + DV_SEQUENCE_BYTES, 0);
  for (int b = 0; b < 400; b += 64) Prefetch(v + b);
  Prefetch(v + 399);
}

// The result of every inverse transform of a block holding only its DC coefficient.
inline void FillFlat(int32_t* b, uint32_t dcField) {
  const int32_t dc = (int32_t(dcField << 23) >> 23) * 64;
  const int64_t r = (int64_t(dc) * 11585) >> 13;
  const int32_t v = int32_t((r * 11585) >> 15);
  for (int i = 0; i < 64; ++i) b[i] = v;
}
// The same in the reduced 16-bit form (4 fraction bits, rows 0-3, four values each).
inline void FillFlat16(int32_t* b, uint32_t dcField) {
  int32_t v[64];
  FillFlat(v, dcField);
  const int16_t w = int16_t(v[0] >> 2);
  const int16_t row[4] = {w, w, w, w};
  for (int r = 0; r < 4; ++r) std::memcpy(b + 8 * r, row, sizeof(row));
}

// Clears: the writer zeroes the work values it reads, so blocks are not cleared before
// dequantisation (only once per frame, for whatever an earlier kernel left behind).
template <bool Is625, bool Half, int Bpp, Transform Y88, Transform Y248, Transform C88, Transform C248,
          auto W411, auto W420, bool Clears, bool Reduced16 = false, Transform P88 = nullptr,
          Transform P248 = nullptr, auto W411P = nullptr>
void DecodeFrame(DVCodecContext* ctx, uint8_t* frame, uint8_t* dst, int stride) {
  // Paired chroma: both chroma blocks of a macroblock with one DCT mode go through one
  // transform and one writer in the interleaved form.
  constexpr bool kPaired = !Is625 && !Half && P88 != nullptr;
  constexpr int n = Is625 ? 12 : 10;
  constexpr int rows = (Is625 ? 576 : 480) / (Half ? 2 : 1);
  if (stride < 0) dst += int64_t(-stride) * (rows - 1);
  DVMacroblockBuffer* work = &ctx->work[0];
  const auto& positions = Positions().pos[Is625 ? 1 : 0];
  if constexpr (Clears) std::memset(work, 0, sizeof(*work));
  for (int s = 0; s < n; ++s) {
    const uint8_t* seq = frame + s * DV_SEQUENCE_BYTES;
    for (int k = 0; k < 27; ++k) {
      PrefetchNextSegment(seq, k, s == n - 1);
      DV_DecodeSegment(DV_VideoBlock(seq, 5 * k), ctx->mb);
      for (int i = 0; i < 5; ++i) {
        const DVMacroblockDesc& d = ctx->mb[i];
        const bool pair = kPaired && ((d.blocks[4]->modeClass ^ d.blocks[5]->modeClass) & 4) == 0;
        // Dequantisation block by block; a DC-only block becomes flat without a transform.
        for (int b = 0; b < (pair ? 4 : 6); ++b) {
          const DVBlockBuffer* bb = ctx->mb[i].blocks[b];
          int32_t* out = work->block[b];
          if (bb->entry[0][0] == DV_EOB_RUN) {
            if constexpr (Reduced16)
              FillFlat16(out, bb->dc);
            else
              FillFlat(out, bb->dc);
            continue;
          }
          if constexpr (!Clears) std::memset(out, 0, sizeof(work->block[b]));
          DV_DequantiseBlock(bb, ctx->mb[i].qno, out);
          const bool m248 = (bb->modeClass & 4) != 0;
          if (b < 4)
            (m248 ? Y248 : Y88)(out);
          else
            (m248 ? C248 : C88)(out);
        }
        if constexpr (kPaired) {
          if (pair) {
            int32_t* pc = reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(work) + 1024);
            DV_DequantiseBlockPaired(d.blocks[4], d.qno, pc, 0);
            DV_DequantiseBlockPaired(d.blocks[5], d.qno, pc, 1);
            ((d.blocks[4]->modeClass & 4) ? P248 : P88)(pc);
          }
        }
        const DVMacroblockPos p = positions[s][k][i];
        uint8_t* out = Half ? dst + (int64_t(stride) * p.y) / 2 + Bpp * (p.x / 2)
                            : dst + int64_t(stride) * p.y + Bpp * p.x;
        if constexpr (Is625) {
          W420(out, work, stride);
        } else {
          const int edge = p.edge ? (Half ? stride * 4 - 8 * Bpp : stride * 8 - 16 * Bpp) : 0;
          if constexpr (kPaired) {
            if (pair) {
              W411P(out, work, stride, edge);
              continue;
            }
          }
          W411(out, work, stride, edge);
        }
      }
    }
  }
}

void NoWriter411(uint8_t*, DVMacroblockBuffer*, int, int) {}
void NoWriter420(uint8_t*, DVMacroblockBuffer*, int) {}

}  // namespace

DVMacroblockPos DV_MacroblockPosition(bool is625, int s, int k, int i) {
  const int n = is625 ? 12 : 10;
  const int row = (s + kRowOffset[i]) % n;
  const int col = kColumnOf[i];
  DVMacroblockPos p{0, 0, false};
  int xk = 0, yk = 0;
  if (is625) {
    const int c = k / 3, r = k % 3;
    xk = 16 * c;
    yk = 16 * ((c & 1) ? 2 - r : r);
    p.x = kBase625[col] + xk;
  } else {
    if ((col & 1) == 0) {
      if (k < 6) { xk = 0; yk = 8 * k; }
      else if (k < 12) { xk = 32; yk = 8 * (11 - k); }
      else if (k < 18) { xk = 64; yk = 8 * (k - 12); }
      else if (k < 24) { xk = 96; yk = 8 * (23 - k); }
      else {
        xk = 128;
        if (col == 4) { yk = 16 * (k - 24); p.edge = true; }
        else yk = 8 * (k - 24);
      }
    } else {
      if (k < 3) { xk = 0; yk = 24 + 8 * k; }
      else if (k < 9) { xk = 32; yk = 8 * (8 - k); }
      else if (k < 15) { xk = 64; yk = 8 * (k - 9); }
      else if (k < 21) { xk = 96; yk = 8 * (20 - k); }
      else { xk = 128; yk = 8 * (k - 21); }
    }
    p.x = kBase525[col] + xk;
  }
  p.y = 48 * row + yk;
  return p;
}

namespace {

// The SSE2 half-size walk: each segment decoded straight into the unweighted form, both weighted
// transform passes over its 30 blocks, then the writers on the compact reduced form.
template <bool Is625, int Bpp, auto W411, auto W420>
void DecodeHalfFrameSse2(DVCodecContext* ctx, uint8_t* frame, uint8_t* dst, int stride) {
  constexpr int n = Is625 ? 12 : 10;
  constexpr int rows = Is625 ? 288 : 240;
  if (stride < 0) dst += int64_t(-stride) * (rows - 1);
  int32_t* blocks = ctx->work[0].block[0];
  const auto& positions = Positions().pos[Is625 ? 1 : 0];
  for (int s = 0; s < n; ++s) {
    const uint8_t* seq = frame + s * DV_SEQUENCE_BYTES;
    for (int k = 0; k < 27; ++k) {
      PrefetchNextSegment(seq, k, s == n - 1);
      DV_DecodeSegmentUnweighted(DV_VideoBlock(seq, 5 * k), ctx->work, ctx->blockModes, ctx->qnoScaled);
      DV_IdctHalfRowsWeighted_SSE2(blocks);
      DV_IdctHalfColumnsWeighted_SSE2(blocks, ctx->blockModes);
      for (int i = 0; i < 5; ++i) {
        const auto* compact = reinterpret_cast<const DVMacroblockBuffer*>(blocks + 96 * i);
        const DVMacroblockPos p = positions[s][k][i];
        uint8_t* out = dst + (int64_t(stride) * p.y) / 2 + Bpp * (p.x / 2);
        if constexpr (Is625)
          W420(out, compact, stride);
        else
          W411(out, compact, stride, p.edge ? stride * 4 - 8 * Bpp : 0);
      }
    }
  }
}

}  // namespace

// A set's full-size kernels: transforms and writers (Clears: the writers zero the work
// values), and the paired chroma transforms and writers where the set has them.
#define DV_DEFINE_FULL_EXPANDED(suffix, Y88, Y248, W411_24, W411_32, W420_24, W420_32, Clears, P88, P248, \
                                W411P_24, W411P_32)                                                         \
  void DV_Decode525_24##suffix(DVCodecContext* c, uint8_t* f, uint8_t* d, int s) {                          \
    DecodeFrame<false, false, 3, Y88, Y248, Y88, Y248, W411_24, NoWriter420, Clears, false, P88, P248,      \
                W411P_24>(c, f, d, s);                                                                      \
  }                                                                                                         \
  void DV_Decode525_32##suffix(DVCodecContext* c, uint8_t* f, uint8_t* d, int s) {                          \
    DecodeFrame<false, false, 4, Y88, Y248, Y88, Y248, W411_32, NoWriter420, Clears, false, P88, P248,      \
                W411P_32>(c, f, d, s);                                                                      \
  }                                                                                                         \
  void DV_Decode625_24##suffix(DVCodecContext* c, uint8_t* f, uint8_t* d, int s) {                          \
    DecodeFrame<true, false, 3, Y88, Y248, Y88, Y248, NoWriter411, W420_24, Clears>(c, f, d, s);            \
  }                                                                                                         \
  void DV_Decode625_32##suffix(DVCodecContext* c, uint8_t* f, uint8_t* d, int s) {                          \
    DecodeFrame<true, false, 4, Y88, Y248, Y88, Y248, NoWriter411, W420_32, Clears>(c, f, d, s);            \
  }
// A set's half-size kernels: luminance and chroma transforms, then the writers.
#define DV_DEFINE_HALF_EXPANDED(suffix, H88, H248, HC88, HC248, W411H_24, W411H_32, W420H_24, W420H_32) \
  void DV_Decode525H_24##suffix(DVCodecContext* c, uint8_t* f, uint8_t* d, int s) {                     \
    DecodeFrame<false, true, 3, H88, H248, HC88, HC248, W411H_24, NoWriter420, false>(c, f, d, s);      \
  }                                                                                                     \
  void DV_Decode525H_32##suffix(DVCodecContext* c, uint8_t* f, uint8_t* d, int s) {                     \
    DecodeFrame<false, true, 4, H88, H248, HC88, HC248, W411H_32, NoWriter420, false>(c, f, d, s);      \
  }                                                                                                     \
  void DV_Decode625H_24##suffix(DVCodecContext* c, uint8_t* f, uint8_t* d, int s) {                     \
    DecodeFrame<true, true, 3, H88, H248, HC88, HC248, NoWriter411, W420H_24, false>(c, f, d, s);       \
  }                                                                                                     \
  void DV_Decode625H_32##suffix(DVCodecContext* c, uint8_t* f, uint8_t* d, int s) {                     \
    DecodeFrame<true, true, 4, H88, H248, HC88, HC248, NoWriter411, W420H_32, false>(c, f, d, s);       \
  }

// Expand the argument groups before the kernels are defined.
#define DV_DEFINE_FULL(...) DV_DEFINE_FULL_EXPANDED(__VA_ARGS__)
#define DV_DEFINE_HALF(...) DV_DEFINE_HALF_EXPANDED(__VA_ARGS__)

DV_DEFINE_FULL(, DV_Idct88, DV_Idct248, DV_WriteMB411_24, DV_WriteMB411_32, DV_WriteMB420_24, DV_WriteMB420_32,
               false, nullptr, nullptr, nullptr, nullptr)
DV_DEFINE_HALF(, DV_IdctHalf88, DV_IdctHalf248, DV_Idct88, DV_Idct248, DV_WriteMB411H_24, DV_WriteMB411H_32,
               DV_WriteMB420H_24, DV_WriteMB420H_32)
DV_DEFINE_FULL(_MMX, DV_Idct88_MMX, DV_Idct248_MMX, DV_WriteMB411_24_MMX, DV_WriteMB411_32_MMX,
               DV_WriteMB420_24_MMX, DV_WriteMB420_32_MMX, true, DV_Idct88Pair_MMX, DV_Idct248Pair_MMX,
               DV_WriteMB411Pair_24_MMX, DV_WriteMB411Pair_32_MMX)
DV_DEFINE_HALF(_MMX, DV_IdctHalf88_MMX, DV_IdctHalf248_MMX, DV_IdctHalf88Chroma_MMX, DV_IdctHalf248Chroma_MMX,
               DV_WriteMB411H_24_MMX, DV_WriteMB411H_32_MMX, DV_WriteMB420H_24_MMX, DV_WriteMB420H_32_MMX)

// The extended MMX set replaces the 525/60 full-size kernels and the 24-bit half-size one.
void DV_Decode525_24_XMMX(DVCodecContext* c, uint8_t* f, uint8_t* d, int s) {
  DecodeFrame<false, false, 3, DV_Idct88_XMMX, DV_Idct248_XMMX, DV_Idct88_XMMX, DV_Idct248_XMMX,
              DV_WriteMB411_24_XMMX, NoWriter420, true, false, DV_Idct88Pair_XMMX, DV_Idct248Pair_XMMX,
              DV_WriteMB411Pair_24_XMMX>(c, f, d, s);
}
void DV_Decode525_32_XMMX(DVCodecContext* c, uint8_t* f, uint8_t* d, int s) {
  DecodeFrame<false, false, 4, DV_Idct88_XMMX, DV_Idct248_XMMX, DV_Idct88_XMMX, DV_Idct248_XMMX,
              DV_WriteMB411_32_XMMX, NoWriter420, true, false, DV_Idct88Pair_XMMX, DV_Idct248Pair_XMMX,
              DV_WriteMB411Pair_32_XMMX>(c, f, d, s);
}
// Half size through the reduced 16-bit form.
void DV_Decode525H_24_XMMX(DVCodecContext* c, uint8_t* f, uint8_t* d, int s) {
  DecodeFrame<false, true, 3, DV_IdctHalf88_XMMX, DV_IdctHalf248_XMMX, DV_IdctHalf88_XMMX, DV_IdctHalf248_XMMX,
              DV_WriteMB411H_24_XMMX, NoWriter420, false, true>(c, f, d, s);
}

void DV_Decode525H_24_SSE2(DVCodecContext* c, uint8_t* f, uint8_t* d, int s) {
  DecodeHalfFrameSse2<false, 3, DV_WriteMB411H_24_SSE2, NoWriter420>(c, f, d, s);
}
void DV_Decode525H_32_SSE2(DVCodecContext* c, uint8_t* f, uint8_t* d, int s) {
  DecodeHalfFrameSse2<false, 4, DV_WriteMB411H_32_SSE2, NoWriter420>(c, f, d, s);
}
void DV_Decode625H_24_SSE2(DVCodecContext* c, uint8_t* f, uint8_t* d, int s) {
  DecodeHalfFrameSse2<true, 3, NoWriter411, DV_WriteMB420H_24_SSE2>(c, f, d, s);
}
void DV_Decode625H_32_SSE2(DVCodecContext* c, uint8_t* f, uint8_t* d, int s) {
  DecodeHalfFrameSse2<true, 4, NoWriter411, DV_WriteMB420H_32_SSE2>(c, f, d, s);
}

namespace {

// The SSE2 full-size walk: each segment decoded straight into 16-bit coefficients,
// each block transformed into the narrow 16-bit form (in the context's work area) and
// handed with its macroblock's position to `put`, which writes it out. The transforms
// and the writers are inline here, so that the SIMD registers the calling convention
// preserves are saved once a frame, not once a block. Avx2: each segment's blocks are
// transformed two at a time (DV_IdctSegmentNarrow_AVX2) before its writers.
template <bool Is625, bool Avx2, typename Put>
[[gnu::always_inline]] inline void WalkFullFrameSse2(DVCodecContext* ctx, const uint8_t* frame, const Put& put) {
  constexpr int n = Is625 ? 12 : 10;
  int16_t* const work = reinterpret_cast<int16_t*>(ctx->work[0].block[0]);
  static_assert(sizeof(ctx->work) >= 30 * 64 * sizeof(int16_t), "the work area holds a segment's narrow blocks");
  DVSegmentCoefficients segment;
  const auto& positions = Positions().pos[Is625 ? 1 : 0];
  for (int s = 0; s < n; ++s) {
    const uint8_t* seq = frame + s * DV_SEQUENCE_BYTES;
    for (int k = 0; k < 27; ++k) {
      PrefetchNextSegment(seq, k, s == n - 1);
      DV_DecodeSegmentCoefficients(DV_VideoBlock(seq, 5 * k), &segment);
      if constexpr (Avx2) DV_IdctSegmentNarrow_AVX2(&segment, work);
      for (int i = 0; i < 5; ++i) {
        int16_t* const narrow = Avx2 ? work + 6 * 64 * i : work;
        for (int b = 0; b < 6 && !Avx2; ++b) {
          const int index = 6 * i + b;
          int16_t* out = narrow + 64 * b;
          if (segment.acCount[index] == 0) {
            // The DC field is the coefficient / 64 (never saturated).
            dv_sse2::FillFlatNarrow(out, uint32_t(segment.block[index][0] / 64));
            continue;
          }
          if (segment.mode248[index])
            dv_sse2::Idct248Narrow(segment.block[index], out);
          else
            dv_sse2::Idct88Narrow(segment.block[index], out);
        }
        put(dv_sse2::Narrow(narrow), positions[s][k][i]);
      }
    }
  }
}

// The walk into BGR or BGRA pixels. Stream: the pixels are stored past the caches
// (every line of 16 pixels a whole cache line), so that a picture larger than the
// caches does not evict the code tables and the work blocks, and no line is read
// before it is overwritten.
template <bool Is625, int Bpp, bool Stream, bool Avx2>
void DecodeFullFrameSse2(DVCodecContext* ctx, uint8_t* frame, uint8_t* dst, int stride) {
  const auto put = [&](const dv_sse2::Blocks16& blocks, const DVMacroblockPos& p) __attribute__((always_inline)) {
    uint8_t* out = dst + int64_t(stride) * p.y + Bpp * p.x;
    if constexpr (Is625)
      dv_sse2::Write420<Bpp, Stream>(out, blocks, stride);
    else
      dv_sse2::Write411<Bpp, Stream>(out, blocks, stride, p.edge ? stride * 8 - 16 * Bpp : 0);
  };
  WalkFullFrameSse2<Is625, Avx2>(ctx, frame, put);
}

// The walk into the frame's own planes: its 8-bit codes as coded, each block where
// it lies in the picture (the chroma of a 525/60 right-edge macroblock in two
// halves, its left four columns beside the upper luminance blocks, its right four
// beside the lower ones).
template <bool Is625, bool Avx2>
void DecodePlanesSse2(DVCodecContext* ctx, const uint8_t* frame, const DVPlanes& planes) {
  const __m128i offset = _mm_set1_epi16(8224);  // 128 and a half, 6 fraction bits
  // Eight rows of a block (or their first `columns` samples) as codes.
  const auto rows8 = [&](const int16_t* block, uint8_t* to, ptrdiff_t pitch, int columns)
                         __attribute__((always_inline)) {
    for (int r = 0; r < 8; ++r) {
      const __m128i v = _mm_srai_epi16(_mm_adds_epi16(dv_sse2::Load8(block + 8 * r), offset), 6);
      const __m128i bytes = _mm_packus_epi16(v, v);
      if (columns == 8)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to + pitch * r), bytes);
      else
        std::memcpy(to + pitch * r, &bytes, size_t(columns));
    }
  };
  const auto put = [&](const dv_sse2::Blocks16& b, const DVMacroblockPos& p) __attribute__((always_inline)) {
    const ptrdiff_t yp = planes.yPitch, cp = planes.chromaPitch;
    if constexpr (Is625) {
      // 16 x 16: four luminance blocks, one 8 x 8 block of each colour difference.
      uint8_t* y = planes.y + yp * p.y + p.x;
      for (int q = 0; q < 4; ++q) rows8(b[q], y + yp * 8 * (q >> 1) + 8 * (q & 1), yp, 8);
      const ptrdiff_t c = cp * (p.y / 2) + p.x / 2;
      rows8(b[4], planes.cr + c, cp, 8);
      rows8(b[5], planes.cb + c, cp, 8);
    } else if (!p.edge) {
      // 32 x 8: four luminance blocks side by side, one 8 x 8 block of each colour
      // difference a quarter as wide.
      uint8_t* y = planes.y + yp * p.y + p.x;
      for (int q = 0; q < 4; ++q) rows8(b[q], y + 8 * q, yp, 8);
      const ptrdiff_t c = cp * p.y + p.x / 4;
      rows8(b[4], planes.cr + c, cp, 8);
      rows8(b[5], planes.cb + c, cp, 8);
    } else {
      // 16 x 16 at the right edge: blocks 0 and 1 above 2 and 3.
      uint8_t* y = planes.y + yp * p.y + p.x;
      for (int q = 0; q < 4; ++q) rows8(b[q], y + yp * 8 * (q >> 1) + 8 * (q & 1), yp, 8);
      const ptrdiff_t c = cp * p.y + p.x / 4;
      for (int half = 0; half < 2; ++half) {
        // Columns 4 half .. 4 half + 3 of each chroma row, moved to the left four.
        alignas(16) int16_t part[2][64];
        for (int r = 0; r < 8; ++r)
          for (int x = 0; x < 4; ++x) {
            part[0][8 * r + x] = b[4][8 * r + 4 * half + x];
            part[1][8 * r + x] = b[5][8 * r + 4 * half + x];
          }
        rows8(part[0], planes.cr + c + cp * 8 * half, cp, 4);
        rows8(part[1], planes.cb + c + cp * 8 * half, cp, 4);
      }
    }
  };
  WalkFullFrameSse2<Is625, Avx2>(ctx, frame, put);
}

}  // namespace

namespace {

constexpr uintptr_t kCacheLineBytes = 64;

// The 24-bit walk; the 32-bit one streams its pixels when every line of a macroblock
// begins a cache line (the picture and its stride aligned to one), as in the frame
// buffers the players decode into.
template <bool Is625, int Bpp>
void DecodeFullFrameSse2Any(DVCodecContext* ctx, uint8_t* frame, uint8_t* dst, int stride) {
  constexpr int rows = Is625 ? 576 : 480;
  if (stride < 0) dst += int64_t(-stride) * (rows - 1);
  const bool aligned = ((reinterpret_cast<uintptr_t>(dst) | uintptr_t(stride < 0 ? -stride : stride)) & (kCacheLineBytes - 1)) == 0;
  static const bool avx2 = (QzGetCPUSupport(QZCPU_AVX2) & QZCPU_AVX2) != 0;
  if (Bpp == 4 && aligned) {
    if (avx2) DecodeFullFrameSse2<Is625, Bpp, true, true>(ctx, frame, dst, stride);
    else DecodeFullFrameSse2<Is625, Bpp, true, false>(ctx, frame, dst, stride);
    _mm_sfence();
  } else if (avx2) {
    DecodeFullFrameSse2<Is625, Bpp, false, true>(ctx, frame, dst, stride);
  } else {
    DecodeFullFrameSse2<Is625, Bpp, false, false>(ctx, frame, dst, stride);
  }
}

}  // namespace

void DV_Decode525_24_SSE2(DVCodecContext* c, uint8_t* f, uint8_t* d, int s) {
  DecodeFullFrameSse2Any<false, 3>(c, f, d, s);
}
void DV_Decode525_32_SSE2(DVCodecContext* c, uint8_t* f, uint8_t* d, int s) {
  DecodeFullFrameSse2Any<false, 4>(c, f, d, s);
}
void DV_Decode625_24_SSE2(DVCodecContext* c, uint8_t* f, uint8_t* d, int s) {
  DecodeFullFrameSse2Any<true, 3>(c, f, d, s);
}
void DV_Decode625_32_SSE2(DVCodecContext* c, uint8_t* f, uint8_t* d, int s) {
  DecodeFullFrameSse2Any<true, 4>(c, f, d, s);
}

void DV_DecodePlanes(DVCodecContext* ctx, const uint8_t* frame, bool is625, const DVPlanes& planes) {
  static const bool avx2 = (QzGetCPUSupport(QZCPU_AVX2) & QZCPU_AVX2) != 0;
  if (is625) {
    if (avx2) DecodePlanesSse2<true, true>(ctx, frame, planes);
    else DecodePlanesSse2<true, false>(ctx, frame, planes);
  } else {
    if (avx2) DecodePlanesSse2<false, true>(ctx, frame, planes);
    else DecodePlanesSse2<false, false>(ctx, frame, planes);
  }
}
