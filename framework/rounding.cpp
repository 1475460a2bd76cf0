/*
 * Turns a frame size for quarter-turn rotations and fills the video extension record with
 * defaults.
 */
#include "framework/rounding.h"

#include <cstring>

bool ApplyRotationToFrameSize(int32_t rotation, int32_t* size, double* pixelAspect) {
  if (!IsQuarterTurnRotation(rotation)) return false;
  const int32_t width = size[0];
  size[0] = size[1];
  size[1] = width;
  // 1920x1080 with a ratio of 2.0 becomes 1080x1920 with 0.5; zero stays, as it has no inverse.
  if (pixelAspect && *pixelAspect != 0.0) *pixelAspect = 1.0 / *pixelAspect;
  return true;
}

void VideoExtension_Init(tQZVIDEOEXTENSION* extension, double frameRate, int32_t fieldWord, double pixelAspect) {
  std::memset(extension, 0, sizeof(*extension));
  extension->size = sizeof(tQZVIDEOEXTENSION);
  extension->reserved1 = -1;
  extension->fieldWord = fieldWord;
  extension->frameRate = frameRate;
  // Zero, negative and NaN ratios all become square pixels.
  extension->pixelAspect = pixelAspect > 0.0 ? pixelAspect : 1.0;
}
