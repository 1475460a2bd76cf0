/*
 * Sends each hold or release to the installed receiver, else to the preview, looked up afresh per
 * call, so a swap between a hold and its release splits the pair.
 */
#include "effectsui/videofxpanes/videofxoutputhold.h"

#include "kernel/base/qzservice.h"
#include "preview/previewwindow/previewcalls.h"

namespace {

void PreviewHold(BOOL hold) {
  if (hold) {
    VideoPreview_HoldOutputs();
  } else {
    VideoPreview_ReleaseOutputs();
  }
}

QzService<IVideoFxOutputHold> g_hold;  // none: the preview's

}  // namespace

void VideoFxPanes_HoldOutputs(BOOL hold) {
  if (IVideoFxOutputHold* installed = g_hold.Installed()) installed->Hold(hold);
  else PreviewHold(hold);
}

IVideoFxOutputHold* VideoFxPanes_InstallOutputHold(IVideoFxOutputHold* hold) { return g_hold.Install(hold); }
