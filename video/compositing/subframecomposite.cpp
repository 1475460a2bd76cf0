#include "video/compositing/subframecomposite.h"

#include "video/sources/mediaframeread.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kernel/dib/qzdibops.h"
#include "kernel/dib/qzoverlay.h"
#include "kernel/dib/qzpixeltype.h"
#include "kernel/dib/qzvideolevels.h"
#include "video/compositing/bandcomposite.h"
#include "video/kernels/blendmodes.h"
#include "video/layers/compositingnode.h"
#include "video/layers/eventframe.h"
#include "video/buffers/frameset.h"
#include "video/buffers/imagebuffer.h"
#include "video/buffers/imagebufferpool.h"
#include "video/kernels/kernels.h"
#include "video/layers/layerprepare.h"
#include "video/layers/layershadow.h"
#include "video/kernels/polyfill.h"
#include "video/compositing/renderer.h"
#include "video/scene3d/subframe3d.h"
#include "video/layers/trackframe.h"

namespace {

constexpr int32_t kSubFrameCompositeMode3D = 12;
constexpr int32_t kModeCompositor = 1000;  // a compositor effect of the layer's chain
constexpr int32_t kModeOverlayCompositor = -1;  // a kernel compositor named by the layer's id
constexpr float kSubFrameCompositeTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr double kSubFrameCompositeFixedOne = 16384.0;
constexpr double kShortestEdge = 1e-6;
// Texture corners of a quad's corners: top left, top right, bottom right, bottom left.
constexpr double kQuadUV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
// Qualities above this are high: 3-D layers are then area sampled.
constexpr int32_t kHighQuality = 2;

struct Composition {
  const SubFrameRecord* record;
  FrameRenderContext* context;
  IQzSurfaceFactory* surfaces;
  EffectPassValues pass;
  int32_t quality;
  FrameOutputFormat output;
  HRESULT error;
  double pixelAspect;
  SubFrameScenes scenes;
};

// Where a parent's 3-D scene is kept and how its shaders sample: area
// sampling at high quality.
SubFrame3DKeep Keep(const Composition& c, int64_t key, TrackFrameRecord* holder) {
  return SubFrame3DKeep{c.scenes.store, key, holder, c.scenes.support, c.quality > kHighQuality ? TRUE : FALSE};
}

// Lays a fade colour over the picture by `amount`. The records keep the
// colour the user chose in studio RGB (premultiplied); a floating-point
// full-range picture (one of a compositing gamma) holds computer RGB, and
// the colour is laid over it as chosen.
HRESULT FadeToColour(CImageBuffer* picture, const float studio[4], float amount) {
  float colour[4] = {studio[0], studio[1], studio[2], studio[3]};
  if (picture->GetGamma() != 0.0) QzLevels_StudioToFullFloat(colour, 1);
  return QzDibFadeToColor_OMP(picture->GetHeader(), picture->GetData(0), nullptr, picture->GetStride(0), colour, amount,
                              0, 0);
}

CImageBuffer* Blank(Composition& c) {
  return c.context->pool->AcquireFilled(c.output.width, c.output.height, c.output.pixelType, c.output.gamma,
                                        kSubFrameCompositeTransparent, 1);
}

// A cooked list applied to a writable buffer of the output format; the
// buffer comes back writable (null when out of memory, noted in the error).
CImageBuffer* ApplyEffects(Composition& c, CImageBuffer* buffer, const CookedEffectEntry* entries, int32_t count,
                           const EffectPassValues& pass) {
  if (!buffer || count <= 0 || !entries) return buffer;
  // An effect that fails leaves the frame without it: the frame's pending
  // error says so, and the renderer keeps no such frame.
  CImageBuffer* result =
      EffectChain_ApplyCookedNoSource(c.surfaces, buffer, c.context->pool, c.output.pixelType, c.output.gamma,
                                      &c.output.extension, pass, entries, count, c.quality, &c.context->pendingError);
  if (result) result = c.context->pool->MakeWritable(result, c.output.pixelType, c.output.gamma, c.quality, 1);
  if (!result) c.error = E_OUTOFMEMORY;
  return result;
}

CImageBuffer* ApplyEffects(Composition& c, CImageBuffer* buffer, const CookedEffectEntry* entries, int32_t count) {
  return ApplyEffects(c, buffer, entries, count, c.pass);
}

// The blend of a layer's mode: a separable mode's, or for mode -1 that of the
// kernel compositor the layer names (null, laid over as it is, when the
// compositor is not installed or blends nothing of its own).
QzOverlayBlend LayerBlend(int32_t mode, const GUID& compositor) {
  return mode == kModeOverlayCompositor ? QzOverlay_GetCompositor(compositor) : Blend_ForMode(mode);
}

HRESULT CompositeLayer(CImageBuffer* dst, CImageBuffer* src, int32_t mode, const GUID& compositor, float level) {
  if (!(level > 0.0f)) return S_OK;
  BYTE* d = dst->GetData(0);
  const BYTE* s = src->GetData(0);
  if (!d || !s) return E_OUTOFMEMORY;
  if (const QzOverlayBlend blend = LayerBlend(mode, compositor)) {
    if (dst->GetWidth() != src->GetWidth() || dst->GetHeight() != src->GetHeight()) return E_INVALIDARG;
    if (dst->GetPixelType() != src->GetPixelType()) return E_INVALIDARG;
    const int height = std::abs(dst->GetHeight());
    if (dst->GetPixelType() == QZPIXEL_RGBAFLOAT)
      return Blend_CompositeFloatWith(reinterpret_cast<float*>(d), dst->GetStride(0),
                                      reinterpret_cast<const float*>(s), src->GetStride(0), dst->GetWidth(), height,
                                      blend, level, dst->GetGamma() == 0.0);
    return Blend_CompositeWith(d, dst->GetStride(0), s, src->GetStride(0), dst->GetWidth(), height, blend, level);
  }
  QZCOMPOSITEPARAMS params{sizeof(QZCOMPOSITEPARAMS), 4, level, 0};
  return QzDibComposite(dst->GetHeader(), d, nullptr, dst->GetStride(0), src->GetHeader(), s, nullptr,
                        src->GetStride(0), &params, 0);
}

bool FullFrame(const Composition& c, const RECT& r) {
  return r.left == 0 && r.top == 0 && r.right == (c.output.width << 14) && r.bottom == (c.output.height << 14);
}

double EdgeLength(const PolyFillVertex& a, const PolyFillVertex& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Draws the picture through the quad into `into` (premultiplied over what it
// holds); a quad with an edge shorter than kShortestEdge draws nothing.
HRESULT DrawQuad(CImageBuffer* into, CImageBuffer* picture, const PolyFillVertex quad[4]) {
  if (EdgeLength(quad[0], quad[1]) < kShortestEdge || EdgeLength(quad[0], quad[3]) < kShortestEdge) return S_OK;
  BYTE* d = into->GetData(0);
  const BYTE* s = picture->GetData(0);
  if (!d || !s) return E_OUTOFMEMORY;
  return TexturedPolygon_Fill(into->GetHeader(), d, into->GetStride(0), picture->GetHeader(), s,
                              picture->GetStride(0), quad, 4);
}

void QuadOf(const float corners[4][4], PolyFillVertex out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = PolyFillVertex{corners[i][0], corners[i][1], kQuadUV[i][0], kQuadUV[i][1]};
}

void QuadOf(const RECT& r, PolyFillVertex out[4]) {
  const double l = r.left / kSubFrameCompositeFixedOne, t = r.top / kSubFrameCompositeFixedOne, rt = r.right / kSubFrameCompositeFixedOne, b = r.bottom / kSubFrameCompositeFixedOne;
  const double xy[4][2] = {{l, t}, {rt, t}, {rt, b}, {l, b}};
  for (int i = 0; i < 4; ++i) out[i] = PolyFillVertex{xy[i][0], xy[i][1], kQuadUV[i][0], kQuadUV[i][1]};
}

// One shadow or glow of the layer: the picture drawn at the entry's quad in a
// transparent shadow buffer casts the shade onto the target.
HRESULT DrawShade(Composition& c, CImageBuffer* target, CImageBuffer* picture, const ShadowGlowEntry& entry,
                  SIZE buffer) {
  CImageBuffer* caster = c.context->pool->AcquireFilled(buffer.cx, buffer.cy, c.output.pixelType, c.output.gamma,
                                                        kSubFrameCompositeTransparent, 1);
  if (!caster) return E_OUTOFMEMORY;
  PolyFillVertex quad[4];
  QuadOf(entry.quad, quad);
  HRESULT hr = DrawQuad(caster, picture, quad);
  RECT onTarget{-entry.offsetX, -entry.offsetY, buffer.cx - entry.offsetX, buffer.cy - entry.offsetY};
  const RECT all{0, 0, c.output.width, c.output.height};
  if (SUCCEEDED(hr) && IntersectRect(&onTarget, &onTarget, &all)) {
    RECT inCaster = onTarget;
    OffsetRect(&inCaster, entry.offsetX, entry.offsetY);
    const ShadeImage image{caster->GetData(0), caster->GetHeader(), caster->GetStride(0), &inCaster};
    ShadeSettings settings{{entry.colour[0], entry.colour[1], entry.colour[2], entry.colour[3]}, entry.blur,
                           entry.intensity, ShadowGlow_ShadeMode(entry.row)};
    // The records keep a glow's colour in studio RGB; the computer-RGB
    // pictures of a full-range project (a compositing gamma) take it as the
    // user chose it, and a shadow there multiplies about black itself.
    if (target->GetGamma() != 0.0) {
      settings.black = 0.0f;
      if (settings.mode == kShadeBlend) {
        float opaque[4] = {settings.colour[0], settings.colour[1], settings.colour[2], 1.0f};
        QzLevels_StudioToFullFloat(opaque, 1);
        for (int i = 0; i < 3; ++i) settings.colour[i] = opaque[i];
      }
    }
    const double scale = std::max(c.output.width, c.output.height) / c.pixelAspect;
    BYTE* d = target->GetData(0);
    const int32_t kind = target->GetPixelType() == QZPIXEL_RGBAFLOAT ? kShadePixelFloat : kShadePixel8;
    hr = d ? Shade_Draw(d, target->GetHeader(), target->GetStride(0), &onTarget, nullptr, image, kind, &settings, scale,
                        scale)
           : E_OUTOFMEMORY;
  }
  c.context->pool->Release(caster);
  return hr;
}

// The compositor effect of a layer in mode 1000: it renders the result from
// the picture beneath (the target) and the layer placed alone on a
// transparent frame; the result replaces the target, mixed with it by the
// level below 1. A compositor that fails leaves the target as it was (the
// render guard has named it in the render log).
HRESULT CompositeThroughEffect(Composition& c, CImageBuffer* target, CImageBuffer* placed, const MotionLayerRecord& layer,
                               float level) {
  if (!(level > 0.0f)) return S_OK;
  const CookedEffectEntry& entry = layer.compositorEffects[0];
  if (!entry.cooked) return S_OK;
  CImageBuffer* out = Blank(c);
  if (!out) return E_OUTOFMEMORY;
  BYTE* o = out->GetData(0);
  BYTE* t = target->GetData(0);
  BYTE* p = placed->GetData(0);
  if (!o || !t || !p) {
    c.context->pool->Release(out);
    return E_OUTOFMEMORY;
  }
  const VideoEffectImage result{out->GetHeader(), o, nullptr, out->GetStride(0), &c.output.extension, c.record->time};
  const VideoEffectImage beneath{target->GetHeader(), t, nullptr, target->GetStride(0), &c.output.extension,
                                 c.record->time};
  const VideoEffectImage laid{placed->GetHeader(), p, nullptr, placed->GetStride(0), &c.output.extension,
                              c.record->time};
  const HRESULT hr = entry.cooked->ApplyTransition(result, beneath, target->GetAlpha(), laid, placed->GetAlpha(), nullptr,
                                                   c.pass.viewIndex, c.pass.viewCount, c.pass.passKind, 0, c.quality);
  if (SUCCEEDED(hr)) {
    const double keep = level < 1.0f ? 1.0 - level : 0.0;
    QzDibWeightedCrossFade_OMP(t, target->GetHeader(), target->GetStride(0), 0, keep, o, out->GetHeader(),
                               out->GetStride(0), 0, 1.0 - keep, target->GetBytesPerPixel());
    if (placed->GetAlpha() || (entry.flags & kCookedEffectAlpha)) target->SetAlpha(1);
  }
  c.context->pool->Release(out);
  return S_OK;
}

// A layer composited in 2-D with its motion: its shadows and glows first,
// then the picture at its destination rectangle or quad, with the mode and level.
HRESULT Composite2D(Composition& c, CImageBuffer* target, CImageBuffer* picture, const MotionLayerRecord& layer,
                    int32_t mode, const GUID& compositor, float level) {
  if (layer.shadowGlow)
    for (int i = 0; i < layer.shadowGlow->count; ++i) {
      const HRESULT hr =
          DrawShade(c, target, picture, *QzList_Item<ShadowGlowEntry>(layer.shadowGlow, i), layer.shadowBufferSize);
      if (FAILED(hr)) return hr;
    }
  const bool throughEffect = mode == kModeCompositor && layer.compositorEffectCount > 0 && layer.compositorEffects;
  PolyFillVertex quad[4];
  if (layer.flags & kMotionQuad)
    QuadOf(layer.quad, quad);
  else if (!FullFrame(c, layer.destination) && layer.destination.right > layer.destination.left)
    QuadOf(layer.destination, quad);
  else
    return throughEffect ? CompositeThroughEffect(c, target, picture, layer, level)
                         : CompositeLayer(target, picture, mode, compositor, level);
  CImageBuffer* placed = Blank(c);
  if (!placed) return E_OUTOFMEMORY;
  HRESULT hr = DrawQuad(placed, picture, quad);
  if (SUCCEEDED(hr))
    hr = throughEffect ? CompositeThroughEffect(c, target, placed, layer, level)
                       : CompositeLayer(target, placed, mode, compositor, level);
  c.context->pool->Release(placed);
  return hr;
}

// Whether the track's own motion moves its picture off the frame's rows:
// drawn as a quad, into a rectangle other than the whole frame, or in 3-D.
bool MovesRows(const Composition& c, const MotionLayerRecord& own) {
  return own.mode == kSubFrameCompositeMode3D || (own.flags & kMotionQuad) ||
         (!FullFrame(c, own.destination) && own.destination.right > own.destination.left);
}

// The pass a track's effects before its motion render in. In a field pass
// the composite keeps its field's rows only; an effect that rendered only
// those rows of the track's own picture would leave the other field's rows
// for a motion that moves or scales the picture to carry onto the kept
// rows. Such a picture is rendered whole (at the field's instant), and the
// motion places the result.
EffectPassValues TrackEffectPass(const Composition& c, const MotionLayerRecord& own) {
  EffectPassValues pass = c.pass;
  if (PassKind_IsField(pass.passKind) && MovesRows(c, own)) pass.passKind = kPassFrame;
  return pass;
}

// The node's layer at full level: its own picture over the composite of its children; null for nothing.
// The picture may be one the pool shares (a cached source read): a caller that changes it makes it writable.
CImageBuffer* RenderNode(Composition& c, CompositingNode* node);

// A child's picture for a 3-D scene: its layer faded by its level.
CImageBuffer* ScenePicture(void* state, CompositingNode* child) {
  Composition& c = *static_cast<Composition*>(state);
  CImageBuffer* layer = RenderNode(c, child);
  if (!layer || FAILED(c.error)) return layer;
  const float level = child->record->own.level;
  if (level < 1.0f) {
    layer = c.context->pool->MakeWritable(layer, c.output.pixelType, c.output.gamma, c.quality, 1);
    if (!layer) {
      c.error = E_OUTOFMEMORY;
      return nullptr;
    }
    const float amount = level > 0.0f ? 1.0f - level : 1.0f;
    QzDibFadeToColor_OMP(layer->GetHeader(), layer->GetData(0), nullptr, layer->GetStride(0), kSubFrameCompositeTransparent, amount,
                         0, 0);
  }
  return layer;
}

bool Leaf(const CompositingNode* node) {
  return !(node->children && node->children->count > 0) && !(node->state & kNodeStateChildrenRemoved);
}

bool Visible(const CompositingNode* child) {
  return child->record && !(child->record->flags & kTrackRecordHidden);
}

// The layer that places a child in its parent: a leaf's own motion, a
// parent's parent-side motion (its composite goes where that puts it).
const MotionLayerRecord& PlacingLayer(const CompositingNode* child) {
  return Leaf(child) ? child->record->own : child->record->parent;
}

// A run of children composited in 3-D (back to front) drawn as one scene over the target.
HRESULT CompositeRun3D(Composition& c, const CompositingNode* parent, CompositingNode* const* run, int count,
                       CImageBuffer* target) {
  if (count <= 0) return S_OK;
  HRESULT hr = SubFrame3D_CompositeLayers(run, count, c.record, c.context->pool, target, ScenePicture, &c, nullptr,
                                          c.pass.viewIndex, c.pass.viewCount, c.pixelAspect,
                                          Keep(c, SubFrame3D_RunKey(parent->trackId, run[0]->trackId), nullptr));
  if (SUCCEEDED(hr) && FAILED(c.error)) hr = c.error;
  return hr;
}

// A track's effects after its motion: applied to the composite its own
// layer was just drawn into (what lay beneath included); the composite may
// come back as another buffer. Null when out of memory (noted in the error).
HRESULT ApplyPostMotion(Composition& c, CImageBuffer** target, const TrackFrameRecord* record) {
  if (record->postMotionEffectCount <= 0 || !record->postMotionEffects) return S_OK;
  *target = ApplyEffects(c, *target, record->postMotionEffects, record->postMotionEffectCount);
  return *target ? S_OK : c.error;
}

HRESULT CompositeChildrenInto(Composition& c, CompositingNode* node, CImageBuffer** target);

// Whether a layer drawn onto a frame that holds nothing yet (transparent
// black) would come out unchanged: a whole-frame picture of the frame's 8-bit
// format at full level, laid over in the plain mode with no shade, quad or
// compositor. Over nothing each byte of it stays as it is.
bool LaysOverNothingAsItIs(const Composition& c, const CImageBuffer* picture, const MotionLayerRecord& layer,
                           int32_t mode, const GUID& compositor, float level) {
  if (!(level >= 1.0f) || !QzPixelType_IsBgra32(c.output.pixelType)) return false;
  if (picture->GetPixelType() != c.output.pixelType || picture->GetGamma() != c.output.gamma ||
      picture->GetWidth() != c.output.width || picture->GetHeight() != c.output.height)
    return false;
  if ((layer.shadowGlow && layer.shadowGlow->count > 0) || (layer.flags & kMotionQuad)) return false;
  if (!FullFrame(c, layer.destination) && layer.destination.right > layer.destination.left) return false;
  if (mode == kModeCompositor && layer.compositorEffectCount > 0 && layer.compositorEffects) return false;
  return LayerBlend(mode, compositor) == nullptr;
}

// The composite a run of children is drawn into, made transparent when
// nothing has been drawn yet.
HRESULT MakeTarget(Composition& c, CImageBuffer** target) {
  if (!*target) *target = Blank(c);
  return *target ? S_OK : E_OUTOFMEMORY;
}

// Children drawn back to front into `*target`; a null target stands for a
// transparent one not made yet: the first layer that would lie over it
// unchanged becomes the composite itself (no blank frame, no composite pass),
// else a blank one is made. Comes back with a target unless it fails.
HRESULT CompositeChildren(Composition& c, CompositingNode* node, CImageBuffer** target) {
  const HRESULT hr = CompositeChildrenInto(c, node, target);
  return SUCCEEDED(hr) ? MakeTarget(c, target) : hr;
}

// Whether a layer goes over the 8-bit composite as a plain whole-frame
// source-over at its level (no shade, quad, blend or compositor), and so may
// wait to be laid over by band with the layers after it.
bool LaysOverByBand(const Composition& c, const CImageBuffer* picture, const MotionLayerRecord& layer, int32_t mode,
                    const GUID& compositor) {
  if (!QzPixelType_IsBgra32(c.output.pixelType) || picture->GetPixelType() != c.output.pixelType || picture->GetWidth() != c.output.width ||
      picture->GetHeight() != c.output.height)
    return false;
  if ((layer.shadowGlow && layer.shadowGlow->count > 0) || (layer.flags & kMotionQuad)) return false;
  if (!FullFrame(c, layer.destination) && layer.destination.right > layer.destination.left) return false;
  if (mode == kModeCompositor && layer.compositorEffectCount > 0 && layer.compositorEffects) return false;
  return LayerBlend(mode, compositor) == nullptr;
}

// The most layers that wait for one banded composite (each holds its picture).
constexpr int kMostWaitingLayers = 8;

// Layers rendered but not yet laid over the composite, back to front, with
// their levels; laid over together by band when a layer that cannot wait
// comes, when they are the most that wait, or when the children end.
struct WaitingLayers {
  CImageBuffer* pictures[kMostWaitingLayers] = {};
  float levels[kMostWaitingLayers] = {};
  int count = 0;
};

void DropWaiting(Composition& c, WaitingLayers* waiting) {
  for (int i = 0; i < waiting->count; ++i) c.context->pool->Release(waiting->pictures[i]);
  waiting->count = 0;
}

// Each waiting layer over the target in turn, a whole frame at a time (a
// layer whose rows the target's do not match).
HRESULT LayWaitingOneByOne(CImageBuffer* target, const WaitingLayers& waiting) {
  HRESULT hr = S_OK;
  for (int i = 0; i < waiting.count && SUCCEEDED(hr); ++i)
    hr = CompositeLayer(target, waiting.pictures[i], 0, GUID{}, waiting.levels[i]);
  return hr;
}

// The waiting layers laid over the target (made when there is none: cleared
// by band as they go over it); the pictures are let go.
HRESULT LayWaiting(Composition& c, CImageBuffer** target, WaitingLayers* waiting) {
  if (waiting->count == 0) return S_OK;
  bool clear = false;
  if (!*target) {
    *target = c.context->pool->Acquire(c.output.width, c.output.height, c.output.pixelType, c.output.gamma, 1);
    if (!*target) {
      DropWaiting(c, waiting);
      return E_OUTOFMEMORY;
    }
    (*target)->SetAlpha(1);
    clear = true;
  }
  CImageBuffer* frame = *target;
  BandLayer layers[kMostWaitingLayers];
  bool fits = frame->GetData(0) != nullptr;
  for (int i = 0; i < waiting->count && fits; ++i) {
    CImageBuffer* picture = waiting->pictures[i];
    layers[i] = BandLayer{picture->GetHeader(), picture->GetData(0), picture->GetStride(0), waiting->levels[i]};
    fits = layers[i].pixels && BandComposite_Fits(frame->GetHeader(), frame->GetPixelType(), picture->GetHeader(),
                                                  picture->GetPixelType());
  }
  HRESULT hr = S_OK;
  if (fits) {
    hr = BandComposite_Layers(frame->GetHeader(), frame->GetData(0), frame->GetStride(0), layers, waiting->count,
                              clear);
  } else {
    BYTE* pixels = frame->GetData(0);
    hr = pixels ? S_OK : E_OUTOFMEMORY;
    if (SUCCEEDED(hr) && clear)
      hr = QzDibFillRect(frame->GetHeader(), pixels, nullptr, frame->GetStride(0), kSubFrameCompositeTransparent, 0);
    if (SUCCEEDED(hr)) hr = LayWaitingOneByOne(frame, *waiting);
  }
  DropWaiting(c, waiting);
  return hr;
}

HRESULT CompositeChildrenInto(Composition& c, CompositingNode* node, CImageBuffer** target, WaitingLayers* waiting) {
  const int count = node->children ? node->children->count : 0;
  // Consecutive children in 3-D share one scene, drawn when the run ends.
  std::vector<CompositingNode*> run;
  for (int i = count - 1; i >= 0; --i) {
    CompositingNode* child = CompositingNode_Child(node, i);
    if (!Visible(child)) continue;
    if (child->record->own.mode == kSubFrameCompositeMode3D) {
      const HRESULT hr = LayWaiting(c, target, waiting);
      if (FAILED(hr)) return hr;
      run.push_back(child);
      continue;
    }
    HRESULT hr = run.empty() ? S_OK : MakeTarget(c, target);
    if (SUCCEEDED(hr)) hr = CompositeRun3D(c, node, run.data(), static_cast<int>(run.size()), *target);
    run.clear();
    if (FAILED(hr)) return hr;
    CImageBuffer* layer = RenderNode(c, child);
    if (FAILED(c.error)) {
      if (layer) c.context->pool->Release(layer);
      return c.error;
    }
    const bool leaf = Leaf(child);
    // A leaf forced by effects after its motion is drawn even without a picture.
    if (!layer && leaf && child->record->postMotionEffectCount > 0) layer = Blank(c);
    if (!layer) {
      if (leaf && child->record->postMotionEffectCount > 0) return E_OUTOFMEMORY;
      continue;
    }
    const MotionLayerRecord& placing = PlacingLayer(child);
    const TrackFrameRecord& own = *child->record;
    const bool afterMotion = leaf && child->record->postMotionEffectCount > 0;
    // Only a picture of the layer's own (a fit, a transition): one the pool
    // shares (a cached source read) or a stream lends would have to be
    // copied, which costs more than the blank frame and the composite's copy
    // of opaque pixels.
    if (!*target && waiting->count == 0 && !layer->IsTagged() && !layer->IsLent() &&
        c.context->pool->CountUses(layer) <= 1 &&
        LaysOverNothingAsItIs(c, layer, placing, own.own.mode, own.own.compositor, own.own.level)) {
      *target = c.context->pool->MakeWritable(layer, c.output.pixelType, c.output.gamma, c.quality, 1);
      if (!*target) return E_OUTOFMEMORY;
      (*target)->SetAlpha(1);
      hr = S_OK;
    } else if (!afterMotion && LaysOverByBand(c, layer, placing, own.own.mode, own.own.compositor)) {
      waiting->pictures[waiting->count] = layer;
      waiting->levels[waiting->count] = own.own.level;
      hr = ++waiting->count == kMostWaitingLayers ? LayWaiting(c, target, waiting) : S_OK;
    } else {
      hr = LayWaiting(c, target, waiting);
      if (SUCCEEDED(hr)) hr = MakeTarget(c, target);
      if (SUCCEEDED(hr))
        hr = Composite2D(c, *target, layer, placing, own.own.mode, own.own.compositor, own.own.level);
      c.context->pool->Release(layer);
    }
    if (SUCCEEDED(hr) && afterMotion) hr = ApplyPostMotion(c, target, child->record);
    if (FAILED(hr)) return hr;
  }
  HRESULT hr = LayWaiting(c, target, waiting);
  if (FAILED(hr) || run.empty()) return hr;
  hr = MakeTarget(c, target);
  return SUCCEEDED(hr) ? CompositeRun3D(c, node, run.data(), static_cast<int>(run.size()), *target) : hr;
}

HRESULT CompositeChildrenInto(Composition& c, CompositingNode* node, CImageBuffer** target) {
  WaitingLayers waiting;
  const HRESULT hr = CompositeChildrenInto(c, node, target, &waiting);
  DropWaiting(c, &waiting);
  return hr;
}

CImageBuffer* RenderNode(Composition& c, CompositingNode* node) {
  TrackFrameRecord* record = node->record;
  CImageBuffer* layer = nullptr;
  if (record->sourceCount > 0) {
    // Sources prepared without a pool read into the compositor's.
    for (EventLayerRecord* source : record->sources)
      if (source)
        for (MediaReadState& reader : source->readers)
          if (!reader.pool) reader.pool = c.context->pool;
    EventFrameRecord frame{};
    frame.sourceCount = record->sourceCount;
    frame.sources[0] = record->sources[0];
    frame.sources[1] = record->sources[1];
    frame.transition = record->transition;
    frame.time = record->transitionOffset;
    layer = EventFrame_Render(&frame, c.context, c.surfaces, c.pass, c.quality, c.output);
    if (!layer) {
      c.error = E_OUTOFMEMORY;
      return nullptr;
    }
    // Only a layer that effects or a fade will change is copied off a picture
    // the pool shares (a cached source read); the composite only reads it.
    const bool changed = (record->trackEffectCount > 0 && record->trackEffects) || record->fadeAmount > 0.0f;
    layer = changed ? c.context->pool->MakeWritable(layer, c.output.pixelType, c.output.gamma, c.quality, 1)
                    : c.context->pool->ConvertFormat(layer, c.output.pixelType, c.output.gamma, c.quality, 1);
    if (!layer) {
      c.error = E_OUTOFMEMORY;
      return nullptr;
    }
    layer = ApplyEffects(c, layer, record->trackEffects, record->trackEffectCount, TrackEffectPass(c, record->own));
    if (!layer) return nullptr;
  }
  if (record->fadeAmount > 0.0f) {
    if (!layer) layer = Blank(c);
    if (!layer) {
      c.error = E_OUTOFMEMORY;
      return nullptr;
    }
    FadeToColour(layer, record->fadeColour, record->fadeAmount);
  }
  if (node->children && node->children->count > 0) {
    CImageBuffer* group = Blank(c);
    if (!group) {
      if (layer) c.context->pool->Release(layer);
      c.error = E_OUTOFMEMORY;
      return nullptr;
    }
    HRESULT hr = (node->flags & kNodeParent3D)
                     ? SubFrame3D_CompositeChildren(node, c.record, c.context->pool, group, ScenePicture, &c,
                                                    c.pass.viewIndex, c.pass.viewCount, c.pixelAspect,
                                                    Keep(c, SubFrame3D_ParentKey(node->trackId), node->record))
                     : CompositeChildren(c, node, &group);
    if (SUCCEEDED(hr) && FAILED(c.error)) hr = c.error;
    // The parent's own picture goes over its children where its own motion
    // puts it; then its effects after the motion.
    if (SUCCEEDED(hr) && layer) hr = Composite2D(c, group, layer, record->own, 0, GUID{}, 1.0f);
    if (layer) c.context->pool->Release(layer);
    if (SUCCEEDED(hr)) hr = ApplyPostMotion(c, &group, record);
    if (FAILED(hr)) {
      if (group) c.context->pool->Release(group);
      c.error = hr;
      return nullptr;
    }
    layer = group;
  }
  return layer;
}

bool ListThreadSafe(const CookedEffectEntry* entries, int32_t count) {
  for (int32_t i = 0; entries && i < count; ++i)
    if (!(entries[i].flags & kCookedEffectThreadSafe)) return false;
  return true;
}

bool NodeThreadSafe(const CompositingNode* node) {
  const TrackFrameRecord* r = node->record;
  if (!r) return true;
  if (r->flags & kTrackRecordHidden) return true;
  const int count = node->children ? node->children->count : 0;
  for (int i = count - 1; i >= 0; --i)
    if (!NodeThreadSafe(CompositingNode_Child(node, i))) return false;
  if (!ListThreadSafe(r->trackEffects, r->trackEffectCount) ||
      !ListThreadSafe(r->postMotionEffects, r->postMotionEffectCount) ||
      !ListThreadSafe(r->groupEffects, r->groupEffectCount) ||
      !ListThreadSafe(r->transitionEffects, r->transitionEffectCount) ||
      !ListThreadSafe(r->own.compositorEffects, r->own.compositorEffectCount) ||
      !ListThreadSafe(r->parent.compositorEffects, r->parent.compositorEffectCount))
    return false;
  for (int s = 0; s < r->sourceCount && s < 2; ++s) {
    const EventLayerRecord* source = r->sources[s];
    if (source && (!ListThreadSafe(source->mediaEffects, source->mediaEffectCount) ||
                   !ListThreadSafe(source->earlyEffects, source->earlyEffectCount) ||
                   !ListThreadSafe(source->lateEffects, source->lateEffectCount)))
      return false;
  }
  return true;
}

}  // namespace

int32_t SubFrame_AllEffectsThreadSafe(void* r) {
  const auto* record = static_cast<const SubFrameRecord*>(r);
  if (!record) return 1;
  if (!ListThreadSafe(record->outputEffects, record->outputEffectCount)) return 0;
  return !record->root || NodeThreadSafe(record->root) ? 1 : 0;
}

HRESULT SubFrame_Composite2D(SubFrameRecord* record, FrameRenderContext* context, IQzSurfaceFactory* surfaces,
                             const EffectPassValues& pass, CImageBuffer** out, double pixelAspect,
                             const SubFrameScenes& scenes) {
  *out = nullptr;
  // A prerendered file's frame, or the clipboard's picture (its one frame), is the whole picture.
  if ((record->flags & kSubFrameDirect) && record->direct.stream)
    return MediaStream_ReadFrame(record->direct.stream, context->pool, record->pixelType, context->gamma, 0, nullptr,
                                 record->quality, out, nullptr,
                                 (record->flags & kSubFrameClipboard) ? 0 : record->direct.frameIndex, 0, nullptr);
  if (!QzPixelType_IsBgra32(record->pixelType) && record->pixelType != QZPIXEL_RGBAFLOAT) return E_NOTIMPL;
  Composition c{record, context, surfaces, pass, record->quality, FrameOutputFormat{}, S_OK,
                pixelAspect > 0.0 ? pixelAspect : 1.0, scenes};
  c.output.width = record->width;
  c.output.height = record->height;
  c.output.pixelType = record->pixelType;
  c.output.gamma = context->gamma;
  c.output.extension.size = sizeof(c.output.extension);
  c.output.extension.pixelAspect = c.pixelAspect;
  c.output.extension.fieldWord = record->fieldOrder;
  // Made by the first layer drawn (or blank when none is).
  CImageBuffer* frame = nullptr;
  HRESULT hr = record->root ? CompositeChildren(c, record->root, &frame) : MakeTarget(c, &frame);
  if (!frame) return FAILED(hr) ? hr : E_OUTOFMEMORY;
  if (SUCCEEDED(hr) && record->outputEffectCount > 0) {
    frame = ApplyEffects(c, frame, record->outputEffects, record->outputEffectCount);
    if (!frame) return c.error;
  }
  if (SUCCEEDED(hr) && record->fadeAmount > 0.0f)
    hr = FadeToColour(frame, record->fadeColour, record->fadeAmount);
  if (FAILED(hr)) {
    context->pool->Release(frame);
    return hr;
  }
  *out = frame;
  return S_OK;
}

HRESULT SubFrame_RenderForRenderer(CRenderer* renderer, void* r, int32_t viewIndex, int32_t viewCount,
                                   VideoFrameContextRef*, int32_t passKind, const tQZVIDEOEXTENSION* extension,
                                   CImageBuffer** out) {
  auto* record = static_cast<SubFrameRecord*>(r);
  auto* context = static_cast<FrameRenderContext*>(std::calloc(1, sizeof(FrameRenderContext)));
  if (!context) return E_OUTOFMEMORY;
  context->pool = renderer->GetImagePool();
  context->pixelType = record->pixelType;
  context->gamma = RendererSettings_Gamma(renderer->GetSettings());
  context->fieldMode = extension ? extension->fieldWord : 0;
  const EffectPassValues pass{passKind, viewIndex, viewCount, 0};
  const double aspect = extension && extension->pixelAspect > 0.0 ? extension->pixelAspect
                                                                  : renderer->GetSettings().extension.pixelAspect;
  HRESULT hr = SubFrame_Composite2D(record, context, nullptr, pass, out, aspect,
                                    SubFrameScenes{renderer->GetScene3DStore(), renderer->GetShaderSupport()});
  if (hr == E_OUTOFMEMORY || context->pendingError == E_OUTOFMEMORY) {
    renderer->SetPendingError(E_OUTOFMEMORY);
    if (hr == E_OUTOFMEMORY && *out == nullptr) hr = E_OUTOFMEMORY;
  } else if (FAILED(context->pendingError)) {
    // A part of the frame failed (an effect, a read): it is shown as made, never kept.
    renderer->NotePartFailed(context->pendingError);
  }
  for (FrameAccumulator& acc : context->accumulators) FrameAccumulator_Free(&acc);
  std::free(context);
  return hr;
}
