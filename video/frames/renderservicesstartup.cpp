// The video services' step of the program's start-up table and the
// preferences that configure them (and the effect chains' tile size).
#include <algorithm>

#include "framework/appprefs.h"
#include "kernel/base/qzcpu.h"
#include "video/buffers/frameset.h"
#include "video/buffers/imagebufferpool.h"
#include "video/frames/previewbuffers.h"
#include "video/sources/readerservice.h"
#include "video/frames/renderservices.h"

namespace {

int32_t Processors() {
  return static_cast<int32_t>(QzGetProcessorCount());
}

}  // namespace

void VideoServices_ApplyPreferences(bool atStartup) {
  const AppVideoPrefs& p = g_appPrefs.video;
  EffectChain_SetTileSize(p.tileWidth, p.tileHeight);
  CVideoServices* services = GetVideoServices();
  if (!services) return;
  // A maximum of 0 overrides the minimum in ConfigureThreads, so disabling multi-core rendering
  // leaves no render threads.
  int32_t maximum = p.disableMultiCoreRendering ? 0 : p.maxRenderThreads;
  if (!atStartup) maximum = std::min(maximum, p.maxForMaxRenderThreads);
  services->SetTrackCacheSize(p.maxTrackCacheElements3D, p.maxTotalCacheElements3D,
                              std::max(p.minRenderThreads, maximum));
  services->ConfigureThreads(p.minRenderThreads, maximum);
  if (CReaderService* readers = services->GetReaderService())
    readers->Configure(p.useVideoReaderThread, p.readerThreadMax);
  // The limit is the smallest of three values: 24 expected, 8 threads at most and 6 processors
  // give 6. Negative values are raised to 0 first, since the cast to unsigned would make them
  // huge.
  if (CImageBufferPool* pool = services->GetImageBufferPool())
    pool->SetPickupLimit(static_cast<uint64_t>(
        std::max(0, std::min(p.videoCacheMaxExpected, std::min(maximum, Processors())))));
}

HRESULT VideoServices_Start() {
  HRESULT hr = CreateVideoServices();
  if (SUCCEEDED(hr)) hr = GetVideoServices()->Init();
  if (FAILED(hr)) {
    // Removes the object as well, so later callers of GetVideoServices see null and not services
    // that failed to start.
    DestroyVideoServices();
    return hr;
  }
  // Follows Init because it replaces the single thread and default pickup limit set there.
  VideoServices_ApplyPreferences(true);
  VideoServices_ReservePreviewBuffers();
  return S_OK;
}

void VideoServices_Stop() {
  // Frees everything while the global object can still be reached; the destructor's own Shutdown
  // then has nothing left to do.
  ShutdownVideoServices();
  DestroyVideoServices();
}
