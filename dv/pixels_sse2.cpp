#include "dv/pixels.h"
void DV_WriteMB411_24_SSE2(uint8_t* d, const DVMacroblockBuffer* m, int p, int e) { DV_WriteMB411_24(d, m, p, e); }
void DV_WriteMB411_32_SSE2(uint8_t* d, const DVMacroblockBuffer* m, int p, int e) { DV_WriteMB411_32(d, m, p, e); }
void DV_WriteMB420_24_SSE2(uint8_t* d, const DVMacroblockBuffer* m, int p) { DV_WriteMB420_24(d, m, p); }
void DV_WriteMB420_32_SSE2(uint8_t* d, const DVMacroblockBuffer* m, int p) { DV_WriteMB420_32(d, m, p); }
