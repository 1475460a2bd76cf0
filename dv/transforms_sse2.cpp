#include "dv/transforms.h"
void DV_Idct88_SSE2(int32_t* b) { DV_Idct88(b); }
void DV_Idct248_SSE2(int32_t* b) { DV_Idct248(b); }
