// Forward DCT of the 30 pixel-domain blocks of a video segment (256 bytes
// apart), with the per-block choice between the 8-8 and the 2-4-8 DCT.
#pragma once
#include <cstdint>

// Portable: natural coefficient order; mode words 0 (8-8) or -1 (2-4-8).
void DV_ForwardDctRows(int32_t* blocks);
void DV_ForwardDctColumns(int32_t* blocks, int32_t* modes);

// MMX and extended MMX: coefficient rows in the order of horizontal frequency
// 0, 4, 2, 6, 1, 3, 5, 7; results identical to each other.
void DV_ForwardDctRows_MMX(int32_t* blocks);
void DV_ForwardDctRows_XMMX(int32_t* blocks);
void DV_ForwardDctColumns_MMX(int32_t* blocks, int32_t* modes);
void DV_ForwardDctColumns_XMMX(int32_t* blocks, int32_t* modes);
void DV_ForwardDct88Columns_MMX(int32_t* block);
void DV_ForwardDct248Columns_MMX(int32_t* block);
void DV_ForwardDct88Columns_XMMX(int32_t* block);
void DV_ForwardDct248Columns_XMMX(int32_t* block);

// SSE2: the DV weights folded into the transform (weighted amplitudes out).
void DV_ForwardDctRowsWeighted_SSE2(int32_t* blocks);
void DV_ForwardDctColumnsWeighted_SSE2(int32_t* blocks, int32_t* modes);
// The same rows with AVX2, two at a time (only where the processor has AVX2).
void DV_ForwardDctRowsWeighted_AVX2(int32_t* blocks);

namespace dvenc {
// Per-block form: row pass (shift 17), then an 8-8 or 2-4-8 column pass whose
// results (shifted right by 14) go to a separate output block.
void ForwardDctBlock(const int32_t* in, int32_t* out, bool mode248);
constexpr int kBlocksPerSegment = 30;
constexpr int kBlockWords = 64;
}  // namespace dvenc
