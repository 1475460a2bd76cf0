// The pan/crop of an event as its render layer takes it: the evaluated
// rectangle (a textured polygon when it turns) and a mask object holding the
// mask evaluated at the layer's instant, which the layer owns (the engine
// destroys it with the layer).
#include "motion/eventlayerpancrop.h"

#include <cmath>
#include <memory>

#include "model/core/event.h"
#include "motion/masks/maskcoverage.h"
#include "motion/pancrop/pancroprender.h"
#include "video/layers/eventlayer.h"

namespace {

constexpr int kFixedOne = 1 << 14;
constexpr int kVertexX = 0, kVertexY = 1, kVertexZ = 2, kVertexW = 3, kVertexU = 4, kVertexV = 5, kVertexQ = 6;
constexpr double kTurnEpsilon = 1e-9;

// A mask evaluated at one instant, drawn into the layer's source picture.
class LayerMask final : public IPanCropMask {
 public:
  LayerMask(std::unique_ptr<Mask> mask, SIZE mediaSize, RECT region, double pixelAspect)
      : mask_(std::move(mask)), mediaSize_(mediaSize), region_(region), pixelAspect_(pixelAspect) {}

  HRESULT Render(const BITMAPINFOHEADER* header, void* pixels, int32_t stride, int64_t) override {
    if (!header || !pixels) return E_POINTER;
    const SIZE picture{header->biWidth, std::abs(header->biHeight)};
    const int regionW = region_.right - region_.left, regionH = region_.bottom - region_.top;
    if (picture.cx <= 0 || picture.cy <= 0 || regionW <= 0 || regionH <= 0) return 1;
    // The picture holds the region of the media, perhaps decoded smaller.
    const double sx = static_cast<double>(picture.cx) / regionW, sy = static_cast<double>(picture.cy) / regionH;
    const SIZE target{static_cast<LONG>(std::lround(mediaSize_.cx * sx)), static_cast<LONG>(std::lround(mediaSize_.cy * sy))};
    const RECT place{static_cast<LONG>(std::lround(region_.left * sx)), static_cast<LONG>(std::lround(region_.top * sy)),
                     static_cast<LONG>(std::lround(region_.left * sx)) + picture.cx,
                     static_cast<LONG>(std::lround(region_.top * sy)) + picture.cy};
    return EventPanCrop_ApplyMask(mask_.get(), &mediaSize_, &picture, header, pixels, stride, pixelAspect_, &target,
                                  &place);
  }

  void AppendToDigest(void (*update)(void*, const void*, size_t), void* context) const override {
    mask_->AppendToDigest(update, context);
  }

  void Destroy() override { delete this; }

 private:
  std::unique_ptr<Mask> mask_;
  SIZE mediaSize_;
  RECT region_;
  double pixelAspect_;
};

class LayerPanCrop final : public IEventLayerPanCrop {
 public:
  void PrepareLayer(EventLayerRecord* layer, const QZEVENT* event, int64_t time, SIZE output,
                    double outputAspect) override {
    if (!layer || !event) return;
    std::unique_ptr<LayerMask> object;
    const PanCropData* data = &event->video.panCrop;
    if (data->flags & kPanCropInitialised) {
      // Not stretched to fill the frame, the shown part stays where it lies
      // in the media, the rest of the frame left open.
      if (!(data->flags & kPanCropStretchToFill)) layer->flags |= kLayerPlacement;
      PlaceSource(layer, data, event->start, time, output);
      const SIZE media = layer->mediaSize;
      layer->panCropScale = EventPanCrop_GetRenderScale(data, time, event->start, 0, output.cx, output.cy,
                                                        outputAspect > 0 ? outputAspect : 1.0, media.cx, media.cy,
                                                        layer->mediaPixelAspect);
      std::unique_ptr<Mask> mask(EventPanCrop_GetRenderMask(data, time, event->start));
      if (mask && mask->HasDrawablePath())
        object = std::make_unique<LayerMask>(std::move(mask), layer->mediaSize, layer->mediaRegion,
                                             layer->mediaPixelAspect);
    }
    // A layer prepared again lets go of the mask of its earlier preparation.
    if (layer->mask) layer->mask->Destroy();
    layer->mask = object.release();
    layer->maskTime = time - event->start;
  }

 private:
  static void PlaceSource(EventLayerRecord* layer, const PanCropData* data, int64_t eventStart, int64_t time,
                          SIZE output) {
    RECT rect{};
    PanCropQuad quad{};
    const SIZE media = layer->mediaSize;
    if (!EventPanCrop_GetSourceRect(&rect, &quad, data, time, eventStart, kFixedOne, &media, layer->mediaPixelAspect,
                                    0, FALSE))
      return;
    // A flipped part (negative width or height) has its corners in mirrored
    // order: its bounding box alone would show it the right way round.
    const bool mirrored = !(quad.corner[1].x > quad.corner[0].x) || !(quad.corner[3].y > quad.corner[0].y);
    if (std::fabs(quad.angle) <= kTurnEpsilon && !mirrored) {
      layer->source = rect;
      return;
    }
    // A turned or flipped part: the output's corners drawn with the quad's
    // corners of the media as their texture coordinates.
    const float corners[4][2] = {{0, 0},
                                 {static_cast<float>(output.cx), 0},
                                 {static_cast<float>(output.cx), static_cast<float>(output.cy)},
                                 {0, static_cast<float>(output.cy)}};
    ClipPolygon& polygon = layer->polygon;
    polygon = ClipPolygon{};
    for (int i = 0; i < 4; ++i) {
      float* v = polygon.vertices[i];
      v[kVertexX] = corners[i][0], v[kVertexY] = corners[i][1], v[kVertexZ] = 1, v[kVertexW] = 1;
      v[kVertexU] = quad.corner[i].x / static_cast<float>(media.cx);
      v[kVertexV] = quad.corner[i].y / static_cast<float>(media.cy);
      v[kVertexQ] = 1;
    }
    polygon.count = 4;
    layer->flags |= kLayerPolygon;
  }
};

}  // namespace

IEventLayerPanCrop* EventLayer_PanCropService() {
  static LayerPanCrop service;
  return &service;
}
