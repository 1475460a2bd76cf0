/*
 * Renders one event of a track into a picture for the output: each source is read, adapted, given
 * its effects and fitted, then its late effects and opacity are applied, and two sources are
 * joined by a transition or a crossfade. Buffers come from the context's pool; one handed to a
 * conversion or to MakeWritable is given up, and the code goes on with the pointer returned. A
 * null picture travels down the steps to the next check, and the context's pendingError keeps the
 * first error set. The uncovered flag, set while the source is rendered, later confines the late
 * effects to their rectangle.
 */
#include "video/layers/eventframe.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstdlib>

#include "kernel/dib/qzdibfields.h"
#include "kernel/dib/qzdibfill.h"
#include "kernel/dib/qzpixeltype.h"
#include "video/buffers/framefill.h"
#include "video/buffers/redeye.h"
#include "video/layers/eventframeserv.h"
#include "video/sources/framefields.h"
#include "video/frameformats.h"
#include "video/buffers/frameset.h"
#include "video/buffers/imagebufferpool.h"
#include "video/kernels/kernels.h"
#include "video/layers/sourceadjust.h"
#include "video/layers/sourceframe.h"
#include "video/layers/sourcelevel.h"
#include "video/layers/takelabel.h"

namespace {

constexpr DWORD kEventFramePlainCopy = 3;
constexpr float kEventFrameTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr double kHalfFrameScale = 0.5;
constexpr int32_t kEventFrameStereoViews = 2;

int BytesPerPixel(int32_t type) { return type == QZPIXEL_RGBAFLOAT ? 16 : type == QZPIXEL_BGR24 ? 3 : 4; }
bool IsInterlaced(int32_t order) { return order == kFieldOrderUpperFirst || order == kFieldOrderLowerFirst; }
// The height can carry a sign for the row order, so the row count is its absolute value.
int32_t Rows(CImageBuffer* b) { return std::abs(b->GetHeight()); }

CImageBuffer* Transparent(FrameRenderContext* ctx, const FrameOutputFormat& output) {
  CImageBuffer* b = ctx->pool->AcquireFilled(output.width, output.height, output.pixelType, output.gamma,
                                             kEventFrameTransparent, 1);
  // Marked as having alpha, so that later steps do not take the empty picture for an opaque one.
  if (b) b->SetAlpha(1);
  return b;
}

bool IsQuarterTurn(int32_t rotation) { return rotation == 1 || rotation == 3; }

// The media's size as the stream lies, before its turn.
SIZE UnturnedMediaSize(const EventLayerRecord* layer) {
  // mediaSize is held as turned: 1080 x 1920 with rotation 1 or 3 means a stream of 1920 x 1080.
  return IsQuarterTurn(layer->rotation) ? SIZE{layer->mediaSize.cy, layer->mediaSize.cx} : layer->mediaSize;
}

bool AlreadyFitted(const EventLayerRecord* layer, CImageBuffer* frame, const FrameOutputFormat& output) {
  // The pixel aspects are compared exactly, so a frame of the right size but another pixel shape
  // still goes through the fit, as does any layer flagged kLayerForceFit.
  return !(layer->flags & kLayerForceFit) && frame->GetWidth() == output.width && Rows(frame) == output.height &&
         layer->mediaPixelAspect == output.extension.pixelAspect;
}

CImageBuffer* ApplyList(CImageBuffer* frame, FrameRenderContext* ctx, IQzSurfaceFactory* surfaces,
                        EventLayerRecord* layer, const CookedEffectEntry* entries, int32_t count, int32_t quality,
                        const EffectPassValues& pass, const FrameOutputFormat& output) {
  // The count is tested before entries[0] is read for the server's time; an empty list hands the
  // frame back untouched, and a null frame stays null.
  if (!frame || count <= 0) return frame;
  CEventFrameServ server(layer, ctx, surfaces, entries[0].effectTime);
  // An effect that fails leaves the frame without it: the frame's pending
  // error says so, and the renderer keeps no such frame.
  return EffectChain_ApplyCooked(surfaces, frame, ctx->pool, &server, ctx->pixelType, ctx->gamma, &output.extension,
                                 pass, entries, count, quality, &ctx->pendingError);
}

// The source with its opacity and late effects, ready to be joined.
CImageBuffer* LateSource(FrameRenderContext* ctx, IQzSurfaceFactory* surfaces, EventLayerRecord* layer,
                         const EffectPassValues& pass, int32_t quality, const FrameOutputFormat& output, bool fade,
                         float opacity) {
  // Starts at 0 (covered); the source render sets it when the picture leaves parts of the output
  // transparent, and the late effects then read it.
  int32_t uncovered = 0;
  CImageBuffer* frame = EventFrame_RenderSource(ctx, surfaces, layer, pass, quality, output, &uncovered);
  return EventFrame_ApplyLateEffects(frame, ctx, layer, surfaces, output, quality, pass, fade ? 1 : 0, opacity,
                                     uncovered);
}

}  // namespace

// The steps depend on their order: view, crop and borders, fields, alpha, red eye, turn, label,
// media effects, early effects, mask, fit. Everything before the fit works at the source's own
// size. A layer with deferredPlacement comes back without mask and fit, so its size may differ
// from the output's.
CImageBuffer* EventFrame_RenderSource(FrameRenderContext* ctx, IQzSurfaceFactory* surfaces, EventLayerRecord* layer,
                                      const EffectPassValues& pass, int32_t quality, const FrameOutputFormat& output,
                                      int32_t* uncovered) {
  if (uncovered) *uncovered = 0;
  CImageBufferPool* pool = ctx->pool;
  // The second reader serves only the second view, and only when it has a stream; otherwise both
  // views come from reader 0.
  const int viewReader = pass.viewIndex == 1 && layer->readers[1].stream ? 1 : 0;
  // A layer without a stream yields a transparent output picture at once; its media effects, early
  // effects and label are not applied.
  if (!layer->readers[0].stream) {
    if (uncovered) *uncovered = 1;
    return Transparent(ctx, output);
  }
  int32_t order = layer->mediaFieldOrder;
  // The field passes ask for the source at half scale, the whole-frame pass at full.
  const double scale = pass.passKind == kPassWholeFrame ? 1.0 : kHalfFrameScale;
  // The order goes in as the media's and may come back changed, so the steps below test this local
  // value and not the layer's field.
  CImageBuffer* frame = Layer_GetSourceFrame(ctx, layer, viewReader, scale, &order);
  if (!frame) {
    if (uncovered) *uncovered = 1;
    return Transparent(ctx, output);
  }
  // A picture read reduced: the geometry onto it, its fields averaged.
  if (EventLayer_TakeSourceFrame(layer, frame->GetWidth(), Rows(frame)) > 0) order = kFieldOrderProgressive;
  // The working type is the media's own, or the context's when the layer names none; the integer
  // types carry gamma 0.0, and only float takes the context's gamma.
  int32_t type = layer->mediaPixelType ? layer->mediaPixelType : ctx->pixelType;
  if (type == QZPIXEL_BGRA32_MASKS) type = QZPIXEL_BGRA32;
  const double gamma = type == QZPIXEL_RGBAFLOAT ? ctx->gamma : 0.0;
  // A render of one view shows a stereoscopic clip's first view (its left,
  // or its right when its views are swapped), not the two views side by side.
  const bool oneView = pass.viewCount < kEventFrameStereoViews;
  frame = Source_ExtractEye(frame, pool, static_cast<DWORD>(quality), layer->stereoLayout, layer->stereoSwap,
                            oneView ? 0 : pass.viewIndex, oneView ? kEventFrameStereoViews : pass.viewCount);
  frame = Source_CropShiftBorders(frame, pool, layer);
  // A crop from an odd row or a shift by a line gives the picture read in
  // the media's own field order the layer's (the output's) order.
  if (IsInterlaced(order)) order = layer->mediaFieldOrder;
  // Judged after the crop and added rows, since these can bring the frame to the output's exact
  // size and spare it a resampling.
  bool fitted = AlreadyFitted(layer, frame, output);
  const bool alphaType = type == 28 || type == 29 || type == 31 || type == 32;
  const bool prepAlpha = alphaType && QzDibPrepAlpha_IsNeeded(type, &layer->alpha);
  bool filter = false;
  // Fields are handled only when the picture is interlaced, the pass kind is not 0, and either the
  // context has a field mode or the layer forces it.
  const bool fields = IsInterlaced(order) && pass.passKind != 0 &&
                      (ctx->fieldMode != 0 || (layer->flags & kLayerForceFields));
  if (fields) {
    // The interlace filter counts only in the two field passes; there the fields are blended
    // instead of going through Frame_ConvertFields.
    filter = (layer->flags & kLayerInterlaceFilter) &&
             (pass.passKind == kPassFirstField || pass.passKind == kPassSecondField);
    if (!filter || pass.passKind == kPassWholeFrame) {
      frame = Frame_ConvertFields(frame, pool, ctx->fieldMode, pass.passKind, (layer->flags & kLayerForceFields) != 0,
                                  type, gamma, order, output.extension.fieldWord);
    } else {
      // The blend reads and writes the same pixels, so the buffer has to be writable first.
      frame = pool->MakeWritable(frame, type, gamma, kEventFramePlainCopy, 1);
      if (frame)
        QzDibFieldBlend(frame->GetHeader(), frame->GetData(0), frame->GetStride(0), frame->GetHeader(),
                        frame->GetData(0), frame->GetStride(0), 0);
      filter = false;
    }
    order = kFieldOrderProgressive;
  }
  if (frame && filter) frame = Frame_InterlaceFilter(frame, pool, type, gamma, pass.passKind);
  if (frame && prepAlpha) frame = Source_PrepareAlpha(frame, pool, type, gamma, &layer->alpha);
  if (frame && layer->redEyeRects && layer->redEyeRects->count > 0) {
    // The regions are marked on the stream's picture as it lies, before its
    // turn and before the crop or the rows added that adapt it to the output.
    const SIZE frameSize{frame->GetWidth(), Rows(frame)};
    const SIZE streamSize = UnturnedMediaSize(layer);
    // Maps frame pixels back to the stream. A crop from row 10 gives y = 10, as frame row 0 is
    // stream row 10; 4 rows added above without a crop give y = -4, as stream row 0 now lies on
    // frame row 4.
    const POINT offset{layer->cropOn ? layer->crop.left : 0, (layer->cropOn ? layer->crop.top : 0) - layer->rowsAbove};
    frame = RedEye_ApplyToFrame(frame, pool, type, gamma, &streamSize, &frameSize, &offset, layer->redEyeRects,
                                quality);
  }
  if (frame && IsQuarterTurn(layer->rotation)) {
    frame = Source_Rotate90(frame, pool, layer->rotation);
    // A quarter turn swaps the sides, so the earlier answer no longer holds: a 1080 x 1920 frame
    // now matches a 1920 x 1080 output. A half turn keeps the size and needs no new test.
    fitted = AlreadyFitted(layer, frame, output);
  } else if (frame && layer->rotation == 2) {
    frame = Source_Rotate180(frame, pool);
  }
  // The label is drawn in the media's pixels: a frame that is not the
  // output's is fitted with it (a take grid's cell shows its label).
  if (frame && layer->labelEnabled) frame = Source_DrawTakeLabel(frame, pool, type, gamma, layer);
  frame = ApplyList(frame, ctx, surfaces, layer, layer->mediaEffects, layer->mediaEffectCount, quality, pass, output);
  frame = ApplyList(frame, ctx, surfaces, layer, layer->earlyEffects, layer->earlyEffectCount, quality, pass, output);
  // Catches a null from any step above, since those steps pass it along; an error already recorded
  // is kept in favour of out of memory.
  if (!frame) {
    if (SUCCEEDED(ctx->pendingError)) ctx->pendingError = E_OUTOFMEMORY;
    return nullptr;
  }
  // The mask is applied before the fit, so it is scaled and placed together with the picture.
  if (!layer->deferredPlacement && layer->mask)
    frame = Source_ApplyMask(frame, pool, type, gamma, layer->maskTime, layer->mask);
  // A frame that already fits skips this step and leaves uncovered at 0.
  if (frame && !fitted && !layer->deferredPlacement)
    frame = Source_FitToFrame(ctx, layer, frame, output, Quality_FitCopyFlags(quality), uncovered);
  return frame;
}

// Works with two buffers: an effect reads current and writes other, and the two are swapped after
// it succeeds. An effect without input draws straight into current, with no swap. The opacity fade
// comes last, over the result of all the effects.
CImageBuffer* EventFrame_ApplyLateEffects(CImageBuffer* buffer, FrameRenderContext* ctx, EventLayerRecord* layer,
                                          IQzSurfaceFactory* surfaces, const FrameOutputFormat& output,
                                          int32_t quality, const EffectPassValues& pass, int fade, float opacity,
                                          int32_t uncovered) {
  const bool fading = fade && opacity != 1.0f;
  // With nothing to do the buffer goes back in its present pixel type; the conversion to the
  // output's type happens only below.
  if (!buffer || (layer->lateEffectCount <= 0 && !fading)) return buffer;
  CImageBufferPool* pool = ctx->pool;
  CImageBuffer* current = pool->ConvertFormat(buffer, output.pixelType, output.gamma, kEventFramePlainCopy, 1);
  if (!current) return nullptr;
  if (layer->lateEffectCount > 0) {
    CImageBuffer* other = pool->Acquire(current->GetWidth(), Rows(current), output.pixelType, output.gamma, 1);
    if (other) {
      // An effect confined to the rectangle writes nothing outside it, and the swap turns this
      // buffer into the picture, so the outside is made transparent beforehand.
      Frame_FillOutsideRect(other->GetHeader(), other->GetData(0), other->GetStride(0), &layer->lateEffectRect,
                            nullptr, kEventFrameTransparent, 0);
      int32_t type = output.pixelType;
      double gamma = output.gamma;
      // Effects that read other times get the event's source at those times
      // as they get it now.
      CEventFrameServ server(layer, ctx, surfaces, layer->lateEffects[0].effectTime);
      server.ServeFitted(&pass, quality, &output);
      for (int32_t i = 0; i < layer->lateEffectCount; ++i) {
        const CookedEffectEntry& entry = layer->lateEffects[i];
        // In a float output the working type follows the effects. For entries taking float, bytes,
        // bytes, float, the picture turns to BGRA32 before the second, stays so for the third and
        // returns to float before the fourth. In an 8-bit output neither branch applies.
        if (type == QZPIXEL_RGBAFLOAT && !(entry.flags & kCookedEffectFloat)) {
          type = QZPIXEL_BGRA32;
          gamma = 0.0;
        } else if (output.pixelType == QZPIXEL_RGBAFLOAT && type != QZPIXEL_RGBAFLOAT &&
                   (entry.flags & kCookedEffectFloat)) {
          type = QZPIXEL_RGBAFLOAT;
          gamma = output.gamma;
        }
        const bool noInput = entry.inPlace != 0;  // makes its image without a source
        CImageBuffer* source = noInput ? nullptr : pool->ConvertFormat(current, type, gamma, kEventFramePlainCopy, 1);
        if (!noInput) current = source;
        // current went into the failed conversion, which leaves only the scratch buffer to
        // release.
        if (!noInput && !source) {
          pool->Release(other);
          return nullptr;
        }
        CImageBuffer* target = noInput ? current : other;
        // Also brings the target to this entry's pixel type, since other may still have the type
        // of an earlier effect.
        target = pool->MakeWritable(target, type, gamma, kEventFramePlainCopy, 1);
        if (!target) break;
        if (noInput) current = target;
        else other = target;
        // Over a frame with transparent areas the effect works on the late-effect rectangle only.
        RECT area{0, 0, target->GetWidth(), Rows(target)};
        // The rectangle has 14 fraction bits and is rounded outwards: a left edge of 24576 (1.5
        // pixels) becomes 1, a right edge of 40960 (2.5) becomes 3. The intersection then keeps it
        // inside the frame. With uncovered at 0 the whole frame is the area.
        if (uncovered) {
          const RECT& r = layer->lateEffectRect;
          RECT rounded{r.left >> 14, r.top >> 14, (r.right + kFixedOnePixel - 1) >> 14,
                       (r.bottom + kFixedOnePixel - 1) >> 14};
          IntersectRect(&area, &area, &rounded);
        }
        const VideoEffectImage out{target->GetHeader(), target->GetData(0), &area, target->GetStride(0),
                                   &output.extension, layer->mediaTimeOffset};
        const VideoEffectImage in = noInput ? VideoEffectImage{}
                                            : VideoEffectImage{source->GetHeader(), source->GetData(0), &area,
                                                               source->GetStride(0), &output.extension,
                                                               layer->mediaTimeOffset};
        const HRESULT hr = entry.cooked->ApplyFilter(out, in, noInput ? 0 : source->GetAlpha(), &server,
                                                     pass.viewIndex, pass.viewCount, pass.passKind, entry.gamma, 0,
                                                     quality);
        // Without the swap, what a failed effect wrote into other never becomes the picture; its
        // alpha flag is skipped as well.
        if (FAILED(hr)) continue;  // the current buffer stays
        if (!noInput) {
          // The target takes over the source's alpha mark before the swap, as the mark belongs to
          // the buffer and not to the pixels.
          target->SetAlpha(source->GetAlpha());
          std::swap(current, other);
        }
        // After the swap, so the mark lands on the effect's result.
        if (entry.flags & kCookedEffectAlpha) current->SetAlpha(1);
      }
      if (other) pool->Release(other);
    }
    // The last effect may have left an 8-bit picture in a float output.
    if (output.pixelType == QZPIXEL_RGBAFLOAT && current->GetPixelType() != QZPIXEL_RGBAFLOAT)
      current = pool->ConvertFormat(current, QZPIXEL_RGBAFLOAT, output.gamma, kEventFramePlainCopy, 1);
  }
  if (current && fading) {
    current = pool->MakeWritable(current, current->GetPixelType(), current->GetGamma(), kEventFramePlainCopy, 1);
    if (current) {
      // The fade amount is the complement of the opacity: 0.25 moves the picture 0.75 of the way
      // to transparent black. The result has transparency even if the source was opaque, hence the
      // alpha mark.
      QzDibFadeToColor_OMP(current->GetHeader(), current->GetData(0), nullptr, current->GetStride(0), kEventFrameTransparent,
                           1.0f - opacity, 0, 0);
      current->SetAlpha(1);
    }
  }
  return current;
}

// Uses at most the first two sources. Without sources it returns null and records no error, unlike
// the failures of a source, which set pendingError.
CImageBuffer* EventFrame_Render(EventFrameRecord* event, FrameRenderContext* ctx, IQzSurfaceFactory* surfaces,
                                const EffectPassValues& pass, int32_t quality, const FrameOutputFormat& output) {
  const int32_t n = std::min(event->sourceCount, 2);
  if (n <= 0) return nullptr;
  CImageBufferPool* pool = ctx->pool;
  EventTransitionRecord* transition = event->transition;
  CImageBuffer* frames[2] = {};
  for (int32_t i = 0; i < n; ++i) {
    EventLayerRecord* layer = event->sources[i];
    const float opacity = transition ? layer->transitionOpacity : layer->opacity;
    // The opacity is worked into the picture here unless two sources are crossfaded without a
    // transition: there the opacities serve as the blend weights at the end and would otherwise
    // count twice.
    frames[i] = LateSource(ctx, surfaces, layer, pass, quality, output, transition || n == 1, opacity);
  }
  if (n == 1 && !transition) return frames[0];
  if (n == 1) {
    // Nothing on the transition's other side: transparent black stands for it.
    CImageBuffer* black = Transparent(ctx, output);
    // frames[0] is the side the transition leaves and frames[1] the side it goes to, so an
    // entering event moves to the second place and black takes the first.
    if (event->sources[0]->flags & kLayerEntering) {
      frames[1] = frames[0];
      frames[0] = black;
    } else {
      frames[1] = black;
    }
  }
  // Either side may be missing, so whichever one exists is released.
  if (!frames[0] || !frames[1]) {
    for (CImageBuffer* f : frames)
      if (f) pool->Release(f);
    if (SUCCEEDED(ctx->pendingError)) ctx->pendingError = E_OUTOFMEMORY;
    return nullptr;
  }
  if (transition) {
    // A transition that renders 8-bit pixels only is handed the engine's
    // 8-bit pictures in a floating-point project, and its result made float.
    const bool bytesOnly = output.pixelType == QZPIXEL_RGBAFLOAT && !(transition->flags & kTransitionTakesFloat);
    const int32_t type = bytesOnly ? QZPIXEL_BGRA32 : output.pixelType;
    const double gamma = bytesOnly ? 0.0 : output.gamma;
    for (CImageBuffer*& f : frames) f = f ? pool->ConvertFormat(f, type, gamma, kEventFramePlainCopy, 1) : nullptr;
    CImageBuffer* out =
        frames[0] && frames[1] ? pool->Acquire(output.width, output.height, type, gamma, 1) : nullptr;
    if (out) {
      const VideoEffectImage target{out->GetHeader(), out->GetData(0), nullptr, out->GetStride(0), &output.extension,
                                    event->time};
      const VideoEffectImage from{frames[0]->GetHeader(), frames[0]->GetData(0), nullptr, frames[0]->GetStride(0),
                                  &output.extension, event->time};
      const VideoEffectImage to{frames[1]->GetHeader(), frames[1]->GetData(0), nullptr, frames[1]->GetStride(0),
                                &output.extension, event->time};
      // Each side's layer serves its source at other times (none for a fade's black).
      EventLayerRecord* sides[2] = {event->sources[0], n == 2 ? event->sources[1] : nullptr};
      // Repeats the exchange made for the frames, so that the server for each side belongs to the
      // picture on that side.
      if (n == 1 && (event->sources[0]->flags & kLayerEntering)) std::swap(sides[0], sides[1]);
      CEventFrameServ fromServer(sides[0], ctx, surfaces, transition->effectTime);
      CEventFrameServ toServer(sides[1], ctx, surfaces, transition->effectTime);
      fromServer.ServeFitted(&pass, quality, &output);
      toServer.ServeFitted(&pass, quality, &output);
      // The side filled with black passes null in place of a server.
      CEventFrameServPair served(sides[0] ? &fromServer : nullptr, sides[1] ? &toServer : nullptr);
      const HRESULT hr = transition->cooked->ApplyTransition(target, from, frames[0]->GetAlpha(), to,
                                                             frames[1]->GetAlpha(), &served, pass.viewIndex,
                                                             pass.viewCount, pass.passKind, transition->progress,
                                                             quality);
      // A failed transition still returns its output buffer; the recorded error is what tells the
      // caller.
      if (FAILED(hr) && SUCCEEDED(ctx->pendingError)) ctx->pendingError = hr;
      // A single source always gives alpha, because its other side is transparent black.
      out->SetAlpha(frames[0]->GetAlpha() || frames[1]->GetAlpha() || (transition->flags & kTransitionMakesAlpha) ||
                            n == 1
                        ? 1
                        : 0);
    }
    // The transition drew into a buffer of its own, so both inputs are released whether or not it
    // ran.
    for (CImageBuffer* f : frames)
      if (f) pool->Release(f);
    if (out && bytesOnly) out = pool->ConvertFormat(out, output.pixelType, output.gamma, kEventFramePlainCopy, 1);
    return out;
  }
  // Two sources crossfaded by their opacities.
  CImageBuffer* second = pool->MakeWritable(frames[1], output.pixelType, output.gamma, kEventFramePlainCopy, 1);
  CImageBuffer* first = pool->ConvertFormat(frames[0], output.pixelType, output.gamma, kEventFramePlainCopy, 1);
  if (!second || !first) {
    if (second) pool->Release(second);
    if (first) pool->Release(first);
    return nullptr;
  }
  // The blend lands in second, weighted by the opacity of source 1, with first weighted by that of
  // source 0; that is why first is released and second returned.
  QzDibWeightedCrossFade_OMP(second->GetData(0), second->GetHeader(), second->GetStride(0), 0,
                             event->sources[1]->opacity, first->GetData(0), first->GetHeader(), first->GetStride(0), 0,
                             event->sources[0]->opacity, BytesPerPixel(output.pixelType));
  // Transparency in either picture carries into the blend, and second already has its own mark.
  if (first->GetAlpha()) second->SetAlpha(1);
  pool->Release(first);
  return second;
}
