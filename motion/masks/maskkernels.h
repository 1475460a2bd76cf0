// The pixel loops of mask coverage, one version per instruction set: the
// feather blur's recursive Gaussian down every column of a float image, the
// moves of a picture between rows and columns around it, and the merge of a
// path's coverage into the mask's. Every version gives the same bits as the
// plain one (the vector ones do the same float operations in the same order,
// lane by lane).
#pragma once

#include <cstddef>
#include <cstdint>

// The fourth-order recursive filter in float: causal taps n, feedback d,
// anti-causal taps m, and the gains that give each end its steady state.
struct FeatherFilter {
  float n[4], m[4], d[4];
  float causalGain, antiGain;
};

// kMaskIsaAvx needs AVX2.
enum MaskKernelIsa { kMaskIsaPortable = 0, kMaskIsaSse2 = 1, kMaskIsaAvx = 2 };

// The version the processor runs best, the one in use, and a choice of one
// (held to what the processor runs); returns the previous choice.
int MaskKernels_BestIsa();
int MaskKernels_Isa();
int MaskKernels_SetIsa(int isa);

// The filter down every column of an h x w float image (rows `stride`
// floats apart) into out (the same shape), the image taken as constant beyond
// its first and last rows. rows is scratch of at least 6 * w floats.
void FeatherColumns(const FeatherFilter& g, const float* in, float* out, int w, int h, ptrdiff_t stride, float* rows);
void FeatherColumns_Portable(const FeatherFilter& g, const float* in, float* out, int w, int h, ptrdiff_t stride, float* rows);
void FeatherColumns_Sse2(const FeatherFilter& g, const float* in, float* out, int w, int h, ptrdiff_t stride, float* rows);
void FeatherColumns_Avx(const FeatherFilter& g, const float* in, float* out, int w, int h, ptrdiff_t stride, float* rows);

// w x h bytes (rows `stride` apart) as floats, turned: out[x * h + y].
void FeatherBytesToColumns(const uint8_t* bytes, ptrdiff_t stride, int w, int h, float* out);
void FeatherBytesToColumns_Portable(const uint8_t* bytes, ptrdiff_t stride, int w, int h, float* out);
void FeatherBytesToColumns_Avx(const uint8_t* bytes, ptrdiff_t stride, int w, int h, float* out);
// A turned picture back: out[y * w + x] = in[x * h + y] (in holds w columns of h).
void FeatherColumnsToRows(const float* in, int w, int h, float* out);
void FeatherColumnsToRows_Portable(const float* in, int w, int h, float* out);
void FeatherColumnsToRows_Avx(const float* in, int w, int h, float* out);
// One row enlarged: out[x] = in[a[x]] + t[x] (in[b[x]] - in[a[x]]).
void FeatherWidenRow(const float* in, const int* a, const int* b, const float* t, int count, float* out);
void FeatherWidenRow_Portable(const float* in, const int* a, const int* b, const float* t, int count, float* out);
void FeatherWidenRow_Avx(const float* in, const int* a, const int* b, const float* t, int count, float* out);
// count floats to bytes: each held to 0..255, plus one half, truncated, then
// through table when there is one.
void FeatherStoreRow(const float* values, int count, const uint8_t* table, uint8_t* out);
void FeatherStoreRow_Portable(const float* values, int count, const uint8_t* table, uint8_t* out);
void FeatherStoreRow_Avx(const float* values, int count, const uint8_t* table, uint8_t* out);

// One row of bytes added into the sums of cells of 2^shift bytes (shift 1
// to 3): sums[x >> shift] += bytes[x]. Whole numbers: every version gives
// the same sums.
void FeatherSumCells(const uint8_t* bytes, int count, int shift, int32_t* sums);
void FeatherSumCells_Portable(const uint8_t* bytes, int count, int shift, int32_t* sums);

// One row of a path's coverage merged into the mask's at full opacity: mask
// + path (a negative path: mask - path), held to 0..255; the path's row is
// left all zero.
void MaskMergeRow(uint8_t* mask, uint8_t* path, int count, bool negative);
void MaskMergeRow_Portable(uint8_t* mask, uint8_t* path, int count, bool negative);
