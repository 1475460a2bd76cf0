/*
 * Builds one 525-line DV frame whose even rows come from one source frame and odd rows from
 * another, without going back to pixels. For each segment, MergeFields decodes and dequantises the
 * first frame and undoes only the vertical transform into rows 0, 2, 4, 6 of the work blocks, then
 * does the same with the second frame for rows 1, 3, 5, 7. The horizontal frequencies stay
 * transformed, so the mixed blocks go straight to EncodeTransformedSegment. Both passes share
 * ctx->mb and the merge scratch, so one must finish before the other starts.
 */
#include "dv/encodekernels_sets.h"

#include <cstring>

#include "dv/decode.h"
#include "dv/encodeframe.h"

using namespace dvenc;

namespace {

EncodeTargets FieldMergeTargets(DVCodecContext* ctx) {
  // The step between macroblocks is counted in 32-bit words, so the size of DVMacroblockDesc must
  // stay a multiple of 4.
  return {ctx->work, reinterpret_cast<uint32_t*>(ctx->blocks), reinterpret_cast<uint32_t*>(ctx->mb),
          int(sizeof(DVMacroblockDesc) / 4), reinterpret_cast<EncoderArea*>(ctx->encoderArea)};
}

}  // namespace

// ---- Field merge -----------------------------------------------------------

namespace {
// These are 16384 * cos(k * pi / 16), to within one unit; the shift by 15 also supplies the
// transform's factor 1/2.
constexpr int32_t FieldMergeC1 = 16069, FieldMergeC2 = 15136, FieldMergeC3 = 13623, FieldMergeC4 = 11585, FieldMergeC5 = 9102, FieldMergeC6 = 6269, FieldMergeC7 = 3196;
constexpr uint8_t kSimdOrder[8] = {0, 4, 2, 6, 1, 3, 5, 7};  // position -> frequency
}  // namespace

// Even and odd frequencies are summed apart, then added for row r and subtracted for row 7 - r. A
// column with only x0 = 1000 gives h = s = 11,585,000 and so 353 in each written row. Inputs up to
// about 24,800 in magnitude keep the sums within 32 bits. The other field's rows in dst are left
// alone.
void DV_MergeField88(const int32_t* src, int32_t* dst, int field) {
  for (int c = 0; c < 8; ++c) {
    const int32_t* x = src + c;
    const int32_t x0 = x[0], x1 = x[8], x2 = x[16], x3 = x[24], x4 = x[32], x5 = x[40], x6 = x[48], x7 = x[56];
    const int32_t f = x1 * FieldMergeC1 + x3 * FieldMergeC3 + x5 * FieldMergeC5 + x7 * FieldMergeC7, g = x2 * FieldMergeC2 + x6 * FieldMergeC6, h = (x0 + x4) * FieldMergeC4;
    const int32_t l = x1 * FieldMergeC3 - x3 * FieldMergeC7 - x5 * FieldMergeC1 - x7 * FieldMergeC5, g2 = x2 * FieldMergeC6 - x6 * FieldMergeC2, s = (x0 - x4) * FieldMergeC4;
    const int32_t m = x1 * FieldMergeC5 - x3 * FieldMergeC1 + x5 * FieldMergeC7 + x7 * FieldMergeC3, q = x1 * FieldMergeC7 - x3 * FieldMergeC5 + x5 * FieldMergeC3 - x7 * FieldMergeC1;
    int32_t* d = dst + c;
    if (field == 0) {
      d[0] = (f + g + h) >> 15;
      d[16] = (m + s - g2) >> 15;
      d[32] = (h - q - g) >> 15;
      d[48] = (g2 + s - l) >> 15;
    } else {
      d[8] = (l + g2 + s) >> 15;
      d[24] = (q + h - g) >> 15;
      d[40] = (s - m - g2) >> 15;
      d[56] = (g + h - f) >> 15;
    }
  }
}

// Rows 0-3 hold the transform of the field sums and rows 4-7 that of the differences, so adding
// them yields the first field and subtracting them the second. With only a0 = 1000 and d0 = 200,
// field 0 gets 1200 * 11585 >> 15 = 424 and field 1 gets 282.
void DV_MergeField248(const int32_t* src, int32_t* dst, int field) {
  for (int c = 0; c < 8; ++c) {
    const int32_t* x = src + c;
    const int32_t a0 = x[0], a1 = x[8], a2 = x[16], a3 = x[24], d0 = x[32], d1 = x[40], d2 = x[48], d3 = x[56];
    int32_t* d = dst + c;
    if (field == 0) {
      const int32_t G = a3 + d3, H = a1 + d1, L = (a2 + d2) * FieldMergeC4, M = (a0 + d0) * FieldMergeC4;
      d[0] = (G * FieldMergeC6 + H * FieldMergeC2 + L + M) >> 15;
      d[16] = (H * FieldMergeC6 + M - G * FieldMergeC2 - L) >> 15;
      d[32] = (G * FieldMergeC2 + M - H * FieldMergeC6 - L) >> 15;
      d[48] = (L + M - G * FieldMergeC6 - H * FieldMergeC2) >> 15;
    } else {
      const int32_t E = a3 - d3, D = a1 - d1, S2 = (a2 - d2) * FieldMergeC4, S = (a0 - d0) * FieldMergeC4;
      d[8] = (E * FieldMergeC6 + D * FieldMergeC2 + S2 + S) >> 15;
      d[24] = (D * FieldMergeC6 + S - E * FieldMergeC2 - S2) >> 15;
      d[40] = (E * FieldMergeC2 + S - D * FieldMergeC6 - S2) >> 15;
      d[56] = (S2 + S - E * FieldMergeC6 - D * FieldMergeC2) >> 15;
    }
  }
}

namespace {

// One field of every macroblock of a segment of `frame` into the work area.
template <bool Simd>
void MergeSegmentField(DVCodecContext* ctx, const uint8_t* videoBlocks, int field) {
  EncoderArea* area = reinterpret_cast<EncoderArea*>(ctx->encoderArea);
  DVMacroblockBuffer* scratch = reinterpret_cast<DVMacroblockBuffer*>(area->mergeScratch);
  DV_DecodeSegment(videoBlocks, ctx->mb);
  for (int i = 0; i < 5; ++i) {
    // The scratch holds a single macroblock, so its six blocks are transformed before the next one
    // is dequantised.
    DV_Dequantise(&ctx->mb[i], scratch);
    for (int k = 0; k < 6; ++k) {
      // The mode comes from the block being read. The two frames may use different transforms for
      // the same block, which no longer matters once the rows are vertical samples again.
      const bool m248 = (ctx->mb[i].blocks[k]->modeClass & 4) != 0;
      const int32_t* src = scratch->block[k];
      int32_t* dst = ctx->work[i].block[k];
      if constexpr (Simd) {
        if (m248) (field ? DV_MergeField2_248_MMX : DV_MergeField1_248_MMX)(src, dst);
        else (field ? DV_MergeField2_88_MMX : DV_MergeField1_88_MMX)(src, dst);
      } else {
        if (m248) DV_MergeField248(src, dst, field);
        else DV_MergeField88(src, dst, field);
      }
    }
  }
}

template <bool Simd>
void MergeFields(DVCodecContext* ctx, const uint8_t* first, const uint8_t* second, uint8_t* out) {
  // A missing argument returns silently and leaves out untouched.
  if (!ctx || !ctx->encoderArea || !first || !second || !out) return;
  WriteEncodedFrameSkeleton(out, false);
  const EncodeTargets t = FieldMergeTargets(ctx);
  for (int s = 0; s < 10; ++s) {
    for (int g = 0; g < 9; ++g) {
      for (int tt = 0; tt < 3; ++tt) {
        // A sequence is 12,000 bytes with 560 before its first video segment; each 1,280-byte
        // group starts with three segments of 400. The last one (9, 8, 2) runs from 119,600 to
        // 120,000.
        const size_t off = size_t(12000) * s + 560 + 1280 * g + 400 * tt;
        std::memset(t.area->stats, 0, sizeof(t.area->stats));
        MergeSegmentField<Simd>(ctx, first + off, 0);
        MergeSegmentField<Simd>(ctx, second + off, 1);
        if constexpr (Simd) {
          // The MMX stages keep each row in the SIMD frequency order.
          int32_t* blocks = ctx->work[0].block[0];
          // Runs only after both fields are in place, as they are written in natural order. The
          // 240 rows are 5 * 6 * 8, which relies on the work blocks lying back to back.
          for (int r = 0; r < 240; ++r) {
            int32_t tmp[8];
            for (int p = 0; p < 8; ++p) tmp[p] = blocks[8 * r + kSimdOrder[p]];
            std::memcpy(blocks + 8 * r, tmp, sizeof(tmp));
          }
        }
        EncodeTransformedSegment(Simd ? kMmxSet : kPortableSet, t, out + off, true);
      }
    }
  }
}

}  // namespace

void DV_MergeFields525(DVCodecContext* c, const uint8_t* a, const uint8_t* b, uint8_t* o) { MergeFields<false>(c, a, b, o); }
void DV_MergeFields525_MMX(DVCodecContext* c, const uint8_t* a, const uint8_t* b, uint8_t* o) { MergeFields<true>(c, a, b, o); }

