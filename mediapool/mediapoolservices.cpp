/*
 * Connects the timeline and the adding of media to the pool's dialogs through two small interface
 * objects, and installs and removes the stabilize services. A menu command leads from the event to
 * its active take's media and on to the dialog that suits it. The interface objects hold no state
 * and live as function statics, so callers borrow the pointers and must not delete them.
 */
#include "mediapool/mediapoolservices.h"

#include "kernel/vocabulary/commandids.h"
#include "media/mediarecord.h"
#include "mediapool/imageview/redeye.h"
#include "mediapool/mediaprops/eventproperties.h"
#include "mediapool/mediaprops/mediaproperties.h"
#include "mediapool/stabilize/stabilizecommand.h"
#include "mediapool/stabilize/stabilizedframerenderer.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/mediaadd.h"
#include "timeline/view/layout/maintimelinestate.h"

namespace {

constexpr wchar_t kTimelineRedEyeStep[] = L"trkview_redeye";

HRESULT OpenEventWindow(TrackViewContext* ctx, QZEVENT* event, UINT command) {
  // Null arguments are an error, while a command that does not apply gives S_FALSE: an unknown
  // one, one that needs media the active take lacks, or red-eye on an event that is not video.
  if (!ctx || !event) return E_POINTER;
  QZMEDIA* media = event->activeTake ? event->activeTake->media : nullptr;
  HRESULT hr = S_FALSE;
  switch (command) {
    case CMD_EVENT_PROPERTIES: hr = EventProperties_ShowDialog(ctx->window, event); break;
    case CMD_EVENT_MEDIA_PROPERTIES: hr = media ? MediaProperties_ShowDialog(ctx->window, media, TRUE, ctx->project) : S_FALSE; break;
    case CMD_EVENT_RED_EYE_REDUCTION:
      hr = media && event->type == QZTRACK_VIDEO ? RedEye_RunCommand(ctx->window, ctx->project, media, kTimelineRedEyeStep)
                                                 : S_FALSE;
      break;
    default: return S_FALSE;
  }
  // Runs whatever the dialog returned, a failure included; an unknown command has left before
  // this.
  MainTimeline_InvalidateEvents(ctx);
  return hr;
}

class EventWindows final : public ITrackViewEventWindows {
 public:
  HRESULT Open(TrackViewContext* ctx, QZEVENT* event, UINT command) override {
    return OpenEventWindow(ctx, event, command);
  }
};

// A new media that needs its settings shows its properties at once, inside the add's undo step.
class NewMediaProperties final : public IMediaAddPropertiesPrompt {
 public:
  HRESULT ShowProperties(QZPROJECT* project, QZMEDIA* media) override {
    // The interface passes no window, so the thread's active window becomes the parent.
    return MediaProperties_ShowDialog(GetActiveWindow(), media, FALSE, project);
  }
};

}  // namespace

void MediaPoolServices_Install() {
  StabilizedFrames_Install();
  StabilizeTimeline_Install();
}

IMediaAddPropertiesPrompt* MediaPool_NewMediaPropertiesPrompt() {
  static NewMediaProperties prompt;
  return &prompt;
}

ITrackViewEventWindows* MediaPool_EventWindows() {
  static EventWindows windows;
  return &windows;
}

void MediaPoolServices_Uninstall() {
  // Taken down in the reverse order of the install.
  StabilizeTimeline_Uninstall();
  StabilizedFrames_Uninstall();
}
