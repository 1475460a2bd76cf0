/*
 * Builds the finished picture of one sub-frame by walking its tree of nodes from the root down and
 * blending each node's layer into a buffer of the output format. RenderNode and CompositeChildren
 * call each other: the first makes a node's layer, the second blends the layers of its children
 * into a target. A 3-D parent hands its children to a scene instead, which calls back through
 * ScenePicture. They share one Composition, whose error tells a failed layer from an empty one,
 * since both come back as null. Layers come from the context's pool and are released to it once
 * blended.
 */
#include "video/subframecomposite.h"

#include "video/mediaframeread.h"

#include <cstdlib>
#include <cstring>

#include "kernel/dib/qzdibops.h"
#include "kernel/dib/qzpixeltype.h"
#include "video/compositingnode.h"
#include "video/eventframe.h"
#include "video/frameset.h"
#include "video/imagebuffer.h"
#include "video/imagebufferpool.h"
#include "video/kernels.h"
#include "video/renderer.h"
#include "video/subframe3d.h"
#include "video/trackframe.h"

namespace {

constexpr int32_t kModeAdd = 1;
constexpr float kTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};

struct Composition {
  const SubFrameRecord* record;
  FrameRenderContext* context;
  IQzSurfaceFactory* surfaces;
  EffectPassValues pass;
  int32_t quality;
  FrameOutputFormat output;
  // Starts as S_OK and is set before a failure returns null, so a null layer while this is still
  // S_OK means the node has nothing to draw.
  HRESULT error;
};

CImageBuffer* Blank(Composition& c) {
  return c.context->pool->AcquireFilled(c.output.width, c.output.height, c.output.pixelType, c.output.gamma,
                                        kTransparent, 1);
}

// A cooked list applied to a writable buffer of the output format; the
// buffer comes back writable (null when out of memory, noted in the error).
CImageBuffer* ApplyEffects(Composition& c, CImageBuffer* buffer, const CookedEffectEntry* entries, int32_t count) {
  // An empty list gives back the same buffer, and a null buffer passes through without setting the
  // error.
  if (!buffer || count <= 0 || !entries) return buffer;
  CImageBuffer* result =
      EffectChain_ApplyCookedNoSource(c.surfaces, buffer, c.context->pool, c.output.pixelType, c.output.gamma,
                                      &c.output.extension, c.pass, entries, count, c.quality);
  // The result may be another buffer than the one passed in, so callers must go on with the
  // returned pointer. It is made writable because later fades and effects change it in place.
  if (result) result = c.context->pool->MakeWritable(result, c.output.pixelType, c.output.gamma, c.quality, 1);
  if (!result) c.error = E_OUTOFMEMORY;
  return result;
}

HRESULT CompositeLayer(CImageBuffer* dst, CImageBuffer* src, int32_t mode, float level) {
  // Written as a negated comparison so that a NaN level is skipped along with zero and negative
  // ones.
  if (!(level > 0.0f)) return S_OK;
  BYTE* d = dst->GetData(0);
  const BYTE* s = src->GetData(0);
  if (!d || !s) return E_OUTOFMEMORY;
  // Adding keeps the target at weight 1.0 and weights only the layer: at level 0.5 a layer value
  // of 80 adds 40. Every other mode value takes the ordinary composite below.
  if (mode == kModeAdd)
    return QzDibWeightedCrossFade_OMP(d, dst->GetHeader(), dst->GetStride(0), 0, 1.0, s, src->GetHeader(),
                                      src->GetStride(0), 0, level, dst->GetBytesPerPixel());
  QZCOMPOSITEPARAMS params{sizeof(QZCOMPOSITEPARAMS), 4, level, 0};
  return QzDibComposite(dst->GetHeader(), d, nullptr, dst->GetStride(0), src->GetHeader(), s, nullptr,
                        src->GetStride(0), &params, 0);
}

// The node's layer at full level: its own picture over the composite of its children; null for nothing.
CImageBuffer* RenderNode(Composition& c, CompositingNode* node);

// A child's picture for a 3-D scene: its layer faded by its level.
CImageBuffer* ScenePicture(void* state, CompositingNode* child) {
  Composition& c = *static_cast<Composition*>(state);
  CImageBuffer* layer = RenderNode(c, child);
  // The error may stem from an earlier child. The layer then goes back unfaded, which does no harm
  // because RenderNode drops the whole group once the error is set.
  if (!layer || FAILED(c.error)) return layer;
  const float level = child->record->own.level;
  if (level < 1.0f) {
    // The fade runs towards transparent, so level 0.25 fades by 0.75. A level of zero or less is
    // held at a full fade, as -0.5 would otherwise give 1.5.
    const float amount = level > 0.0f ? 1.0f - level : 1.0f;
    QzDibFadeToColor_OMP(layer->GetHeader(), layer->GetData(0), nullptr, layer->GetStride(0), kTransparent, amount,
                         0, 0);
  }
  return layer;
}

HRESULT CompositeChildren(Composition& c, CompositingNode* node, CImageBuffer* target) {
  const int count = node->children ? node->children->count : 0;
  // Runs from the last child to the first, so child 0 is blended last and ends up in front.
  for (int i = count - 1; i >= 0; --i) {
    CompositingNode* child = CompositingNode_Child(node, i);
    // Tested before rendering, so a hidden child costs nothing and its own children are left out
    // with it.
    if (!child->record || (child->record->flags & kTrackRecordHidden)) continue;
    CImageBuffer* layer = RenderNode(c, child);
    // The error is checked before the null test below, which would otherwise pass over a failed
    // child as an empty one.
    if (FAILED(c.error)) {
      if (layer) c.context->pool->Release(layer);
      return c.error;
    }
    if (!layer) continue;
    // Level and mode are applied here, not in RenderNode, so a parent and its children fade as one
    // picture: at level 0.5 an opaque front child still hides its siblings behind it.
    const HRESULT hr = CompositeLayer(target, layer, child->record->own.mode, child->record->own.level);
    c.context->pool->Release(layer);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Works in a fixed order: sources, track effects, fade, post-motion effects, then the children
// underneath. The node must have a record. The caller owns the returned layer and must release it;
// on failure, the buffers still held here are released first.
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
    // Any null from the event renderer is reported as out of memory, whatever the cause.
    if (!layer) {
      c.error = E_OUTOFMEMORY;
      return nullptr;
    }
    layer = c.context->pool->MakeWritable(layer, c.output.pixelType, c.output.gamma, c.quality, 1);
    if (!layer) {
      c.error = E_OUTOFMEMORY;
      return nullptr;
    }
    layer = ApplyEffects(c, layer, record->trackEffects, record->trackEffectCount);
    if (!layer) return nullptr;
  }
  if (record->fadeAmount > 0.0f) {
    // A fade shows even where the track has no source: an amount of 0.4 over a blank layer leaves
    // a partial tint of the fade colour.
    if (!layer) layer = Blank(c);
    if (!layer) {
      c.error = E_OUTOFMEMORY;
      return nullptr;
    }
    QzDibFadeToColor_OMP(layer->GetHeader(), layer->GetData(0), nullptr, layer->GetStride(0), record->fadeColour,
                         record->fadeAmount, 0, 0);
  }
  if (layer) {
    layer = ApplyEffects(c, layer, record->postMotionEffects, record->postMotionEffectCount);
    if (!layer) return nullptr;
  }
  if (node->children && node->children->count > 0) {
    // The children get a buffer of their own, because the node's own picture has to go over them
    // and so must be blended last.
    CImageBuffer* group = Blank(c);
    if (!group) {
      if (layer) c.context->pool->Release(layer);
      c.error = E_OUTOFMEMORY;
      return nullptr;
    }
    HRESULT hr = (node->flags & kNodeParent3D)
                     ? SubFrame3D_CompositeChildren(node, c.record, c.context->pool, group, ScenePicture, &c,
                                                    c.pass.viewIndex, c.pass.viewCount,
                                                    c.output.extension.pixelAspect > 0 ? c.output.extension.pixelAspect
                                                                                       : 1.0)
                     : CompositeChildren(c, node, group);
    // The scene can succeed although one of its picture callbacks failed; that failure is recorded
    // only in the shared error.
    if (SUCCEEDED(hr) && FAILED(c.error)) hr = c.error;
    // Mode 0 at full level, since the node's own mode and level are applied later by whoever
    // composites this group.
    if (SUCCEEDED(hr) && layer) hr = CompositeLayer(group, layer, 0, 1.0f);
    if (layer) c.context->pool->Release(layer);
    if (FAILED(hr)) {
      c.context->pool->Release(group);
      c.error = hr;
      return nullptr;
    }
    layer = group;
  }
  return layer;
}

}  // namespace

HRESULT SubFrame_Composite2D(SubFrameRecord* record, FrameRenderContext* context, IQzSurfaceFactory* surfaces,
                             const EffectPassValues& pass, CImageBuffer** out) {
  *out = nullptr;
  // A prerendered file's frame is the whole picture.
  if ((record->flags & kSubFrameDirect) && !(record->flags & kSubFrameClipboard) && record->direct.stream)
    return MediaStream_ReadFrame(record->direct.stream, context->pool, record->pixelType, context->gamma, 0, nullptr,
                                 record->quality, out, nullptr, record->direct.frameIndex, 0, nullptr);
  // Only the composited path is bound to this pixel type; a direct frame has already returned
  // above.
  if (!QzPixelType_IsBgra32(record->pixelType)) return E_NOTIMPL;
  Composition c{record, context, surfaces, pass, record->quality, FrameOutputFormat{}, S_OK};
  c.output.width = record->width;
  c.output.height = record->height;
  c.output.pixelType = record->pixelType;
  c.output.gamma = context->gamma;
  c.output.extension.size = sizeof(c.output.extension);
  c.output.extension.fieldWord = record->fieldOrder;
  CImageBuffer* frame = Blank(c);
  if (!frame) return E_OUTOFMEMORY;
  // The root serves only as a holder of children: its own record is not rendered. Without a root
  // the frame stays transparent.
  HRESULT hr = record->root ? CompositeChildren(c, record->root, frame) : S_OK;
  if (SUCCEEDED(hr) && record->outputEffectCount > 0) {
    frame = ApplyEffects(c, frame, record->outputEffects, record->outputEffectCount);
    // The frame is no longer held here once the effects fail, so there is nothing to release.
    if (!frame) return c.error;
  }
  // Comes after the output effects, so the fade covers their result as well.
  if (SUCCEEDED(hr) && record->fadeAmount > 0.0f)
    hr = QzDibFadeToColor_OMP(frame->GetHeader(), frame->GetData(0), nullptr, frame->GetStride(0), record->fadeColour,
                              record->fadeAmount, 0, 0);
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
  // Zeroed memory gives the accumulators and the pending error their starting state, as no
  // constructor runs.
  auto* context = static_cast<FrameRenderContext*>(std::calloc(1, sizeof(FrameRenderContext)));
  if (!context) return E_OUTOFMEMORY;
  context->pool = renderer->GetImagePool();
  context->pixelType = record->pixelType;
  context->gamma = RendererSettings_Gamma(renderer->GetSettings());
  context->fieldMode = extension ? extension->fieldWord : 0;
  const EffectPassValues pass{passKind, viewIndex, viewCount, 0};
  HRESULT hr = SubFrame_Composite2D(record, context, nullptr, pass, out);
  // A pending error can be set although the composite succeeded. The renderer is told either way,
  // while the result and picture are still passed on.
  if (hr == E_OUTOFMEMORY || context->pendingError == E_OUTOFMEMORY) {
    renderer->SetPendingError(E_OUTOFMEMORY);
    if (hr == E_OUTOFMEMORY && *out == nullptr) hr = E_OUTOFMEMORY;
  }
  // Must come before the context is freed, because free runs no destructors and the accumulators'
  // memory would leak.
  for (FrameAccumulator& acc : context->accumulators) FrameAccumulator_Free(&acc);
  std::free(context);
  return hr;
}
