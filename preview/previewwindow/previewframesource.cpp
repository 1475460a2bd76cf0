#include "preview/previewwindow/previewframesource.h"

#include <atomic>

#include <new>

#include "audio/transportoperations.h"
#include "kernel/transport/qztransportclock.h"
#include "video/frames/frameentry.h"
#include "video/buffers/imagebuffer.h"
#include "video/frames/renderservices.h"

namespace {

// The window's pass asks for the take grid (which the engine renders only
// while multicamera editing is on); what is prepared ahead is for the window.
constexpr int32_t kWindowMulticamGrid = 1;

HRESULT GetFrame(int64_t frame, int64_t, void* owner, BITMAPINFOHEADER* header, double* gamma,
                 const tQZVIDEOEXTENSION*, BYTE** pixels, int32_t* stride, CImageBuffer** buffer,
                 PreviewFrameInfo* info, int32_t, void*, int32_t view, int32_t viewCount, int32_t windowPass,
                 int32_t* costMs) {
  float failure[4] = {0, 0, 0, 0};
  double aspect = 0.0;
  int32_t sourceInfo = 0, extra = 0;
  const HRESULT hr = VideoPreview_FrameCallbacks().getFrame(
      frame, static_cast<VideoFrameContextRef*>(owner), header, gamma, pixels, stride, &aspect, buffer, failure,
      &sourceInfo, &extra, view, viewCount, windowPass ? 1 : 0, costMs);
  if (info) {
    info->pixelAspect = aspect;
    if (FAILED(hr)) {
      for (int i = 0; i < 4; ++i) info->fill[i] = failure[i];
      info->fillSet = 1;
    }
  }
  return hr;
}

void ReleaseFrame(void*, const BITMAPINFOHEADER*, BYTE*, CImageBuffer* buffer) {
  if (buffer) ImageBuffer_ReleaseCallback(nullptr, nullptr, nullptr, buffer);
}

void Prefetch(void* owner, int64_t frame, int32_t view, int32_t viewCount, int32_t windowPass) {
  VideoPreview_FrameCallbacks().queueFrame(static_cast<VideoFrameContextRef*>(owner), frame, view, viewCount, 0,
                                           windowPass ? 1 : 0);
}

void Prepare(void* owner, int64_t frame, int64_t dueIn) {
  VideoPreview_FrameCallbacks().prepareFrame(static_cast<VideoFrameContextRef*>(owner), frame, dueIn, kWindowMulticamGrid);
}

int32_t FrameState(void* owner, int64_t frame, int32_t windowPass, int32_t) {
  return VideoPreview_FrameCallbacks().needsRender(static_cast<VideoFrameContextRef*>(owner), frame, 0,
                                                   windowPass ? 1 : 0);
}

// Where the next media preview starts: what the media clock gives until the
// transport reports the preview's own position.
std::atomic<int64_t> g_mediaSeed{0};
std::atomic<uint32_t> g_mediaSeedCount{0};

// The transport's position: the playing position while it runs; or the
// running media preview's position in its media (the last one once it ends).
class TransportClock final : public IQzPreviewClock {
 public:
  explicit TransportClock(bool mediaPreview) : mediaPreview_(mediaPreview) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (!IsEqualIID(iid, IID_IUnknown)) return E_NOINTERFACE;
    *out = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }
  HRESULT STDMETHODCALLTYPE GetPosition(int64_t* position) override {
    if (!position) return E_POINTER;
    if (mediaPreview_) {
      const uint32_t seeded = g_mediaSeedCount.load();
      if (seeded != seedSeen_) {
        seedSeen_ = seeded;
        last_ = g_mediaSeed.load();
        waiting_ = true;
      }
      const int64_t now = Transport_GetPreviewPos();
      // A new preview's first position is at or after its start.
      if (now >= 0 && (!waiting_ || now >= last_)) {
        last_ = now;
        waiting_ = false;
      }
      *position = last_;
      return S_OK;
    }
    uint32_t format = 1;
    *position = TransportClient_GetPositionAs(&format);
    return S_OK;
  }

 private:
  volatile LONG refs_ = 1;
  const bool mediaPreview_;
  int64_t last_ = 0;
  uint32_t seedSeen_ = 0;
  bool waiting_ = false;
};

}  // namespace

void PreviewFrameSource_FillCallbacks(PreviewInitParams* params) {
  if (!params) return;
  params->getFrame = &GetFrame;
  params->releaseFrame = &ReleaseFrame;
  params->prefetch = &Prefetch;
  params->prepare = &Prepare;
  params->frameState = &FrameState;
  CVideoServices* services = GetVideoServices();
  params->pool = services ? services->GetImageBufferPool() : nullptr;
  params->lookAhead = services ? services->GetLookAheadCount() : 0;
}

IQzPreviewClock* PreviewFrameSource_CreateTransportClock() { return new (std::nothrow) TransportClock(false); }
IQzPreviewClock* PreviewFrameSource_CreateMediaPreviewClock() { return new (std::nothrow) TransportClock(true); }

void PreviewFrameSource_SeedMediaClock(int64_t start) {
  g_mediaSeed = start;
  ++g_mediaSeedCount;
}
