#include "video/frames/previewbuffers.h"

#include <algorithm>
#include <cstdint>

#include "kernel/fileio/systemdecoders/keptpictures.h"
#include "video/buffers/imagebufferpool.h"
#include "video/buffers/releasepool.h"
#include "video/frames/renderservices.h"

// The timeline's preview size is the size class the frame cache keeps finished
// frames in: each announcement reserves that size in the services' buffer pool
// with the announced budget, each withdrawal takes the reservation back. An
// announcement made before the services start is reserved when they start.
// While a reservation stands, the pool keeps the views of as many unused
// buffers mapped as that budget holds, over the release list's own allowance:
// a cached frame or source picture used again is then not mapped again page
// by page (the faults of a 1920x1080 picture took more than its conversion).
// The decoded pictures the video cursors keep for scrubbing count against the
// same budget (the pool keeps what they leave) and may take up to three
// quarters of it: a 1920x1080 NV12 picture is 3.1 MB where the pool holds
// that source converted in 8.3 MB, so the pictures of 5 s of a two-track
// 1080p timeline (777 MB of 1024) fit beside the frame cache's quarter.

namespace {
SRWLOCK g_lock = SRWLOCK_INIT;
VideoServicesPreviewState g_state;
int32_t g_reserved = 0;  // reservations held in the current services' pool

CImageBufferPool* ServicesPool() {
  CVideoServices* services = GetVideoServices();
  return services ? services->GetImageBufferPool() : nullptr;
}

// The mapped views kept for a reservation of `budget` bytes (none: the default).
int32_t MappedViewsFor(int64_t budget, bool reserved) {
  if (!reserved || budget <= 0) return kReleaseListDefaultLimit;
  return static_cast<int32_t>(std::min<int64_t>(INT32_MAX, budget + int64_t(kReleaseListDefaultLimit)));
}

// The share of a reserved budget the cursors' kept pictures may hold.
constexpr int64_t kKeptPicturesSharePercent = 75;

// Applies the budget to the pool's mapped views and the cursors' kept pictures.
void ApplyBudget(CImageBufferPool* pool, int64_t budget, bool reserved) {
  if (pool) pool->SetMappedViewLimit(MappedViewsFor(budget, reserved));
  QzKeptPictures_SetLimit(reserved && budget > 0 ? budget * kKeptPicturesSharePercent / 100 : -1);
}
}  // namespace

HRESULT VideoEngine_AnnouncePreviewBuffers(int32_t width, int32_t height, int32_t pixelFormat,
                                           int64_t memoryBudget) {
  if (width <= 0 || height <= 0 || memoryBudget < 0) return E_INVALIDARG;
  AcquireSRWLockExclusive(&g_lock);
  g_state.width = width;
  g_state.height = height;
  g_state.pixelFormat = pixelFormat;
  g_state.memoryBudget = memoryBudget;
  ++g_state.outstanding;
  ++g_state.announcements;
  if (CImageBufferPool* pool = ServicesPool()) {
    if (SUCCEEDED(pool->ReserveFrameSize(width, height, pixelFormat, static_cast<uint64_t>(memoryBudget))))
      ++g_reserved;
    ApplyBudget(pool, memoryBudget, g_reserved > 0);
  }
  ReleaseSRWLockExclusive(&g_lock);
  return S_OK;
}

HRESULT VideoEngine_WithdrawPreviewBuffers(int32_t width, int32_t height, int32_t pixelFormat) {
  AcquireSRWLockExclusive(&g_lock);
  HRESULT hr = S_FALSE;
  if (g_state.outstanding > 0) {
    --g_state.outstanding;
    CImageBufferPool* pool = ServicesPool();
    if (pool && g_reserved > 0) {
      pool->UnreserveFrameSize(width, height, pixelFormat);
      --g_reserved;
      ApplyBudget(pool, g_state.memoryBudget, g_reserved > 0);
    }
    hr = (width == g_state.width && height == g_state.height && pixelFormat == g_state.pixelFormat) ? S_OK
                                                                                                  : E_INVALIDARG;
    if (g_state.outstanding == 0) QzKeptPictures_SetLimit(-1);  // no preview size: the default share
  }
  ReleaseSRWLockExclusive(&g_lock);
  return hr;
}

VideoServicesPreviewState VideoServices_GetPreviewState() {
  AcquireSRWLockShared(&g_lock);
  VideoServicesPreviewState state = g_state;
  ReleaseSRWLockShared(&g_lock);
  return state;
}

void VideoServices_ReservePreviewBuffers() {
  AcquireSRWLockExclusive(&g_lock);
  g_reserved = 0;
  CImageBufferPool* pool = ServicesPool();
  if (pool && g_state.outstanding > 0 && g_state.width > 0 && g_state.height > 0 &&
      SUCCEEDED(pool->ReserveFrameSize(g_state.width, g_state.height, g_state.pixelFormat,
                                       static_cast<uint64_t>(g_state.memoryBudget))))
    g_reserved = 1;
  ApplyBudget(pool, g_state.memoryBudget, g_reserved > 0);
  ReleaseSRWLockExclusive(&g_lock);
}
