// Red-eye reduction over a rectangle of a picture: inside the ellipse
// inscribed in the rectangle the red channel moves to the mean of green and
// blue, fully within the inner ellipse and fading out toward the rim.
#pragma once

#include <windows.h>

// Row y of the picture starts at bits + y * stride (a negative stride with
// the pointer on the last row walks a bottom-up picture from its top); the
// rectangle is in those rows and is clipped to the header's width and height.
// Strength 0..1 is the part of the radius that fades. Pixel types 27, 28, 29
// and 32 are changed, 30 and 31 left alone, others E_NOTIMPL; E_INVALIDARG
// without header, pixels or rectangle.
HRESULT Dib_ReduceRedEye(const BITMAPINFOHEADER* header, void* bits, int stride, const RECT* rect, int pixelType,
                         double strength);
