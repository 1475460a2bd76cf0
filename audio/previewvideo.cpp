#include "audio/previewvideo.h"

#include "kernel/base/qzservice.h"

namespace {
// Without installed outputs nothing is shown: a push answers S_OK (nothing
// shown), a pop 0 sources left, the loop region goes nowhere.
class QuietOutputs final : public IPreviewVideoOutputs {
 public:
  HRESULT PushTrimmerSource(IQzReadVideoStream*, MediaStream*, int64_t) override { return S_OK; }
  int32_t PopTrimmerSource(BOOL) override { return 0; }
  void SetLoopRegion(int64_t, int64_t, BOOL) override {}
  void TimelinePlaybackStarted() override {}
  void TimelinePlaybackStopped() override {}
};
QzService<IPreviewVideoOutputs, QuietOutputs> g_outputs;  // GUI thread only
}  // namespace

void PreviewVideo_InstallOutputs(IPreviewVideoOutputs* outputs) { g_outputs.Install(outputs); }

HRESULT TrimmerOutput_PushSource(IQzReadVideoStream* reader, MediaStream* stream, int64_t start) {
  return g_outputs->PushTrimmerSource(reader, stream, start);
}

int32_t TrimmerOutput_PopSource(BOOL clearAll) { return g_outputs->PopTrimmerSource(clearAll); }

void VideoPreview_SetLoopRegion(int64_t start, int64_t length, BOOL loopOn) {
  g_outputs->SetLoopRegion(start, length, loopOn);
}

void PreviewVideo_TimelinePlaybackStarted() { g_outputs->TimelinePlaybackStarted(); }

void PreviewVideo_TimelinePlaybackStopped() { g_outputs->TimelinePlaybackStopped(); }
