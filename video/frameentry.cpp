/*
 * Answers the frame entry points without rendering anything or looking at the project. The calls
 * that would hand out a renderer or a buffer null that pointer and return E_NOTIMPL, the queueing
 * calls do nothing, and the needs-render tests only echo the caller's busy flag. The preview
 * functions are also reachable through one shared callback table.
 */
#include "video/frameentry.h"

HRESULT VideoFrame_PrepareRenderer(CRenderer** out, QZPROJECT*, const QZVIDEOCONTEXTSETTINGS&, int64_t, int64_t,
                                   int32_t, const FrameSourceSelector*, int32_t, int32_t, int32_t) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT VideoFrame_GetRenderer(CRenderer** out, QZPROJECT*, int32_t, int64_t, int32_t, int32_t, int32_t,
                               const FrameSourceSelector*, int32_t) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

// Only *buffer is cleared. The header, gamma, pixels and the other outputs keep what the caller
// had in them, so the result must be tested before they are read.
HRESULT VideoFrame_Get(int64_t, VideoFrameContextRef*, BITMAPINFOHEADER*, double*, BYTE**, int32_t*, double*,
                       CImageBuffer** buffer, float*, int32_t*, uint32_t, const void*, int32_t, int32_t,
                       const FrameSourceSelector*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t*) {
  if (buffer) *buffer = nullptr;
  return E_NOTIMPL;
}

void VideoFrame_QueueRender(VideoFrameContextRef*, int64_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}

int32_t VideoFrame_NeedsRender(VideoFrameContextRef*, int64_t, int32_t busy, int32_t, int32_t, int32_t) {
  return busy ? 1 : 0;
}

HRESULT VideoFrame_GetForEffectSource(int64_t, const VideoFxOwnerRef&, int32_t, VideoFrameContextRef*, int32_t,
                                      int32_t, int32_t, BITMAPINFOHEADER*, double*, BYTE**, int32_t*,
                                      CImageBuffer** buffer) {
  if (buffer) *buffer = nullptr;
  return E_NOTIMPL;
}

int32_t VideoFrame_MustRender(QZPROJECT*, int32_t, int64_t, const BITMAPINFOHEADER*) { return 1; }

// Fails with E_FAIL, not the E_NOTIMPL of the getters, and leaves the record unwritten.
HRESULT VideoFrame_ReadPassThrough(QZPROJECT*, int64_t, const QzFrameRequest&, QzFrameRecord*) { return E_FAIL; }

int32_t ImageBuffer_ReleaseCallback(void*, void*, void*, CImageBuffer*) { return 0; }

HRESULT VideoPreview_GetFrame(int64_t, VideoFrameContextRef*, BITMAPINFOHEADER*, double*, BYTE**, int32_t*, double*,
                              CImageBuffer** buffer, float*, int32_t*, int32_t* extra, int32_t, int32_t, int32_t,
                              int32_t*) {
  if (buffer) *buffer = nullptr;
  if (extra) *extra = -1;
  return E_NOTIMPL;
}

void VideoPreview_QueueFrame(VideoFrameContextRef*, int64_t, int32_t, int32_t, int32_t, int32_t) {}

int32_t VideoPreview_NeedsRender(VideoFrameContextRef*, int64_t, int32_t busy, int32_t) { return busy ? 1 : 0; }

// The table is a function-local static, built on the first call, so the returned reference stays
// good for the rest of the program.
const VideoPreviewFrameCallbacks& VideoPreview_FrameCallbacks() {
  static const VideoPreviewFrameCallbacks table{&VideoPreview_GetFrame, &VideoPreview_QueueFrame,
                                                &VideoPreview_NeedsRender};
  return table;
}

int32_t VideoPreview_SecondPassFromPreferences() { return kSecondPassNone; }
