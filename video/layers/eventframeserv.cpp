#include "video/layers/eventframeserv.h"

#include <cmath>
#include <cstdlib>

#include "kernel/dib/qzdibfill.h"
#include "kernel/dib/qzdibops.h"
#include "kernel/dib/qzpixeltype.h"
#include "video/buffers/imagebufferpool.h"
#include "video/sources/mediareadstate.h"
#include "video/layers/sourceadjust.h"

namespace {

constexpr int kEventFrameServListGrowth = 8;
constexpr float kTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr double kFrameTolerance = 1e-5;
constexpr DWORD kEventFrameServPlainCopy = 3;

}  // namespace

CEventFrameServ::CEventFrameServ(EventLayerRecord* layer, FrameRenderContext* context, IQzSurfaceFactory* surfaces)
    : layer_(layer), context_(context), surfaces_(surfaces) {
  if (FAILED(QzList_CreateEx(&buffers_, sizeof(CImageBuffer*), kEventFrameServListGrowth, kEventFrameServListGrowth, 0))) buffers_ = nullptr;
}

CEventFrameServ::~CEventFrameServ() {
  if (!buffers_) return;
  for (int i = 0; i < buffers_->count; ++i) context_->pool->Release(*QzList_Item<CImageBuffer*>(buffers_, i));
  QzList_Destroy(buffers_);
}

HRESULT STDMETHODCALLTYPE CEventFrameServ::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IQzFrameSetRead) {
    *out = static_cast<IQzFrameSetRead*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE CEventFrameServ::GetFrame(int32_t, int64_t time, IQzFrameSurface** surface) {
  if (!surface) return E_POINTER;
  *surface = nullptr;
  if (!layer_ || !surfaces_ || !context_ || !buffers_) return E_FAIL;
  const int32_t type = context_->pixelType;
  CImageBuffer* buffer =
      context_->pool->Acquire(layer_->mediaSize.cx, layer_->mediaSize.cy, type, context_->gamma, 1);
  if (!buffer) return E_FAIL;
  if (FAILED(QzList_InsertList(buffers_, -1, &buffer, 1))) {
    context_->pool->Release(buffer);
    return E_FAIL;
  }
  IQzFrameSurface* wrapped = nullptr;
  HRESULT hr = surfaces_->CreateSurface(buffer->GetHeader(), buffer->GetData(0), buffer->GetStride(0),
                                        type == QZPIXEL_RGBAFLOAT, &wrapped);
  if (FAILED(hr) || !wrapped) return E_FAIL;
  MediaReadState* reader = &layer_->readers[0];
  if (reader->stream) {
    const double seconds = static_cast<double>(time + layer_->mediaTimeOffset) * 1e-7;
    int64_t frame = static_cast<int64_t>(std::floor(seconds * layer_->mediaFrameRate + kFrameTolerance));
    if (frame < 0) frame = 0;
    CImageBuffer* read = nullptr;
    hr = MediaReadState_ReadFrame(reader, &read, frame, layer_->readParams);
    // Served as the layer shows the media: after the stream's turn.
    if (SUCCEEDED(hr) && read) read = Source_TurnByRotation(read, context_->pool, layer_->rotation);
    if (SUCCEEDED(hr) && read && read->GetData(0)) {
      hr = QzDibCopy(buffer->GetHeader(), buffer->GetData(0), nullptr, buffer->GetStride(0), read->GetHeader(),
                     read->GetData(0), nullptr, read->GetStride(0), kEventFrameServPlainCopy, buffer->GetGamma(), read->GetGamma());
      hr = FAILED(hr) ? hr : S_OK;
    } else if (SUCCEEDED(hr)) {
      hr = E_FAIL;
    }
    if (read) context_->pool->Release(read);
  } else {
    QzDibSet(buffer->GetHeader(), buffer->GetData(0), buffer->GetStride(0), kTransparent, 0);
    hr = 1;
  }
  if (FAILED(hr)) {
    wrapped->Release();
    return hr;
  }
  *surface = wrapped;
  return hr;
}
