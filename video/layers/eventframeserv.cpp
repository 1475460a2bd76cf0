/*
 * Serves media frames at other effect times to temporal effects, and to transitions through a
 * two-sided forwarder. A requested time becomes a media frame index, which then takes one of two
 * routes: the media frame is read and adapted into a buffer of the media's size, or, once
 * ServeFitted has set a pass, the layer's source pipeline is run at that frame. The buffers behind
 * the surfaces collect in one list and go back to the context's pool in the destructor, so the
 * context and pool must outlive the server. The fitted route rewrites the shared layer record
 * while it runs, so nothing else may use that layer during a call.
 */
#include "video/layers/eventframeserv.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "kernel/dib/qzdibfill.h"
#include "kernel/dib/qzdibops.h"
#include "kernel/dib/qzpixeltype.h"
#include "video/buffers/framesurface.h"
#include "video/buffers/imagebufferpool.h"
#include "video/sources/mediareadstate.h"
#include "video/layers/eventframe.h"
#include "video/layers/sourceadjust.h"
#include "video/layers/sourceframe.h"

namespace {

constexpr int kEventFrameServListGrowth = 8;
constexpr float kTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
// Keeps a product that should be whole but lands just under it, such as 2.9999999, from being
// floored to the frame before.
constexpr double kFrameTolerance = 1e-5;
constexpr DWORD kEventFrameServPlainCopy = 3;
constexpr double kTimeUnitsPerSecond = 1e7;
constexpr int kEventFrameServReaders = 2;  // the layer's two views
constexpr int32_t kEventFrameServStereoViews = 2;  // the views of a stereoscopic clip's picture

}  // namespace

CEventFrameServ::CEventFrameServ(EventLayerRecord* layer, FrameRenderContext* context, IQzSurfaceFactory* surfaces,
                                 int64_t now)
    : layer_(layer), context_(context), surfaces_(surfaces ? surfaces : FrameSurface_Factory()), now_(now) {
  // The constructor cannot report a failure, so a null list records it: GetFrame then answers
  // E_FAIL and the destructor has nothing to release.
  if (FAILED(QzList_CreateEx(&buffers_, sizeof(CImageBuffer*), kEventFrameServListGrowth, kEventFrameServListGrowth, 0))) buffers_ = nullptr;
}

CEventFrameServ::~CEventFrameServ() {
  if (!buffers_) return;
  for (int i = 0; i < buffers_->count; ++i) context_->pool->Release(*QzList_Item<CImageBuffer*>(buffers_, i));
  QzList_Destroy(buffers_);
}

HRESULT STDMETHODCALLTYPE CEventFrameServ::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // IUnknown gets the same pointer as IQzFrameSetRead, so callers comparing IUnknown pointers for
  // COM identity see one object.
  if (iid == IID_IUnknown || iid == IID_IQzFrameSetRead) {
    *out = static_cast<IQzFrameSetRead*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// A non-null pass is what switches GetFrame to the fitted route. It must come with a non-null
// output, because RenderSourceAt dereferences both without a test.
void CEventFrameServ::ServeFitted(const EffectPassValues* pass, int32_t quality, const FrameOutputFormat* output) {
  pass_ = pass;
  quality_ = quality;
  output_ = output;
}

CImageBuffer* CEventFrameServ::RenderSourceAt(int64_t frame) {
  // Allocated before the layer is touched, so running out of memory returns with the layer
  // unchanged.
  std::unique_ptr<MediaReadState[]> kept(new (std::nothrow) MediaReadState[kEventFrameServReaders]);
  if (!kept) return nullptr;
  const int64_t sourceFrame = layer_->sourceFrame;
  const double sourceFraction = layer_->sourceFraction;
  const int32_t resampleMode = layer_->resampleMode;
  for (int i = 0; i < kEventFrameServReaders; ++i) {
    kept[i] = layer_->readers[i];
    layer_->readers[i].count = 0;  // the kept requests keep their prefetches
  }
  layer_->sourceFrame = frame;
  // A zero fraction with single-frame resampling asks for exactly the given index, without the
  // layer's own blending between frames.
  layer_->sourceFraction = 0.0;
  layer_->resampleMode = kResampleSingle;
  Layer_RequestSourceFrame(layer_);
  int32_t uncovered = 0;
  CImageBuffer* rendered = EventFrame_RenderSource(context_, surfaces_, layer_, *pass_, quality_, *output_, &uncovered);
  if (rendered) rendered = context_->pool->ConvertFormat(rendered, output_->pixelType, output_->gamma,
                                                         kEventFrameServPlainCopy, 1);
  for (int i = 0; i < kEventFrameServReaders; ++i) {
    // The requests made for this frame are cleared before the kept state is assigned over them;
    // the other order would lose track of them and clear the kept ones instead.
    MediaReadState_ClearRequests(&layer_->readers[i]);
    layer_->readers[i] = kept[i];
  }
  layer_->sourceFrame = sourceFrame;
  layer_->sourceFraction = sourceFraction;
  layer_->resampleMode = resampleMode;
  return rendered;
}

HRESULT STDMETHODCALLTYPE CEventFrameServ::GetFrame(int32_t, int64_t time, IQzFrameSurface** surface) {
  if (!surface) return E_POINTER;
  *surface = nullptr;
  if (!layer_ || !surfaces_ || !context_ || !buffers_) return E_FAIL;
  MediaReadState* reader = &layer_->readers[0];
  // From the media frame the layer shows now, at the event's playback rate.
  const double seconds = static_cast<double>(time - now_) / kTimeUnitsPerSecond;
  const double rate = layer_->rateFactor != 0.0 ? layer_->rateFactor : 1.0;
  // With sourceFrame 100, 25 frames per second, rate 2 and no fraction, a time 0.1 s after now_
  // gives floor(5.00001) = 5, frame 105. A time 0.1 s before gives floor(-4.99999) = -5, frame 95,
  // where a plain cast would truncate to frame 96.
  int64_t frame = layer_->sourceFrame +
                  static_cast<int64_t>(std::floor(seconds * layer_->mediaFrameRate * rate + layer_->sourceFraction +
                                                  kFrameTolerance));
  // A negative lastFrame sets no upper limit.
  if (frame > layer_->lastFrame && layer_->lastFrame >= 0) frame = layer_->lastFrame;
  if (frame < 0) frame = 0;
  // Without a stream the fitted route is skipped too, and the request ends in the transparent
  // black below.
  if (pass_ && reader->stream) {
    CImageBuffer* rendered = RenderSourceAt(frame);
    if (!rendered) return E_FAIL;
    // Until the list holds the buffer this method must release it; from then on the destructor
    // does, so later failures return without releasing it.
    if (FAILED(QzList_InsertList(buffers_, -1, &rendered, 1))) {
      context_->pool->Release(rendered);
      return E_FAIL;
    }
    const HRESULT hr = surfaces_->CreateSurface(rendered->GetHeader(), rendered->GetData(0), rendered->GetStride(0),
                                                rendered->GetPixelType() == QZPIXEL_RGBAFLOAT, surface);
    return FAILED(hr) || !*surface ? E_FAIL : S_OK;
  }
  const int32_t type = context_->pixelType;
  CImageBuffer* buffer =
      context_->pool->Acquire(layer_->mediaSize.cx, layer_->mediaSize.cy, type, context_->gamma, 1);
  if (!buffer) return E_FAIL;
  if (FAILED(QzList_InsertList(buffers_, -1, &buffer, 1))) {
    context_->pool->Release(buffer);
    return E_FAIL;
  }
  IQzFrameSurface* wrapped = nullptr;
  // The surface is made before the pixels are written, so it has to refer to the buffer's memory
  // rather than copy it.
  HRESULT hr = surfaces_->CreateSurface(buffer->GetHeader(), buffer->GetData(0), buffer->GetStride(0),
                                        type == QZPIXEL_RGBAFLOAT, &wrapped);
  if (FAILED(hr) || !wrapped) return E_FAIL;
  if (reader->stream) {
    CImageBuffer* read = nullptr;
    hr = MediaReadState_ReadFrame(reader, &read, frame, layer_->readParams);
    // Served as the layer shows the media: a stereoscopic clip's first view,
    // adapted to the output (its crop, line shift and added rows), after the
    // stream's turn.
    if (SUCCEEDED(hr) && read)
      read = Source_ExtractEye(read, context_->pool, static_cast<DWORD>(layer_->readParams.quality),
                               layer_->stereoLayout, layer_->stereoSwap, 0, kEventFrameServStereoViews);
    if (SUCCEEDED(hr) && read) read = Source_CropShiftBorders(read, context_->pool, layer_);
    if (SUCCEEDED(hr) && read) read = Source_TurnByRotation(read, context_->pool, layer_->rotation);
    if (SUCCEEDED(hr) && read && read->GetData(0)) {
      hr = QzDibCopy(buffer->GetHeader(), buffer->GetData(0), nullptr, buffer->GetStride(0), read->GetHeader(),
                     read->GetData(0), nullptr, read->GetStride(0), kEventFrameServPlainCopy, buffer->GetGamma(), read->GetGamma());
      // Any success code of the copy becomes S_OK, because 1 is the answer of a layer without
      // media.
      hr = FAILED(hr) ? hr : S_OK;
    } else if (SUCCEEDED(hr)) {
      hr = E_FAIL;
    }
    // The picture read is released whether or not the copy succeeded; what is served is the copy
    // in the listed buffer.
    if (read) context_->pool->Release(read);
  } else {
    QzDibSet(buffer->GetHeader(), buffer->GetData(0), buffer->GetStride(0), kTransparent, 0);
    // 1 is a success code, so it passes the test below and the surface is still handed out.
    hr = 1;
  }
  if (FAILED(hr)) {
    // Only the surface is released here, as the buffer already belongs to the list.
    wrapped->Release();
    return hr;
  }
  *surface = wrapped;
  return hr;
}

HRESULT STDMETHODCALLTYPE CEventFrameServPair::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IQzFrameSetRead) {
    *out = static_cast<IQzFrameSetRead*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE CEventFrameServPair::GetFrame(int32_t index, int64_t time, IQzFrameSurface** surface) {
  if (!surface) return E_POINTER;
  *surface = nullptr;
  // The pair takes no reference on its sides, so both must outlive it.
  if (index < 0 || index > 1 || !sides_[index]) return E_FAIL;
  // The index is spent on choosing the side, which is asked for its own index 0; its result,
  // including 1 for a layer without media, passes through unchanged.
  return sides_[index]->GetFrame(0, time, surface);
}
