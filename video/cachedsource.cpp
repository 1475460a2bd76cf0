// The video engine's per-event source object: the stream a video event plays,
// held until the event's media change or the event goes.
#include <unknwn.h>

#include <new>

#include "media/mediarecord.h"
#include "kernel/base/qzrefcounted.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "video/videoservices.h"

namespace {

class CachedVideoSource final : public QzComObject<IUnknown> {
 public:
  explicit CachedVideoSource(MediaStream* stream) : stream_(stream) {}

 private:
  ~CachedVideoSource() = default;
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
