/*
 * Gives a layer the whole output frame as its destination and settles the pixel type and frame
 * size to work with.
 */
#include "video/layerprepare.h"

#include <cmath>
#include <cstring>

#include "kernel/dib/qzpixeltype.h"
#include "model/video/videocontext.h"

namespace {

constexpr int32_t kModeSourceAlpha = 4;
constexpr int32_t kMode3D = 12;
constexpr double kUnchangedLevel = 1e-13;
constexpr int kFixedShift = 14;

}  // namespace

int32_t VideoContext_WorkPixelType(const QZVIDEOCONTEXTSETTINGS* context) {
  return context->pixelFormat == kQzPixelFormatFloat ? kQzPixelFormatFloat : QZPIXEL_BGRA32;
}

// A rotation of 1 or 3 swaps the sides: 1920 x 1080 becomes 1080 x 1920.
SIZE VideoContext_OutputSize(const QZVIDEOCONTEXTSETTINGS* context) {
  const bool quarter = context->rotation == 1 || context->rotation == 3;
  return quarter ? SIZE{context->height, context->width} : SIZE{context->width, context->height};
}

// Identity motion: the layer fills the output. The track motion evaluation
// replaces the box here; the rest of the record stays as it is.
bool MotionLayer_Evaluate(QZPROJECT*, MotionLayerRecord* layer, const void*, int32_t mode,
                          const QZVIDEOCONTEXTSETTINGS* context, bool, int64_t, bool force) {
  const SIZE size = VideoContext_OutputSize(context);
  if (mode == kMode3D) {
    // The box is fixed point with 14 fraction bits, so a width of 1920 is stored as 31457280.
    layer->destination = RECT{0, 0, size.cx << kFixedShift, size.cy << kFixedShift};
    return true;
  }
  layer->destination = RECT{0, 0, size.cx << kFixedShift, size.cy << kFixedShift};
  const bool unchanged = std::fabs(static_cast<double>(layer->level) - 1.0) <= kUnchangedLevel &&
                         mode == kModeSourceAlpha && !force;
  // The flag is only set here, not cleared, so one from an earlier call stays; a 3D layer returns
  // before this test.
  if (!unchanged) layer->flags |= kMotionChanges;
  return false;
}
