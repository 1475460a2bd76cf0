// The video engine's per-event source object: the stream a video event plays,
// held until the event's media change or the event goes.
#include <unknwn.h>

#include <new>

#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "video/videoservices.h"

namespace {

class CachedVideoSource final : public IUnknown {
 public:
  explicit CachedVideoSource(MediaStream* stream) : stream_(stream) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown) {
      *out = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

 private:
  ~CachedVideoSource() = default;
  volatile LONG refs_ = 1;
  MediaStream* stream_;
};

}  // namespace

HRESULT VideoEngine_CreateEventSource(QZEVENT* event) {
  if (!event) return E_POINTER;
  if (event->type != 3) return S_FALSE;
  if (event->video.cachedSource) return S_OK;
  if (!event->activeTake || !event->activeTake->media) return E_FAIL;
  if (event->activeTake->media->flags & QZMEDIA_F_OFFLINE) return E_FAIL;
  MediaStream* stream = event->activeTake->media->GetStreamOfType(3, event->activeTake->streamIndex);
  if (!stream || (stream->flags & 0x1)) return E_FAIL;
  auto* source = new (std::nothrow) CachedVideoSource(stream);
  if (!source) return E_OUTOFMEMORY;
  event->video.cachedSource = source;
  return S_OK;
}
