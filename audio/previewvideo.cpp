#include "audio/previewvideo.h"

namespace {
IPreviewVideoOutputs* g_outputs = nullptr;  // GUI thread only
}  // namespace

void PreviewVideo_SetOutputs(IPreviewVideoOutputs* outputs) { g_outputs = outputs; }

HRESULT TrimmerOutput_PushSource(IQzReadVideoStream* reader, MediaStream* stream) {
  return g_outputs ? g_outputs->PushTrimmerSource(reader, stream) : S_OK;
}

int32_t TrimmerOutput_PopSource(BOOL clearAll) { return g_outputs ? g_outputs->PopTrimmerSource(clearAll) : 0; }

void VideoPreview_SetLoopRegion(int64_t start, int64_t length, BOOL loopOn) {
  if (g_outputs) g_outputs->SetLoopRegion(start, length, loopOn);
}
