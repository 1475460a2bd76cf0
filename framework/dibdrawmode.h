// The process-wide mode of DIB drawing to a device context.
#pragma once

#include <cstdint>

enum : int32_t {
  QZDIBDRAW_AUTO = 0,           // chosen per pixel type and scaling
  QZDIBDRAW_DRAWDIB = 1,        // always DrawDibDraw
  QZDIBDRAW_STRETCHDIBITS = 2,  // always StretchDIBits
};

void Dib_SetDrawMode(const int32_t* mode);
int32_t Dib_GetDrawMode();
