// Making, copying and freeing the clips of a plug-in object, and the images
// a render hands a plug-in: a 32-bit BGRA or 128-bit float frame of the
// render engine presented as an OpenFX image (bounds, row bytes, data).
#pragma once

#include <windows.h>

#include "plumeengine/plumeclip.h"

inline constexpr int kPlumeMaxClips = 20;

// A descriptor's clip of that name; null when out of memory.
PlumeClip* PlumeClip_Create(const wchar_t* name);
// An instance's copy of a descriptor's clip (its definition is then fixed).
PlumeClip* PlumeClip_Copy(const PlumeClip* source);
void PlumeClip_Destroy(PlumeClip* clip);
// 1 for "Source…", "Foreground" and "Background".
bool PlumeClip_IsInput(const PlumeClip* clip);

// An image over caller-owned pixels: bottom-up rows as in a DIB (row 0 is the
// picture's bottom line, as OpenFX counts), `row_bytes` apart.
PlumeClipImage* PlumeClipImage_Create(const BITMAPINFOHEADER* header, void* pixels, int32_t row_bytes);
// Presents the image's pixels with red first (R,G,B,A at 8 bits, four floats
// R,G,B,A at 32 bits), as a plug-in that does not take the frame's own
// blue-first order reads them: in place (a frame the plug-in writes, swapped
// back when the image is destroyed) or in a private copy (a frame others
// may read meanwhile). False when the copy cannot be made.
bool PlumeClipImage_PresentRedFirst(PlumeClipImage* image, bool in_place);
// Swaps red and blue of `rows` rows of 32- or 128-bit pixels, `stride` bytes apart.
void PlumeClipImage_SwapRedBlue(void* first_row, int32_t stride, int32_t width, int32_t rows, int32_t bits_per_pixel);
// Swaps back what was swapped in place, frees a private copy and the image.
void PlumeClipImage_Destroy(PlumeClipImage* image);
