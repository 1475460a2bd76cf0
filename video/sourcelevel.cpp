#include "video/sourcelevel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kernel/dib/qzpixeltype.h"
#include "model/video/videocontext.h"
#include "video/eventlayer.h"
#include "video/frameformats.h"
#include "video/layerprepare.h"
#include "video/mediaframeread.h"

namespace {

constexpr int32_t kFloorFromQuality = 3;
constexpr double kRoundingSlack = 1.5e-8;
constexpr int32_t kFloatBits = 128, kByteBits = 32;

bool IsQuarterTurn(int32_t rotation) { return rotation == 1 || rotation == 3; }

// Whether the context's output is its preview at a whole fraction of the
// project's size.
bool ReducedPreview(const QZVIDEOCONTEXTSETTINGS* context) {
  SIZE full{context->width, context->height};
  if (IsQuarterTurn(context->rotation)) std::swap(full.cx, full.cy);
  const SIZE output = VideoContext_OutputSize(context);
  return output.cx < full.cx && output.cy < full.cy;
}

bool WorkedInMediaPixels(const EventLayerRecord* layer) {
  return (layer->flags & (kLayerNoMedia | kLayerPolygon)) || layer->deferredPlacement || layer->cropOn ||
         layer->lineShift || layer->rowsAbove || layer->rowsBelow || layer->stereoLayout != kStereoNone ||
         layer->labelEnabled || layer->readers[1].stream;
}

}  // namespace

int32_t SourceLevel_Wanted(const RECT& source, const RECT& destination, int32_t quality, bool reducedPreview) {
  if (!reducedPreview) return 0;
  const double dw = double(destination.right) - destination.left, dh = double(destination.bottom) - destination.top;
  const double sw = double(source.right) - source.left, sh = double(source.bottom) - source.top;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return 0;
  const double factor = std::min(sw / dw, sh / dh);
  if (!(factor > 1.0)) return 0;
  const double halvings = std::log2(factor);
  const double level = quality >= kFloorFromQuality ? std::floor(halvings) : std::floor(halvings + 0.5 + kRoundingSlack);
  return static_cast<int32_t>(std::clamp(level, 0.0, double(kFrameReadMaxShift)));
}

int32_t EventLayer_ChooseReadLevel(EventLayerRecord* layer, IQzReadVideoStream* stream, int64_t frame,
                                   const QZVIDEOCONTEXTSETTINGS* context, bool hasPixelEffects) {
  if (!layer || !stream || !context || hasPixelEffects || WorkedInMediaPixels(layer)) return 0;
  const int32_t quality = layer->readParams.quality;
  int32_t level = SourceLevel_Wanted(layer->source, layer->destination, quality, ReducedPreview(context));
  const SIZE media = layer->mediaSize;
  while (level > 0 && (media.cx % (1 << level) || media.cy % (1 << level))) --level;
  if (level <= 0) return 0;

  // What the stream delivers at the level, and what the read then reduces.
  MediaFrameReadRequest request{};
  request.flags = kFrameReadSizeQuery;
  request.bitCount = static_cast<uint16_t>(layer->readParams.pixelType == QZPIXEL_RGBAFLOAT ? kFloatBits : kByteBits);
  request.gamma = layer->readParams.pixelType == QZPIXEL_RGBAFLOAT ? layer->readParams.bufferAttribute : 0.0;
  request.quality = quality;
  request.mipLevel = level;
  request.scale = std::ldexp(1.0, -level);
  QzFrameRecord record{};
  if (FAILED(stream->GetFrameInfo(frame, reinterpret_cast<const QzFrameRequest*>(&request), &record))) return 0;
  const int32_t shift = FrameRead_ReductionShift(level, record.scale, quality);
  const int32_t deliveredWidth = record.header.biWidth >> shift;
  const int32_t deliveredHeight = std::abs(record.header.biHeight) >> shift;
  const SIZE unturned = IsQuarterTurn(layer->rotation) ? SIZE{media.cy, media.cx} : media;
  int32_t taken = 0;
  while (taken < level && (unturned.cx >> (taken + 1)) >= deliveredWidth) ++taken;
  if (taken == 0 || (unturned.cx >> taken) != deliveredWidth || (unturned.cy >> taken) != deliveredHeight) return 0;

  layer->readParams.levelOfDetail = level;
  RECT& s = layer->source;
  s = RECT{s.left >> taken, s.top >> taken, s.right >> taken, s.bottom >> taken};
  layer->mediaFieldOrder = 0;
  return taken;
}
