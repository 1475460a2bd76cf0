/*
 * Defines every decode kernel of the four suffixes as an empty function that writes no pixels.
 */
#include "dv/decode.h"
#define K(n) void n(DVCodecContext*, uint8_t*, uint8_t*, int) {}
#define SET(s) K(DV_Decode525_24##s) K(DV_Decode525_32##s) K(DV_Decode525H_24##s) K(DV_Decode525H_32##s) \
  K(DV_Decode625_24##s) K(DV_Decode625_32##s) K(DV_Decode625H_24##s) K(DV_Decode625H_32##s)
SET() SET(_MMX) SET(_XMMX) SET(_SSE2)
