// Announcements of the timeline preview's frame size to the video services,
// which size the image buffer pool from them.
#pragma once

#include <windows.h>

#include <cstdint>

HRESULT VideoEngine_AnnouncePreviewBuffers(int32_t width, int32_t height, int32_t pixelFormat,
                                           int64_t memoryBudget);
// Takes back an announcement of that size and format; S_FALSE when none is held.
HRESULT VideoEngine_WithdrawPreviewBuffers(int32_t width, int32_t height, int32_t pixelFormat);

// What the video services were last told.
struct VideoServicesPreviewState {
  int32_t width;
  int32_t height;
  int32_t pixelFormat;
  int64_t memoryBudget;
  int32_t outstanding;    // announcements not yet taken back
  int32_t announcements;  // announcements received in all
};
VideoServicesPreviewState VideoServices_GetPreviewState();
// Reserves the last announced size in a newly started services' pool (the
// services call it once they are up).
void VideoServices_ReservePreviewBuffers();
