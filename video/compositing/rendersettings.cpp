/*
 * Flattens a video context's settings into the block of bytes that configures a renderer.
 */
#include "video/compositing/rendersettings.h"

#include <cstring>

#include "framework/rounding.h"
#include "kernel/dib/qzpixeltype.h"
#include "model/video/videocontext.h"

void RendererSettings_FromVideoContext(const QZVIDEOCONTEXTSETTINGS* context, int32_t outputPixelType,
                                       double outputGamma, RendererSettings* settings) {
  // Clearing comes before the null check, so a null context yields all zeros and fields not set
  // below compare equal.
  std::memset(settings, 0, sizeof(*settings));
  if (!context) return;
  const bool quarter = IsQuarterTurnRotation(context->rotation);
  settings->pixelType = context->pixelFormat;
  // A quarter turn exchanges the sides, 1920 by 1080 becoming 1080 by 1920, and the pixel aspect
  // is inverted below to match, 2.0 becoming 0.5.
  settings->width = quarter ? context->previewHeight : context->previewWidth;
  settings->height = quarter ? context->previewWidth : context->previewHeight;
  settings->scaleX = context->scaleX;
  settings->scaleY = context->scaleY;
  settings->quality = context->effectiveQuality;
  settings->outputPixelType = outputPixelType;
  settings->outputGamma = outputGamma;
  settings->compositorValues[0] = context->deinterlaceMethod;
  settings->compositorValues[1] = context->adaptSourceMedia;
  settings->extension = context->format;
  if (quarter && context->format.pixelAspect > 0.0) settings->extension.pixelAspect = 1.0 / context->format.pixelAspect;
  // Only the floating-point format carries a compositing gamma.
  if (context->pixelFormat != kQzPixelFormatFloat) settings->extension.reserved3 = 0.0;
  settings->rotation = context->rotation;
  settings->stereoMode = context->stereoMode;
  // The range check guards the array index; mode 0 leaves the stereo block zeroed.
  if (context->stereoMode > 0 && context->stereoMode < kStereoModeCount)
    settings->stereo = context->stereo[context->stereoMode];
}
