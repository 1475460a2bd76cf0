/*
 * Turns one fetch per stereoscopic view into the single frame the preview shows.
 * StereoPreview_Mode reads from the project the mode, swap and crosstalk values that
 * StereoPreview_GetFrame takes as arguments. GetFrame then either hands a single fetch straight
 * through or fetches two views, combines them at StereoPreview_Quality and gives the views back to
 * the pool. Nothing is remembered between calls; on success the combined buffer passes to the
 * caller.
 */
#include "video/frames/stereopreview.h"

#include "model/video/videocontext.h"
#include "video/buffers/imagebuffer.h"
#include "video/buffers/imagebufferpool.h"
#include "video/frames/renderservices.h"
#include "video/output/stereooutput.h"

namespace {

// Without a project the views are combined as a render combines them.
constexpr int32_t kPreviewCombineQuality = kStereoCrosstalkQuality;
constexpr int32_t kQualityBits = 0xF;
constexpr int32_t kViewCount = 2;

}  // namespace

int32_t StereoPreview_Mode(VideoFrameContextRef* context, int32_t* swap, float* crosstalk) {
  if (swap) *swap = 0;
  if (crosstalk) *crosstalk = 0.0f;
  if (!context || !context->project) return kStereoOff;
  int32_t mode = kStereoOff;
  // The project fills this table by mode, so the mode it returns is also the index of the settings
  // that apply.
  QZSTEREOSETTINGS settings[kStereoModeCount] = {};
  Project_GetVideoFormat(context->project, context->contextIndex, nullptr, nullptr, nullptr, nullptr, &mode, settings);
  // The range check guards the table index below; an unknown mode leaves swap and crosstalk at the
  // zeros set above.
  if (mode <= kStereoOff || mode >= kStereoModeCount) return kStereoOff;
  if (swap) *swap = settings[mode].swapLeftRight;
  if (crosstalk) *crosstalk = settings[mode].crosstalkCancellation;
  return mode;
}

int32_t StereoPreview_Quality(VideoFrameContextRef* context) {
  if (!context || !context->project) return kPreviewCombineQuality;
  // Keeps the low four bits: a stored 0x12 gives 2.
  return Project_GetPreviewQuality(context->project, context->contextIndex, FALSE) & kQualityBits;
}

bool StereoPreview_UsesView(int32_t mode, int32_t view) {
  if (Stereo3D_GetViewCount(mode) < kViewCount) return view == 0;
  return Stereo3D_NeedsView(mode, view);
}

HRESULT StereoPreview_GetFrame(StereoPreviewFetchFn fetch, int32_t mode, int32_t swap, float crosstalk,
                               int64_t frame, VideoFrameContextRef* context, BITMAPINFOHEADER* header, double* gamma,
                               BYTE** pixels, int32_t* stride, double* pixelAspect, CImageBuffer** buffer,
                               float failureColour[4], int32_t* sourceInfo, int32_t* extra, int32_t multicamGrid,
                               int32_t* renderMilliseconds) {
  if (!fetch || !buffer) return E_POINTER;
  *buffer = nullptr;
  // These modes ask for view 0 of 1, and the fetch's own result and outputs reach the caller
  // unchanged.
  if (Stereo3D_GetViewCount(mode) < kViewCount || mode == kStereoBothOutputs)
    return fetch(frame, context, header, gamma, pixels, stride, pixelAspect, buffer, failureColour, sourceInfo, extra,
                 0, 1, multicamGrid, renderMilliseconds);
  if (mode == kStereoLeftOnly || mode == kStereoRightOnly)
    return fetch(frame, context, header, gamma, pixels, stride, pixelAspect, buffer, failureColour, sourceInfo, extra,
                 mode == kStereoRightOnly ? 1 : 0, kViewCount, multicamGrid, renderMilliseconds);
  CVideoServices* services = GetVideoServices();
  CImageBufferPool* pool = services ? services->GetImageBufferPool() : nullptr;
  if (!pool) return E_UNEXPECTED;
  CImageBuffer* views[kViewCount] = {nullptr, nullptr};
  int32_t totalMs = 0;
  HRESULT hr = S_OK;
  // Stops at the first result other than S_OK, so S_FALSE from view 0 means view 1 is not fetched.
  for (int32_t v = 0; v < kViewCount && hr == S_OK; ++v) {
    int32_t ms = 0;
    // The frame's description comes from view 0 alone. Pixels and stride are not asked for,
    // because the caller gets those of the combined buffer.
    hr = fetch(frame, context, v == 0 ? header : nullptr, v == 0 ? gamma : nullptr, nullptr, nullptr,
               v == 0 ? pixelAspect : nullptr, &views[v], failureColour, v == 0 ? sourceInfo : nullptr,
               v == 0 ? extra : nullptr, v, kViewCount, multicamGrid, &ms);
    // Added before the result is looked at, so the time of a failed fetch counts too.
    totalMs += ms;
    if (hr == S_OK && !views[v]) hr = E_UNEXPECTED;
  }
  CImageBuffer* combined = nullptr;
  if (hr == S_OK) {
    const StereoParams params{swap, crosstalk};
    hr = Stereo3D_CombineViews(mode, params, views, pool, &combined, StereoPreview_Quality(context));
    if (hr == S_OK && !combined) hr = E_UNEXPECTED;
  }
  // Runs after success and failure alike, so a view 0 already fetched goes back to the pool when
  // view 1 fails.
  for (CImageBuffer* view : views)
    if (view) pool->Release(view);
  if (renderMilliseconds) *renderMilliseconds = totalMs;
  // S_FALSE takes this way out as well; *buffer is still the null set at the top.
  if (hr != S_OK) {
    if (combined) pool->Release(combined);
    if (pixels) *pixels = nullptr;
    if (stride) *stride = 0;
    return hr;
  }
  // Replaces the header and gamma view 0 wrote with those of the combined frame; pixelAspect,
  // sourceInfo and extra stay view 0's.
  if (header) *header = *combined->GetHeader();
  if (gamma) *gamma = combined->GetGamma();
  // Points into the combined buffer, so it is good only while the caller holds *buffer.
  if (pixels) *pixels = combined->GetData(0);
  if (stride) *stride = combined->GetStride(0);
  *buffer = combined;
  return S_OK;
}
