#include "video/layers/layerplacement.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "video/buffers/clippolygon.h"
#include "video/layers/eventlayer.h"

namespace {

constexpr int kLayerPlacementFixedShift = 14;
constexpr double kLayerPlacementFixedOne = 1 << kLayerPlacementFixedShift;
// A source rectangle within this many fixed-point units of the whole media is the whole media.
constexpr LONG kWholeSlack = 3;
constexpr double kShortestSide = 1e-6;
constexpr int kVertexX = 0, kVertexY = 1, kVertexZ = 2, kVertexW = 3, kVertexU = 4, kVertexV = 5, kVertexQ = 6;

double Sane(double aspect) { return aspect > 0.0 ? aspect : 1.0; }

// The largest rectangle of display aspect `width` x `height` (output pixels
// wide over rows) centred in the output, in 18.14 fixed point.
RECT CentredRect(double width, double height, SIZE output) {
  const double scale = std::min(output.cx / width, output.cy / height);
  const double w = width * scale, h = height * scale;
  const double left = (output.cx - w) / 2, top = (output.cy - h) / 2;
  return RECT{static_cast<LONG>(std::lround(left * kLayerPlacementFixedOne)), static_cast<LONG>(std::lround(top * kLayerPlacementFixedOne)),
              static_cast<LONG>(std::lround((left + w) * kLayerPlacementFixedOne)),
              static_cast<LONG>(std::lround((top + h) * kLayerPlacementFixedOne))};
}

bool NearlyEqual(const RECT& a, const RECT& b) {
  return std::abs(a.left - b.left) <= kWholeSlack && std::abs(a.top - b.top) <= kWholeSlack &&
         std::abs(a.right - b.right) <= kWholeSlack && std::abs(a.bottom - b.bottom) <= kWholeSlack;
}

// The source cut to the media; the destination shortened in proportion on the cut sides.
void CutToMedia(RECT* source, RECT* destination, const RECT& media) {
  const double sw = double(source->right) - source->left, sh = double(source->bottom) - source->top;
  if (sw <= 0 || sh <= 0) return;
  const double kx = (double(destination->right) - destination->left) / sw;
  const double ky = (double(destination->bottom) - destination->top) / sh;
  if (source->left < media.left) {
    destination->left += static_cast<LONG>(std::lround((media.left - source->left) * kx));
    source->left = media.left;
  }
  if (source->top < media.top) {
    destination->top += static_cast<LONG>(std::lround((media.top - source->top) * ky));
    source->top = media.top;
  }
  if (source->right > media.right) {
    destination->right -= static_cast<LONG>(std::lround((source->right - media.right) * kx));
    source->right = media.right;
  }
  if (source->bottom > media.bottom) {
    destination->bottom -= static_cast<LONG>(std::lround((source->bottom - media.bottom) * ky));
    source->bottom = media.bottom;
  }
}

// The rectangle `part` (18.14, media pixels) mapped through the media's
// place `media` in the output (18.14, output pixels).
RECT MapThrough(const RECT& part, SIZE mediaSize, const RECT& media) {
  const double kx = (double(media.right) - media.left) / (double(mediaSize.cx) * kLayerPlacementFixedOne);
  const double ky = (double(media.bottom) - media.top) / (double(mediaSize.cy) * kLayerPlacementFixedOne);
  return RECT{media.left + static_cast<LONG>(std::lround(part.left * kx)),
              media.top + static_cast<LONG>(std::lround(part.top * ky)),
              media.left + static_cast<LONG>(std::lround(part.right * kx)),
              media.top + static_cast<LONG>(std::lround(part.bottom * ky))};
}

// The whole media fitted into the output by its display aspect, centred.
RECT FittedMedia(const EventLayerRecord* layer, SIZE output, double outputAspect) {
  return CentredRect(layer->mediaSize.cx * Sane(layer->mediaPixelAspect) / outputAspect, layer->mediaSize.cy, output);
}

// Only the part of the polygon that lies on the media stays: it is clipped
// in media pixels (its texture corners), its output places following.
void ClipPolygonToMedia(ClipPolygon* polygon, SIZE media) {
  ClipPolygon onMedia{};
  onMedia.count = polygon->count;
  for (int i = 0; i < polygon->count; ++i) {
    const float* v = polygon->vertices[i];
    float* w = onMedia.vertices[i];
    w[kVertexX] = v[kVertexU] * media.cx, w[kVertexY] = v[kVertexV] * media.cy, w[kVertexZ] = 1.0f;
    w[kVertexW] = 1.0f, w[kVertexU] = v[kVertexX], w[kVertexV] = v[kVertexY], w[kVertexQ] = 1.0f;
  }
  const float width = static_cast<float>(media.cx), height = static_cast<float>(media.cy);
  const ClipPlane edges[4] = {{0.0f, {1, 0, 0}}, {-width, {-1, 0, 0}}, {0.0f, {0, 1, 0}}, {-height, {0, -1, 0}}};
  if (!Polygon_ClipToPlanes(&onMedia, edges, 4) || onMedia.count < 3) {
    polygon->count = 0;
    return;
  }
  polygon->count = onMedia.count;
  for (int i = 0; i < onMedia.count; ++i) {
    const float* w = onMedia.vertices[i];
    float* v = polygon->vertices[i];
    v[kVertexX] = w[kVertexU], v[kVertexY] = w[kVertexV], v[kVertexZ] = 1.0f, v[kVertexW] = 1.0f;
    v[kVertexU] = w[kVertexX] / width, v[kVertexV] = w[kVertexY] / height, v[kVertexQ] = 1.0f;
  }
}

// The turned part's corners in the output: through the fitted media (kept
// aspect, placed), the centred place of its own display shape (kept aspect),
// its place in the media scaled to the output (placed), or the whole output
// the preparation gave them. Then cut to the media.
void PlacePolygon(EventLayerRecord* layer, bool maintainAspect, SIZE output, double outputAspect) {
  ClipPolygon& polygon = layer->polygon;
  if (polygon.count != 4) return;
  const SIZE media = layer->mediaSize;
  const bool placed = (layer->flags & kLayerPlacement) != 0;
  if (placed) {
    const RECT area = maintainAspect ? FittedMedia(layer, output, outputAspect)
                                     : RECT{0, 0, output.cx << kLayerPlacementFixedShift, output.cy << kLayerPlacementFixedShift};
    const double left = area.left / kLayerPlacementFixedOne, top = area.top / kLayerPlacementFixedOne;
    const double w = (double(area.right) - area.left) / kLayerPlacementFixedOne;
    const double h = (double(area.bottom) - area.top) / kLayerPlacementFixedOne;
    for (int i = 0; i < 4; ++i) {
      polygon.vertices[i][kVertexX] = static_cast<float>(left + polygon.vertices[i][kVertexU] * w);
      polygon.vertices[i][kVertexY] = static_cast<float>(top + polygon.vertices[i][kVertexV] * h);
    }
    layer->destination = area;
  } else if (maintainAspect) {
    auto corner = [&](int i, double* x, double* y) {
      *x = polygon.vertices[i][kVertexU] * media.cx;
      *y = polygon.vertices[i][kVertexV] * media.cy;
    };
    double x0, y0, x1, y1, x3, y3;
    corner(0, &x0, &y0), corner(1, &x1, &y1), corner(3, &x3, &y3);
    const double aspect = Sane(layer->mediaPixelAspect);
    const double width = std::hypot((x1 - x0) * aspect, y1 - y0) / outputAspect;
    const double height = std::hypot((x3 - x0) * aspect, y3 - y0) / outputAspect;
    if (width < kShortestSide || height < kShortestSide) {
      polygon.count = 0;
      layer->destination = RECT{};
      return;
    }
    const RECT place = CentredRect(width, height, output);
    const float l = float(place.left / kLayerPlacementFixedOne), t = float(place.top / kLayerPlacementFixedOne);
    const float r = float(place.right / kLayerPlacementFixedOne), b = float(place.bottom / kLayerPlacementFixedOne);
    const float corners[4][2] = {{l, t}, {r, t}, {r, b}, {l, b}};
    for (int i = 0; i < 4; ++i) {
      polygon.vertices[i][kVertexX] = corners[i][0];
      polygon.vertices[i][kVertexY] = corners[i][1];
    }
    layer->destination = place;
  }
  ClipPolygonToMedia(&polygon, media);
  // Nothing of the part lies on the media: nothing is drawn.
  if (polygon.count == 0) layer->destination = RECT{};
}

}  // namespace

bool EventLayer_Place(EventLayerRecord* layer, bool maintainAspect, SIZE output, double outputPixelAspect) {
  if (!layer || output.cx <= 0 || output.cy <= 0 || layer->mediaSize.cx <= 0 || layer->mediaSize.cy <= 0) return false;
  const double outputAspect = Sane(outputPixelAspect);
  const RECT full{0, 0, output.cx << kLayerPlacementFixedShift, output.cy << kLayerPlacementFixedShift};
  if (layer->flags & kLayerPolygon) {
    // A turned part is always drawn, whatever the sizes, and each field on its own.
    layer->flags |= kLayerForceFit;
    layer->destination = full;
    PlacePolygon(layer, maintainAspect, output, outputAspect);
    return true;
  }
  const RECT media{0, 0, layer->mediaSize.cx << kLayerPlacementFixedShift, layer->mediaSize.cy << kLayerPlacementFixedShift};
  RECT source = layer->source;
  if (layer->flags & kLayerPlacement) {
    if (source.left > source.right) std::swap(source.left, source.right);
    if (source.top > source.bottom) std::swap(source.top, source.bottom);
  }
  const bool whole = NearlyEqual(source, media);
  if (whole) source = media;
  RECT destination = full;
  const double sw = double(source.right) - source.left, sh = double(source.bottom) - source.top;
  if (layer->flags & kLayerPlacement) {
    // The part at its place in the media, the media fitted (kept aspect) or
    // stretched over the output.
    destination = MapThrough(source, layer->mediaSize, maintainAspect ? FittedMedia(layer, output, outputAspect) : full);
  } else if (maintainAspect && sw > 0 && sh > 0) {
    destination = CentredRect(sw * Sane(layer->mediaPixelAspect) / outputAspect, sh, output);
  }
  CutToMedia(&source, &destination, media);
  layer->source = source;
  layer->destination = destination;
  if (!whole || !NearlyEqual(destination, full)) layer->flags |= kLayerForceFit;
  // A part of the media is made field by field, and so is interlaced media
  // moved or scaled on its way to the output: scaled as one frame, a row of
  // one field would land on rows of the other.
  const bool interlaced = layer->mediaFieldOrder != 0;
  return !whole || (interlaced && !NearlyEqual(destination, source));
}
