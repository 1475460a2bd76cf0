// The colour of decoded DV pictures interpolated between its samples. The DV
// codec's pixel writers repeat each chroma sample over the pixels it covers
// (four across a line in 525/60's 4:1:1; a pair across two lines of one field
// in 625/50's 4:2:0), where other decoders and the scalers that read them
// interpolate. This pass takes each group's colour difference back from the
// studio RGB pixels (BT.601 at unit gain, as the codec decodes) and spreads
// it by a quadratic through the group and its neighbours that keeps every
// group's mean: luma is untouched, and a DV encode of the picture, which takes
// each group's mean colour, finds the same samples again.
#pragma once

#include <cstddef>
#include <cstdint>

enum class QzDvChromaLayout {
  k411,        // 525/60: one sample for pixels 4k .. 4k + 3 of a line
  k420Fields,  // 625/50: one sample for pixels 2k, 2k + 1 of lines 4m + f and 4m + 2 + f (field f)
};

// In place over `height` rows of `width` pixels of 3 (BGR) or 4 (BGRA, alpha
// untouched) bytes; `top` is the picture's top row and `pitch` the step to the
// next row down (negative for bottom-up pictures).
void QzDvChroma_Interpolate(uint8_t* top, ptrdiff_t pitch, int width, int height, int bytesPerPixel,
                            QzDvChromaLayout layout);

// The quadratic's weights for output position d (in samples, from the group's
// middle) within a group of n, over the previous, own and next sample's value.
void QzDvChroma_Weights(double d, int n, double weights[3]);
