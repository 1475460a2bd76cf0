// Encode-side kernels of every kernel set: slots 0, 1, 7, 8 (encode) and 6 (field merge).
#pragma once
#include <cstdint>

#include "dv/codeccontext.h"

#define DV_DECLARE_ENCODE_KERNELS(suffix)                                  \
  void DV_Encode525_24##suffix(DVCodecContext*, uint8_t*, uint8_t*, int);  \
  void DV_Encode525_32##suffix(DVCodecContext*, uint8_t*, uint8_t*, int);  \
  void DV_Encode625_24##suffix(DVCodecContext*, uint8_t*, uint8_t*, int);  \
  void DV_Encode625_32##suffix(DVCodecContext*, uint8_t*, uint8_t*, int);
DV_DECLARE_ENCODE_KERNELS()
DV_DECLARE_ENCODE_KERNELS(_MMX)
DV_DECLARE_ENCODE_KERNELS(_XMMX)
DV_DECLARE_ENCODE_KERNELS(_SSE2)
#undef DV_DECLARE_ENCODE_KERNELS

// Kernel 6 takes three frames: the slot holds a DVMergeKernel stored as a DVKernel;
// convert it back with DV_AsMergeKernel before calling.
using DVMergeKernel = void (*)(DVCodecContext* ctx, const uint8_t* first, const uint8_t* second, uint8_t* out);
inline DVMergeKernel DV_AsMergeKernel(DVKernel k) {
  return reinterpret_cast<DVMergeKernel>(reinterpret_cast<void (*)()>(k));
}
void DV_MergeFields525(DVCodecContext* ctx, const uint8_t* first, const uint8_t* second, uint8_t* out);
void DV_MergeFields525_MMX(DVCodecContext* ctx, const uint8_t* first, const uint8_t* second, uint8_t* out);

// Vertical inverse transform of one field of a dequantised block into rows of dst:
// field 0 -> rows 0, 2, 4, 6; field 1 -> rows 1, 3, 5, 7.
void DV_MergeField88(const int32_t* src, int32_t* dst, int field);
void DV_MergeField248(const int32_t* src, int32_t* dst, int field);
// MMX members (C2 = 15137, C3 = 13623, inputs saturated to 16 bits after the 2-4-8 sums):
// Field1 writes rows 0, 2, 4, 6 and Field2 rows 1, 3, 5, 7 of dst.
void DV_MergeField1_88_MMX(const int32_t* src, int32_t* dst);
void DV_MergeField2_88_MMX(const int32_t* src, int32_t* dst);
void DV_MergeField1_248_MMX(const int32_t* src, int32_t* dst);
void DV_MergeField2_248_MMX(const int32_t* src, int32_t* dst);
