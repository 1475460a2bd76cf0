#include "effectsui/videofxpanes/videofxoutputhold.h"

#include "preview/previewwindow/previewcalls.h"

namespace {

void PreviewHold(BOOL hold) {
  if (hold) {
    VideoPreview_HoldOutputs();
  } else {
    VideoPreview_ReleaseOutputs();
  }
}

VideoFxOutputHold g_hold = PreviewHold;

}  // namespace

void VideoFxPanes_HoldOutputs(BOOL hold) { g_hold(hold); }

VideoFxOutputHold VideoFxPanes_SetOutputHold(VideoFxOutputHold hold) {
  const VideoFxOutputHold before = g_hold;
  g_hold = hold ? hold : PreviewHold;
  return before == PreviewHold ? nullptr : before;
}
