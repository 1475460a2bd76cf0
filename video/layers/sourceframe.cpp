/*
 * Decides which media frames a layer needs for one output frame and later makes its picture from
 * them. Layer_RequestSourceFrame queues the frame itself, Layer_PlanSourceFrames then sets the
 * resample mode and queues what else that mode needs, and Layer_GetSourceFrame reads the requests
 * by position and blends them as the mode says. That order matters: the two-frame blend expects
 * the frame itself at position 0, and the window plan throws earlier requests away. The two
 * readers get the same requests, so either can serve the picture. Failures go to the context's
 * pendingError together with a null frame.
 */
#include "video/layers/sourceframe.h"

#include <cmath>
#include <cstdlib>

#include "kernel/dib/qzdibfields.h"
#include "kernel/vocabulary/results.h"
#include "video/sources/frameaccumulator.h"
#include "video/sources/framefields.h"
#include "video/buffers/imagebufferpool.h"
#include "video/kernels/kernels.h"

namespace {

constexpr double kSourceFrameUnitsPerSecond = 10000000.0;
constexpr double kWidenedFilter = 1.5;
constexpr DWORD kSourceFramePlainCopy = 3;

bool IsInterlaced(int32_t order) { return order == kFieldOrderUpperFirst || order == kFieldOrderLowerFirst; }
int32_t Swapped(int32_t order) {
  return order == kFieldOrderUpperFirst ? kFieldOrderLowerFirst
         : order == kFieldOrderLowerFirst ? kFieldOrderUpperFirst
                                          : order;
}

// Frame 30 with fraction 0.5 at 25 frames a second is 1.22 seconds, or 12200000 units.
int64_t SourceTime(const EventLayerRecord* layer) {
  const double seconds = (static_cast<double>(layer->sourceFrame) + layer->sourceFraction) / layer->mediaFrameRate;
  return std::llround(seconds * kSourceFrameUnitsPerSecond);
}

void AddToBoth(EventLayerRecord* layer, int64_t frame) {
  for (MediaReadState& state : layer->readers)
    MediaReadState_AddRequest(&state, layer->readParams.readFlags, frame, layer->readParams, 0);
}

int BytesPerPixel(int32_t type) { return type == 32 ? 16 : type == 27 ? 3 : 4; }

// Frame `index` of the reader in the pass's pixel type, or null (with the
// failure, if any, in *hr).
CImageBuffer* FrameInPassType(FrameRenderContext* ctx, MediaReadState* reader, int32_t index, HRESULT* hr) {
  CImageBuffer* frame = nullptr;
  *hr = MediaReadState_GetFrame(reader, &frame, index);
  // Null with a success code means there is no such frame; callers test *hr to tell that from a
  // failure.
  if (FAILED(*hr) || !frame) return nullptr;
  CImageBuffer* converted = ctx->pool->ConvertFormat(frame, ctx->pixelType, ctx->gamma, kSourceFramePlainCopy, 1);
  if (!converted) *hr = E_OUTOFMEMORY;
  return converted;
}

CImageBuffer* OneField(FrameRenderContext* ctx, CImageBuffer* frame, int flag) {
  CImageBuffer* out = ctx->pool->Acquire(frame->GetWidth(), std::abs(frame->GetHeight()), ctx->pixelType, ctx->gamma, 1);
  if (out) {
    QzDibCopyInterlace(out->GetHeader(), out->GetData(0), out->GetStride(0), frame->GetHeader(), frame->GetData(0),
                       frame->GetStride(0), flag ? QZFIELD_UPPER : QZFIELD_LOWER, 0);
    out->SetAlpha(frame->GetAlpha());
  }
  // The input is released whether or not the new buffer could be had, so the caller must not use
  // it again.
  ctx->pool->Release(frame);
  return out;
}

CImageBuffer* TwoFrameBlend(FrameRenderContext* ctx, EventLayerRecord* layer, MediaReadState* reader, int32_t order,
                            HRESULT* hr) {
  CImageBuffer* a = FrameInPassType(ctx, reader, 0, hr);
  if (!a) return nullptr;
  CImageBuffer* b = FrameInPassType(ctx, reader, 1, hr);
  if (!b) {
    // Past the end there is no second frame, and a second frame whose media
    // is gone (an image of a sequence deleted) takes nothing from the first,
    // which is there: the first stands alone. Any other failure (memory, a
    // damaged file, a decoder's error) is the frame's.
    if (SUCCEEDED(*hr) || *hr == QZ_E_MEDIANOTFOUND) {
      *hr = S_OK;
      return a;
    }
    ctx->pool->Release(a);
    return nullptr;
  }
  // `w` is the weight of the second frame: fraction 0.25 mixes 0.75 of the first with 0.25 of the
  // second.
  double w = layer->sourceFraction;
  if (IsInterlaced(order)) {
    // The later field of frame k and the earlier field of frame k + 1.
    a = OneField(ctx, a, order != kFieldOrderUpperFirst);
    b = OneField(ctx, b, order == kFieldOrderUpperFirst);
    // The later field stands at fraction 0.5 and the next frame's earlier one at 1, so 0.5 to 1 is
    // stretched to 0 to 1: 0.75 gives equal weights. Smaller fractions of interlaced media are
    // planned as field interpolation and don't come here.
    w = (layer->sourceFraction - 0.5) * 2.0;
    if (!a || !b) {
      if (a) ctx->pool->Release(a);
      if (b) ctx->pool->Release(b);
      *hr = E_OUTOFMEMORY;
      return nullptr;
    }
  }
  a = ctx->pool->MakeWritable(a, ctx->pixelType, ctx->gamma, kSourceFramePlainCopy, 1);
  if (!a) {
    ctx->pool->Release(b);
    *hr = E_OUTOFMEMORY;
    return nullptr;
  }
  *hr = QzDibWeightedCrossFade_OMP(a->GetData(0), a->GetHeader(), a->GetStride(0), 0, 1.0 - w, b->GetData(0),
                                   b->GetHeader(), b->GetStride(0), 0, w, BytesPerPixel(ctx->pixelType));
  if (b->GetAlpha()) a->SetAlpha(1);
  ctx->pool->Release(b);
  if (FAILED(*hr)) {
    ctx->pool->Release(a);
    return nullptr;
  }
  return a;
}

CImageBuffer* WindowBlend(FrameRenderContext* ctx, EventLayerRecord* layer, MediaReadState* reader, int32_t order,
                          double frameScale, HRESULT* hr) {
  FrameAccumulator* acc = &ctx->accumulators[2];
  const bool interlaced = IsInterlaced(order);
  // Fields count as separate pictures at twice the frame rate, matching the indices 2n and 2n + 1
  // given to them below.
  FrameAccumulator_SetFilter(acc, kFilterBox, layer->filterLength * frameScale,
                             interlaced ? 2.0 * layer->mediaFrameRate : layer->mediaFrameRate);
  CImageBuffer* out = nullptr;
  bool alpha = false;
  for (int32_t i = 0; i < reader->count; ++i) {
    CImageBuffer* frame = FrameInPassType(ctx, reader, i, hr);
    if (FAILED(*hr)) break;
    if (!frame) continue;
    // The output size is known once the first frame has arrived, so the accumulator is prepared
    // here and not before the loop.
    if (!out) {
      SIZE size{frame->GetWidth(), std::abs(frame->GetHeight())};
      *hr = FrameAccumulator_Prepare(acc, &size, SourceTime(layer));
      out = SUCCEEDED(*hr) ? ctx->pool->Acquire(size.cx, size.cy, ctx->pixelType, ctx->gamma, 1) : nullptr;
      if (!out) {
        if (SUCCEEDED(*hr)) *hr = E_OUTOFMEMORY;
        ctx->pool->Release(frame);
        break;
      }
    }
    alpha = alpha || frame->GetAlpha();
    // The index comes from the request, not from the loop, so a skipped frame leaves its place in
    // time empty.
    const int64_t n = reader->requests[i].params.frameIndex;
    if (interlaced) {
      CImageBuffer *first = nullptr, *second = nullptr;
      *hr = Frame_SplitFields(&first, &second, frame, order == kFieldOrderUpperFirst, ctx->pool, ctx->pixelType,
                              ctx->gamma);
      if (FAILED(*hr)) break;
      FrameAccumulator_Add(acc, first->GetHeader(), first->GetData(0), first->GetStride(0), ctx->pixelType, 2 * n);
      FrameAccumulator_Add(acc, second->GetHeader(), second->GetData(0), second->GetStride(0), ctx->pixelType,
                           2 * n + 1);
      ctx->pool->Release(first);
      ctx->pool->Release(second);
    } else {
      *hr = FrameAccumulator_Add(acc, frame->GetHeader(), frame->GetData(0), frame->GetStride(0), ctx->pixelType, n);
      ctx->pool->Release(frame);
      if (FAILED(*hr)) break;
    }
  }
  if (SUCCEEDED(*hr) && out) *hr = FrameAccumulator_Finish(acc, out->GetHeader(), out->GetData(0), out->GetStride(0),
                                                            ctx->pixelType);
  if (FAILED(*hr) && out) {
    ctx->pool->Release(out);
    out = nullptr;
  }
  if (out && alpha) out->SetAlpha(1);
  if (SUCCEEDED(*hr) && !out) *hr = S_OK;
  return out;
}

}  // namespace

void Layer_RequestSourceFrame(EventLayerRecord* layer) { AddToBoth(layer, layer->sourceFrame); }

void Layer_PlanSourceFrames(EventLayerRecord* layer, double outputFrameRate) {
  const double r = layer->mediaFrameRate, s = layer->rateFactor, f = layer->sourceFraction;
  const bool resample = (layer->flags & kLayerResample) != 0;
  // The window is used when the layer runs through media frames faster than they are output, as 60
  // a second at speed 1 into 25.
  if (resample && outputFrameRate < r * s) {
    layer->resampleMode = kResampleWindow;
    const int32_t kind = layer->filterKind;
    const bool widened = kind == kFilterGaussian || kind == kFilterPyramid || kind == kFilterTrailingGaussian ||
                         kind == kFilterTrailingPyramid;
    // At speed 2 and 25 output frames a second, one output frame spans 0.08 seconds of media; the
    // widened kinds take 0.12.
    layer->filterLength = s / outputFrameRate * (widened ? kWidenedFilter : 1.0);
    FrameAccumulator window{};
    FrameAccumulator_SetFilter(&window, kFilterBox, layer->filterLength, r);
    int64_t first = 0, end = 0;
    FrameAccumulator_GetFrameRange(&window, SourceTime(layer), &first, &end);
    if (end > layer->lastFrame + 1) end = layer->lastFrame + 1;
    // The frame requested earlier goes too, because WindowBlend adds up whatever is queued and
    // would count it twice.
    for (MediaReadState& state : layer->readers) MediaReadState_ClearRequests(&state);
    for (int64_t n = first; n < end; ++n) AddToBoth(layer, n);
    return;
  }
  if (resample && f != 0.0) {
    // Up to fraction 0.5 the moment lies between the two fields of the frame itself, so nothing
    // more is queued.
    if (f <= 0.5 && IsInterlaced(layer->mediaFieldOrder)) {
      layer->resampleMode = kResampleFieldInterpolate;
      return;
    }
    layer->resampleMode = kResampleTwoFrames;
    AddToBoth(layer, layer->sourceFrame + 1 > layer->lastFrame ? layer->lastFrame : layer->sourceFrame + 1);
    return;
  }
  layer->resampleMode = kResampleSingle;
}

int32_t Layer_WorkingFieldOrder(const EventLayerRecord* layer) {
  // An odd move by rows puts upper-field lines on lower-field rows. Two odd moves cancel: a crop
  // from row 3 with a shift of 1 keeps the media's order. Rows added below move nothing.
  const bool oddCrop = layer->cropOn && (layer->crop.top & 1);
  const bool oddShift = (layer->lineShift & 1) != 0;
  const bool oddRows = (layer->rowsAbove & 1) != 0;
  return (oddCrop != oddShift) != oddRows ? Swapped(layer->mediaFieldOrder) : layer->mediaFieldOrder;
}

CImageBuffer* Layer_GetSourceFrame(FrameRenderContext* ctx, EventLayerRecord* layer, int readerIndex,
                                   double frameScale, int32_t* fieldOrder) {
  MediaReadState* reader = &layer->readers[readerIndex == 1 ? 1 : 0];
  int32_t order = Layer_WorkingFieldOrder(layer);
  HRESULT hr = S_OK;
  CImageBuffer* frame = nullptr;
  switch (layer->resampleMode) {
    case kResampleFieldInterpolate: {
      frame = FrameInPassType(ctx, reader, 0, &hr);
      // Fraction 0 to 0.5 becomes 0 to 1 between the frame's two fields.
      if (frame)
        frame = Frame_InterpolateFields(frame, ctx->pool, ctx->pixelType, ctx->gamma, 2.0 * layer->sourceFraction,
                                        order == kFieldOrderUpperFirst);
      if (!frame && SUCCEEDED(hr) && reader->count > 0 && reader->stream) hr = S_OK;
      break;
    }
    case kResampleTwoFrames:
      frame = TwoFrameBlend(ctx, layer, reader, order, &hr);
      break;
    case kResampleWindow:
      frame = WindowBlend(ctx, layer, reader, order, frameScale, &hr);
      // The window has merged both fields, so the result no longer has a field order.
      if (frame) order = kFieldOrderProgressive;
      break;
    default:
      // The reader's frame is returned in its own pixel type; the other modes convert to the
      // pass's.
      hr = MediaReadState_GetFrame(reader, &frame, 0);
      break;
  }
  if (FAILED(hr)) {
    if (SUCCEEDED(ctx->pendingError)) ctx->pendingError = hr;
    if (frame) ctx->pool->Release(frame);
    frame = nullptr;
  }
  if (fieldOrder) *fieldOrder = order;
  return frame;
}
