#include "video/layers/streamalpha.h"

#include "media/streamsettings.h"

namespace {
constexpr int kMatteRed = 0, kMatteGreen = 1, kMatteBlue = 2;
constexpr int kPrepBlue = 0, kPrepGreen = 1, kPrepRed = 2;
}  // namespace

QZALPHAPREP EventLayer_StreamAlpha(const MediaStream* stream) {
  // An untyped stream has no alpha: its pictures are made opaque, whatever
  // their fourth channel holds, as the layer is then composited as opaque.
  QZALPHAPREP alpha{QZALPHA_UNDEFINED, 0, {0.0f, 0.0f, 0.0f}};
  const int32_t type = stream ? MediaStream_AlphaType(stream) : QZALPHA_UNDEFINED;
  if (type < QZALPHA_NONE || type > QZALPHA_PREMULTIPLIED_DIRTY) return alpha;
  alpha.mode = type;
  if (type == QZALPHA_PREMULTIPLIED || type == QZALPHA_PREMULTIPLIED_DIRTY) {
    float rgba[4] = {};
    MediaStream_MatteColour(stream, rgba);
    alpha.matte[kPrepBlue] = rgba[kMatteBlue];
    alpha.matte[kPrepGreen] = rgba[kMatteGreen];
    alpha.matte[kPrepRed] = rgba[kMatteRed];
  }
  return alpha;
}

bool EventLayer_AlphaNamesChannel(const QZALPHAPREP& alpha) {
  return alpha.mode == QZALPHA_STRAIGHT || alpha.mode == QZALPHA_PREMULTIPLIED ||
         alpha.mode == QZALPHA_PREMULTIPLIED_DIRTY;
}
