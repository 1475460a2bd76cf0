// Whole-pixel fills of caller memory described by a bitmap header: a colour
// over the whole picture, a move toward a colour by an amount, and the setting
// of chosen channels. As with the other kernel DIB routines, rectangles count
// rows in memory order, a null rectangle is the whole picture, a null pixel
// pointer the pixels behind a packed header and a stride of 0 the natural row.
// Colours are four floats in memory order (blue, green, red, alpha, 0 to 1);
// 8-bit channels take trunc(value x 255) of the clamped value.
#pragma once

#include <windows.h>

// Pixel types 27, 28, 29 and 32 (E_NOTIMPL for others, E_INVALIDARG without
// a header or colour). Nothing happens for an empty rectangle.
HRESULT QzDibSet(const BITMAPINFOHEADER* header, void* pixels, int stride, const float colour[4], DWORD flags);

// Moves every channel of the rectangle toward the colour by amount (clamped
// to 0..1): 8-bit channels p + ((t + (t >> 8)) >> 8) with
// t = (C - p) * trunc(amount x 255) + 128, float channels p + (c - p) * amount.
HRESULT QzDibFadeToColor(const BITMAPINFOHEADER* header, void* pixels, const RECT* rect, int stride,
                         const float colour[4], float amount, DWORD flags);

// Channel bits of QzDibChannelSet, in memory order.
enum : DWORD {
  QZDIB_CHANNEL_BLUE = 1,
  QZDIB_CHANNEL_GREEN = 2,
  QZDIB_CHANNEL_RED = 4,
  QZDIB_CHANNEL_ALPHA = 8,
};
// Sets the chosen channels of the rectangle to the colour's values, leaving
// the others; alpha of a 24-bit picture does not exist and is skipped.
HRESULT QzDibChannelSet(const BITMAPINFOHEADER* header, void* pixels, const RECT* rect, int stride,
                        const float colour[4], DWORD channels, DWORD flags);

// The byte of a colour value as the 8-bit fills use it.
BYTE QzDib_ColourByte(float value);
