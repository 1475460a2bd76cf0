// Plug-in drags dropped on the video FX window: the video plug-ins of the
// drag of the kind the owner takes go into the chain before the tab under
// the pointer, as one undo step. The video output and media chains take a
// dragged video filter package whole (applied after their effects as one
// step, with the package error box when it does not load whole); the other
// owners take a package's plug-ins with their saved states, as plug-ins.
// A package, and the one plug-in of a transition or generator, that the
// window would take is shown by a frame round the tab row while it is
// dragged over; other plug-ins by the insertion mark between the tabs.
#include <ole2.h>

#include <vector>

#include "effectsui/controls/dropframe.h"
#include "effectsui/controls/fxviewstrip.h"
#include "effectsui/videofx/videofxowner.h"
#include "effectsui/videofx/videofxrecord.h"
#include "effectsui/videofx/videofxwindow.h"
#include "kernel/videofx/qzfxpackage.h"
#include "ui/fxpackagebox.h"
#include "ui/plugindroptarget.h"

namespace {

std::vector<const PlugInDragItem*> VideoPlugIns(const PlugInDrag& drag, int32_t ownerKind) {
  std::vector<const PlugInDragItem*> out;
  const int32_t kind = VideoFxOwner_PluginKind(ownerKind);
  // An owner that takes packages whole takes their plug-ins with them.
  const bool packagesWhole = VideoFxView_TakesPackages() != FALSE;
  for (const PlugInDragItem* item : PlugInDrag_PlugIns(drag)) {
    if (!(item->record.flags & kPlugInDragVideo)) continue;
    if (packagesWhole && item->record.memberOf != -1) continue;
    const int32_t own = item->record.plugInClass;
    // Effects of the classes 1, 2 and 12 all go into effect chains.
    const bool fits = kind == 2 ? (own == 1 || own == 2 || own == 12) : own == kind;
    if (fits) out.push_back(item);
  }
  return out;
}

int PositionAt(VideoFxRecord* v, POINTL point) {
  POINT at{point.x, point.y};
  ScreenToClient(v->tabs, &at);
  const int hit = static_cast<int>(SendMessageW(v->tabs, kFxStripHitTest, 0, reinterpret_cast<LPARAM>(&at)));
  return hit;  // -1: past the tabs, the end
}

// Owners of one plug-in: the generator and the two transitions.
bool SinglePlugIn(int32_t kind) {
  return kind == kVideoFxGeneratorChain || kind == kVideoFxTransitionIn || kind == kVideoFxTransitionOut;
}

void ShowFrame(VideoFxRecord* v, bool on) {
  if (v) DropFrame_Show(v->client, v->tabs, &v->dropFrame, on);
}

class VideoFxDropTarget final : public PlugInDropTarget {
 protected:
  bool Takes(const PlugInDrag& drag, POINTL point) override {
    VideoFxRecord* v = VideoFxView_Record();
    if (!v) return false;
    if (VideoPlugIns(drag, v->owner.kind).empty()) {
      const bool takes = VideoFxView_TakesPackages() && FxPackageBox_Offers(drag, kFxPackageVideoFilter);
      SendMessageW(v->tabs, kFxStripHideMark, 0, 0);
      ShowFrame(v, takes);
      return takes;
    }
    if (SinglePlugIn(v->owner.kind)) {
      ShowFrame(v, true);
      return true;
    }
    ShowFrame(v, false);
    const int at = PositionAt(v, point);
    SendMessageW(v->tabs, kFxStripShowMark, static_cast<WPARAM>(at >= 0 ? at : v->tabCount), 0);
    return true;
  }
  void Leave() override {
    if (VideoFxRecord* v = VideoFxView_Record()) {
      SendMessageW(v->tabs, kFxStripHideMark, 0, 0);
      ShowFrame(v, false);
    }
  }
  bool Place(const PlugInDrag& drag, POINTL point) override {
    VideoFxRecord* v = VideoFxView_Record();
    ShowFrame(v, false);
    const bool packages = VideoFxView_ApplyDroppedPackages(drag) > 0;
    v = VideoFxView_Record();
    if (!v) return packages;
    std::vector<VideoFxDrop> drops;
    for (const PlugInDragItem* item : VideoPlugIns(drag, v->owner.kind))
      drops.push_back(VideoFxDrop{item->record.idString, item->record.plugInClass,
                                  item->state.empty() ? nullptr : item->state.data(),
                                  static_cast<uint32_t>(item->state.size())});
    const bool plugIns =
        !drops.empty() && VideoFxView_InsertDropped(drops.data(), static_cast<int>(drops.size()), PositionAt(v, point)) > 0;
    return packages || plugIns;
  }
};

VideoFxDropTarget* g_videoFxDropTarget = nullptr;

}  // namespace

void VideoFxView_RegisterDropTarget(HWND client) {
  if (!g_videoFxDropTarget) g_videoFxDropTarget = new VideoFxDropTarget();
  RegisterDragDrop(client, g_videoFxDropTarget);
}

void VideoFxView_RevokeDropTarget(HWND client) { RevokeDragDrop(client); }

IDropTarget* VideoFxView_GetDropTarget() {
  if (!VideoFxView_Record() || !g_videoFxDropTarget) return nullptr;
  g_videoFxDropTarget->AddRef();
  return g_videoFxDropTarget;
}
