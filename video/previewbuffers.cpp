/*
 * Keeps one process-wide record of the last announced preview buffer format and of how many
 * announcements are still open, with writers exclusive and readers shared on one lock.
 */
#include "video/previewbuffers.h"

namespace {
SRWLOCK g_lock = SRWLOCK_INIT;
VideoServicesPreviewState g_state;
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
  ReleaseSRWLockExclusive(&g_lock);
  return S_OK;
}

// A mismatched format still closes one announcement: after announcing 640x480, withdrawing 320x240
// takes outstanding from 1 to 0 and returns E_INVALIDARG. S_FALSE means none was open.
HRESULT VideoEngine_WithdrawPreviewBuffers(int32_t width, int32_t height, int32_t pixelFormat) {
  AcquireSRWLockExclusive(&g_lock);
  HRESULT hr = S_FALSE;
  if (g_state.outstanding > 0) {
    --g_state.outstanding;
    hr = (width == g_state.width && height == g_state.height && pixelFormat == g_state.pixelFormat) ? S_OK
                                                                                                  : E_INVALIDARG;
  }
  ReleaseSRWLockExclusive(&g_lock);
  return hr;
}

VideoServicesPreviewState VideoServices_GetPreviewState() {
  AcquireSRWLockShared(&g_lock);
  // Copied whole under the lock, so the fields belong to the same announcement.
  VideoServicesPreviewState state = g_state;
  ReleaseSRWLockShared(&g_lock);
  return state;
}
