// Hue, saturation and lightness of float colours, for the colour picker and
// its fields: the same model as the 8-bit one of the pixel routines, without
// rounding to bytes.
#pragma once

#include "ui/images/dibblend.h"

struct tQZHSLF {
  double hue, saturation, lightness;  // each 0 to 1
};

// The colour's channels are clamped to 0 to 1 first; a grey has hue and saturation 0.
void QZDIBPIXEL_To_QZHSL(const tQZDIBPIXEL& colour, tQZHSLF* hsl);
// The alpha of the colour is left as it stands.
void QZHSL_To_QZDIBPIXEL(const tQZHSLF& hsl, tQZDIBPIXEL* colour);
