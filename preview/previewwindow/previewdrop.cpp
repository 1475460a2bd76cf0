#include "preview/previewwindow/previewdrop.h"

#include <vector>

#include "kernel/base/qzservice.h"
#include "model/core/projectaccessors.h"
#include "model/services/fxwindows.h"
#include "model/services/videoeffects.h"
#include "plumeengine/videopluginlist.h"
#include "preview/previewwindow/previewcalls.h"
#include "preview/previewwindow/previewpackagedrop.h"
#include "preview/previewwindow/previewwindow.h"
#include "ui/plugindroptarget.h"
#include "video/edits/videofxedits.h"

namespace {

constexpr int kNoPackage = -1;

QzService<IPreviewDropFallback> g_fallback;  // none: other drags are refused

// The drag's plug-ins the output chain takes, as the add operation's choices.
std::vector<VideoFxChoice> OutputChoices(const PlugInDrag& drag) {
  std::vector<VideoFxChoice> choices;
  for (const PlugInDragItem* item : PlugInDrag_PlugIns(drag)) {
    const PlugInDragRecord& r = item->record;
    if (!(r.flags & kPlugInDragVideo) || (r.flags & kPlugInDragFolder) || r.memberOf != kNoPackage) continue;
    if (r.plugInClass == kVideoFxKindTransition || r.plugInClass == kVideoFxKindCompositor) continue;
    const VideoPlugInDescriptor* descriptor = VideoPluginList_FindById(r.idString, r.plugInClass);
    // A plug-in found by a class id or a filter's name: its own kind decides.
    if (!descriptor || descriptor->GetKind() == kVideoFxKindTransition || descriptor->GetKind() == kVideoFxKindCompositor)
      continue;
    VideoFxChoice choice{};
    choice.flags = kVideoFxChoiceUsable;
    choice.descriptor = descriptor;
    choice.presetIndex = r.presetIndex;
    lstrcpynW(choice.name, r.name, ARRAYSIZE(choice.name));
    choice.descriptorKind = r.plugInClass;
    choices.push_back(choice);
  }
  return choices;
}

class PreviewDropTarget final : public PlugInDropTarget {
 public:
  explicit PreviewDropTarget(VideoPreviewWindow* w) : window_(w) {}

 protected:
  bool Takes(const PlugInDrag& drag, POINTL) override {
    return Project() && (!OutputChoices(drag).empty() || PreviewPackages_Offered(drag));
  }
  IDropTarget* Fallback() override {
    IPreviewDropFallback* fallback = g_fallback.Installed();
    return fallback ? fallback->Target() : nullptr;
  }
  bool Place(const PlugInDrag& drag, POINTL) override {
    QZPROJECT* project = Project();
    const std::vector<VideoFxChoice> choices = OutputChoices(drag);
    std::vector<const VideoFxChoice*> list;
    for (const VideoFxChoice& c : choices) list.push_back(&c);
    const bool added =
        !list.empty() &&
        SUCCEEDED(VideoFx_AddToOutputChain(project, list.data(), static_cast<int>(list.size()), kVideoFxAppend));
    const bool applied = PreviewPackages_Apply(project, drag, window_->window);
    if (!added && !applied) return false;
    VideoPreview_UpdateToolbar(0);
    if (window_->statusWindow) InvalidateRect(window_->statusWindow, nullptr, FALSE);
    VideoPreview_ShowFrameAt(-1, -1, 0, 1);
    if (added) {
      const VideoFxTarget target{kVideoFxOutputChain, project, Project_GetVideoOutputFXCurrent(project, 0, 0)};
      VideoFxWindow_OpenTarget(&target, 0);
    }
    return true;
  }

 private:
  QZPROJECT* Project() const { return window_ ? window_->ownerRecords[0].project : nullptr; }

  VideoPreviewWindow* window_;
};

}  // namespace

void PreviewDrop_Register(VideoPreviewWindow* w, HWND picture) {
  if (!w || !picture) return;
  auto* target = new PreviewDropTarget(w);
  // Without OLE on the thread nothing can be dropped; the window goes on without it.
  RegisterDragDrop(picture, target);
  target->Release();
}

IPreviewDropFallback* PreviewDrop_InstallFallback(IPreviewDropFallback* fallback) {
  return g_fallback.Install(fallback);
}

void PreviewDrop_Revoke(HWND picture) {
  if (picture) RevokeDragDrop(picture);
}
