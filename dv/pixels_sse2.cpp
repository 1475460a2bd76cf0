// SSE2 pixel writers (the writing itself is in pixelwriters_sse2.h).
#include "dv/pixelwriters_sse2.h"

#include "dv/pixels.h"

using dv_sse2::Narrow;
using dv_sse2::Write411;
using dv_sse2::Write420;

// These read the int32 work buffer and leave it as it was, unlike the MMX writers, which zero it.
void DV_WriteMB411_24_SSE2(uint8_t* d, const DVMacroblockBuffer* m, int p, int e) { Write411<3>(d, m->block, p, e); }
void DV_WriteMB411_32_SSE2(uint8_t* d, const DVMacroblockBuffer* m, int p, int e) { Write411<4>(d, m->block, p, e); }
void DV_WriteMB420_24_SSE2(uint8_t* d, const DVMacroblockBuffer* m, int p) { Write420<3>(d, m->block, p); }
void DV_WriteMB420_32_SSE2(uint8_t* d, const DVMacroblockBuffer* m, int p) { Write420<4>(d, m->block, p); }

// Narrow only recasts the pointer, so b must hold 6 x 64 = 384 values and be 16-byte aligned,
// because the 16-bit Load8 uses an aligned load.
void DV_WriteMB411Narrow_24_SSE2(uint8_t* d, const int16_t* b, int p, int e) { Write411<3>(d, Narrow(b), p, e); }
void DV_WriteMB411Narrow_32_SSE2(uint8_t* d, const int16_t* b, int p, int e) { Write411<4>(d, Narrow(b), p, e); }
void DV_WriteMB420Narrow_24_SSE2(uint8_t* d, const int16_t* b, int p) { Write420<3>(d, Narrow(b), p); }
void DV_WriteMB420Narrow_32_SSE2(uint8_t* d, const int16_t* b, int p) { Write420<4>(d, Narrow(b), p); }
