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
void PlumeClipImage_Destroy(PlumeClipImage* image);
