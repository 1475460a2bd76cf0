// An image in the pixel depth a plug-in takes: a frame of 8-bit B,G,R,A
// bytes handed to a plug-in that takes only floats (or a float frame to one
// that takes only bytes) is presented as a private copy in the other depth,
// red first as the standard orders the components; an output's copy is
// written back into the frame's own depth and order when the image is
// destroyed.
#pragma once

#include <cstdint>

#include "plumeengine/plumeclip.h"

// The image's pixels (its current data, rows and size, a field already
// chosen) as `bits` per pixel (32 bytes or 128 floats), R,G,B,A (B,G,R,A
// when `blue_first`). `input`
// fills the copy from the image; an output's copy is filled too and written
// back. False when out of memory; nothing is changed for the depth the
// image already has.
bool PlumeClipImage_PresentDepth(PlumeClipImage* image, int32_t bits, bool blue_first, bool input);

// Writes an output's copy back into the rows it was made from (in their
// order and depth), frees it and makes those rows the image's again;
// nothing for other images.
void PlumeClipImage_ReleaseDepth(PlumeClipImage* image);
