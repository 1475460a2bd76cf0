/*
 * Works out how many times a layer's media may be halved when it is read, then fits the layer's
 * source rectangle to the picture that arrives. EventLayer_ChooseReadLevel needs the source and
 * destination rectangles in place and leaves its level in the read parameters.
 * EventLayer_TakeSourceFrame later treats that level only as an upper limit and recognises the
 * real reduction by the picture's size, so a full-size delivery keeps the full-size rectangle.
 */
#include "video/layers/sourcelevel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kernel/dib/qzpixeltype.h"
#include "model/video/videocontext.h"
#include "video/layers/eventlayer.h"
#include "video/layers/layerprepare.h"
#include "video/sources/mediaframeread.h"

namespace {

constexpr int32_t kFloorFromQuality = 3;
constexpr double kRoundingSlack = 1.5e-8;

bool IsQuarterTurn(int32_t rotation) { return rotation == 1 || rotation == 3; }

// Whether the context's output is its preview at a whole fraction of the
// project's size.
bool ReducedPreview(const QZVIDEOCONTEXTSETTINGS* context) {
  // The project's sides are swapped for a quarter turn so that each is compared with the matching
  // output side; both must be smaller.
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

int32_t SourceLevel_ForReduction(double factor, int32_t quality) {
  // Written as a negation so that NaN also gives 0. A factor of 3 has a log2 of about 1.58:
  // quality 3 rounds it down to 1, lower qualities round it to 2.
  if (!(factor > 1.0)) return 0;
  const double halvings = std::log2(factor);
  const double level = quality >= kFloorFromQuality ? std::floor(halvings) : std::floor(halvings + 0.5 + kRoundingSlack);
  return static_cast<int32_t>(std::clamp(level, 0.0, double(kFrameReadMaxShift)));
}

int32_t SourceLevel_Wanted(const RECT& source, const RECT& destination, int32_t quality, bool reducedPreview) {
  if (!reducedPreview) return 0;
  const double dw = double(destination.right) - destination.left, dh = double(destination.bottom) - destination.top;
  const double sw = double(source.right) - source.left, sh = double(source.bottom) - source.top;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return 0;
  // The less reduced direction decides: 4 times across but 2 times down counts as 2, which is one
  // halving.
  return SourceLevel_ForReduction(std::min(sw / dw, sh / dh), quality);
}

int32_t EventLayer_ChooseReadLevel(EventLayerRecord* layer, const QZVIDEOCONTEXTSETTINGS* context,
                                   bool hasPixelEffects) {
  if (!layer || !context || hasPixelEffects || WorkedInMediaPixels(layer)) return 0;
  const bool reduced = ReducedPreview(context);
  const int32_t quality = layer->readParams.quality;
  int32_t level = SourceLevel_Wanted(layer->source, layer->destination, quality, reduced);
  // Where the pan/crop shows the media smaller than it is, it is read
  // reduced in renders and full-size previews too: never below the size
  // shown there (whole halvings rounded down), and not for interlaced media
  // (the reduced picture's fields are averaged together).
  if (layer->panCropScale > 0.0 && (reduced || layer->mediaFieldOrder == 0))
    level = std::max(level, SourceLevel_ForReduction(1.0 / layer->panCropScale, reduced ? quality : kFloorFromQuality));
  // Uneven sides would not halve to whole pixels. For 1924x1080 at level 3, 1924 % 8 is 4, so the
  // level drops to 2, which divides both sides.
  const SIZE media = layer->mediaSize;
  while (level > 0 && (media.cx % (1 << level) || media.cy % (1 << level))) --level;
  layer->readParams.levelOfDetail = level;
  return level;
}

int32_t EventLayer_TakeSourceFrame(EventLayerRecord* layer, int32_t width, int32_t rows) {
  if (!layer) return 0;
  const SIZE media = layer->mediaSize;
  // The delivered picture is compared in its unturned shape, so a quarter-turned layer has its
  // media sides swapped back first.
  const SIZE unturned = IsQuarterTurn(layer->rotation) ? SIZE{media.cy, media.cx} : media;
  int32_t taken = 0;
  for (int32_t s = 1; s <= layer->readParams.levelOfDetail; ++s)
    if ((unturned.cx >> s) == width && (unturned.cy >> s) == rows) taken = s;
  if (taken != layer->sourceHalvings) {
    // The full-size rectangle is saved only when leaving the unreduced state. Later changes are
    // shifted from that copy, so halvings do not add up over repeated calls, and a return to 0
    // restores the rectangle exactly.
    if (layer->sourceHalvings == 0) layer->fullSource = layer->source;
    const RECT& f = layer->fullSource;
    layer->source = RECT{f.left >> taken, f.top >> taken, f.right >> taken, f.bottom >> taken};
    layer->sourceHalvings = taken;
  }
  return taken;
}
