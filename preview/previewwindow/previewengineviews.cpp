#include "preview/previewwindow/previewengineviews.h"

#include "preview/previewwindow/previewcalls.h"
#include "preview/previewwindow/previewwindow.h"

namespace {

constexpr int32_t kCursorTime = -1;      // the main timeline's cursor
constexpr int32_t kEveryOutput = -1;
constexpr int32_t kRedraw = 1;

}  // namespace

bool PreviewEngineViews::PreviewExists() { return VideoPreview_Get() != nullptr; }

void PreviewEngineViews::ShowFrameAtCursor() { VideoPreview_ShowFrameAt(kCursorTime, kEveryOutput, 0, kRedraw); }

void PreviewEngineViews::ShowCurrentFrameWhenIdle() {
  const VideoPreviewWindow* w = VideoPreview_Get();
  if (w && !w->refreshSuspended) VideoPreview_RefreshIfIdle();
}

void PreviewEngineViews::RelayoutPreview() { VideoPreview_Relayout(0, 1); }
