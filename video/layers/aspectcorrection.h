// The correction that adapts a source to the output it is shown in, when
// the project's "Adapt source media to project or render settings" is on:
// a source whose display aspect lies within 4% of the output's has columns
// or rows cropped (or, a few rows short of the output's height, black rows
// added) so that it fills the output at its own shape, and interlaced media
// of the other field order than the output's is moved by one line. The
// layer's crop, line shift and border steps (video/layers/sourceadjust.h)
// carry the values out on each frame.
#pragma once

#include <windows.h>

#include <cstdint>

// The reader's picture and the output, as the correction compares them.
struct AspectCorrectionInput {
  SIZE reader;             // the picture the stream delivers, as it lies (before any turn)
  double readerScale;      // how much smaller than the media the reader delivers it (0 or 1: full size)
  double mediaPixelAspect; // of the picture as it lies
  int32_t mediaFieldOrder; // 0 progressive, 1 upper first, 2 lower first
  SIZE output;
  double outputPixelAspect;
  int32_t outputFieldOrder;
};

struct AspectCorrection {
  int32_t changed;         // the crop rectangle is not the whole reader picture
  RECT crop;               // in the reader picture's pixels, top counted from the top row
  int32_t lineShift;       // -1 or 1: the picture moved by one line; 0 none
  int32_t rowsAbove, rowsBelow;
  SIZE reader;             // the reader's picture once corrected
  int32_t mediaFieldOrder; // the media's field order once corrected
};

// Fills `out` (the unchanged picture when nothing applies) and returns
// whether a correction is present: a crop, a line shift or added rows.
// Pictures of more than 2047 pixels on a side (at full size) are left as
// they are.
bool AspectCorrection_Compute(const AspectCorrectionInput& in, AspectCorrection* out);
