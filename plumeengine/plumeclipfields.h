// One field of an interlaced frame presented to a plug-in as its clip's field
// extraction asks: a half-height image over every other row of the frame
// (single), or a full-height private copy with each row of the field twice
// (doubled), whose rows an output clip writes back into the field's rows of
// the frame when the image is destroyed.
#pragma once

#include <cstdint>

#include "plumeengine/plumeclip.h"

// The rows of `field` (kPlumeImageFieldUpper or kPlumeImageFieldLower) of the
// image, counted from the bottom as OpenFX counts them: the lower field holds
// rows 0, 2, 4..., the upper rows 1, 3, 5.... `extraction` is the clip's
// (kPlumeExtractBoth leaves the whole frame, labelled as holding both fields).
// `input` fills a doubled copy from the frame; an output's copy starts as the
// frame's field doubled too and is written back. False when out of memory
// (the image then still presents the whole frame).
bool PlumeClipImage_PresentField(PlumeClipImage* image, int32_t extraction, int32_t field, bool input);

// Writes a doubled output field back into the frame's rows of that field and
// frees the copy; nothing for other images.
void PlumeClipImage_ReleaseField(PlumeClipImage* image);
