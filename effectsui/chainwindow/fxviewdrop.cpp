// Plug-in drags dropped on the plug-in chain window: the audio plug-ins of
// the drag go into the chain before the strip entry under the pointer, as
// one undo step. An audio FX package dropped on a track's, bus's or FX
// send's chain is applied over the chain (the first package of the drag);
// on an event's chain its plug-ins go in with their saved states as
// dropped plug-ins do. While a package that would be applied is dragged
// over the window, a frame round the strip shows that it takes the whole chain.
// A track's chain takes the plug-ins fit to be track effects (every plug-in
// while "Allow any FX as track insert" is on), as the timeline's track drop
// does, and none once the chain is full.
#include <ole2.h>

#include <vector>

#include "effectsui/chainwindow/fxview.h"
#include "effectsui/chainwindow/fxviewrecord.h"
#include "effectsui/controls/dropframe.h"
#include "effectsui/controls/fxviewstrip.h"
#include "framework/appprefs.h"
#include "model/mixer/trackfx.h"
#include "ui/plugindroptarget.h"

namespace {

// Whether the window's chain takes the dragged audio plug-in.
bool ChainTakes(const FxViewRecord* v, const PlugInDragItem& item) {
  if (v->kind != kFxTargetTrack) return true;
  return g_appPrefs.editing.allowAnyFxAsTrackInsert || (item.record.flags & kPlugInDragTrackOptimized);
}

bool TrackChainFull(const FxViewRecord* v) {
  return v->kind == kFxTargetTrack && v->graph && v->graph->Count() >= QZTRACK_MAX_AUDIO_FX;
}

// The dragged audio plug-ins the window's chain takes.
std::vector<const PlugInDragItem*> AudioPlugIns(const FxViewRecord* v, const PlugInDrag& drag) {
  std::vector<const PlugInDragItem*> out;
  if (TrackChainFull(v)) return out;
  for (const PlugInDragItem* item : PlugInDrag_PlugIns(drag))
    if (!(item->record.flags & kPlugInDragVideo) && ChainTakes(v, *item)) out.push_back(item);
  return out;
}

// The first audio package of the drag, or null.
const PlugInDragItem* AudioPackage(const PlugInDrag& drag) {
  for (const PlugInDragItem& item : drag.items)
    if (item.record.kind == kPlugInDragPackage && !(item.record.flags & kPlugInDragVideo)) return &item;
  return nullptr;
}

// Chains a package is applied over (an event's takes its plug-ins).
bool AppliesPackages(const FxViewRecord* v) {
  return v->kind == kFxTargetTrack || v->kind == kFxTargetBus || v->kind == kFxTargetFxSend;
}

// The strip entry before which a drop at the screen point lands.
int PositionAt(FxViewRecord* v, POINTL point) {
  POINT at{point.x, point.y};
  ScreenToClient(v->strip, &at);
  const int hit = static_cast<int>(SendMessageW(v->strip, kFxStripHitTest, 0, reinterpret_cast<LPARAM>(&at)));
  return hit >= 0 ? hit : v->entries;
}

void ShowHighlight(FxViewRecord* v, bool on) {
  if (v) DropFrame_Show(v->client, v->strip, &v->dropHighlight, on);
}

class FxViewDropTarget final : public PlugInDropTarget {
 protected:
  bool Takes(const PlugInDrag& drag, POINTL point) override {
    FxViewRecord* v = FxView_Record();
    if (!v || v->kind == kFxTargetNone) return false;
    if (AppliesPackages(v) && AudioPackage(drag)) {
      SendMessageW(v->strip, kFxStripHideMark, 0, 0);  // the package takes the whole chain
      ShowHighlight(v, true);
      return true;
    }
    ShowHighlight(v, false);
    if (AudioPlugIns(v, drag).empty()) return false;
    SendMessageW(v->strip, kFxStripShowMark, static_cast<WPARAM>(PositionAt(v, point)), 0);
    return true;
  }
  void Leave() override {
    if (FxViewRecord* v = FxView_Record()) {
      SendMessageW(v->strip, kFxStripHideMark, 0, 0);
      ShowHighlight(v, false);
    }
  }
  bool Place(const PlugInDrag& drag, POINTL point) override {
    FxViewRecord* v = FxView_Record();
    if (!v) return false;
    ShowHighlight(v, false);
    if (const PlugInDragItem* package = AppliesPackages(v) ? AudioPackage(drag) : nullptr)
      return FxView_ApplyPackage(package->record.classId, package->record.name) == S_OK;
    std::vector<CLSID> classes;
    std::vector<FxViewDropState> states;
    for (const PlugInDragItem* item : AudioPlugIns(v, drag)) {
      classes.push_back(item->record.classId);
      states.push_back(FxViewDropState{item->state.empty() ? nullptr : item->state.data(),
                                       static_cast<uint32_t>(item->state.size())});
    }
    return SUCCEEDED(FxView_DropPlugInStates(classes.data(), states.data(), static_cast<int>(classes.size()),
                                             PositionAt(v, point)));
  }
};

FxViewDropTarget* g_target = nullptr;

}  // namespace

void FxView_RegisterDropTarget(HWND client) {
  if (!g_target) g_target = new FxViewDropTarget();
  RegisterDragDrop(client, g_target);  // without OLE on the thread the target still serves in-process drags
}

void FxView_RevokeDropTarget(HWND client) { RevokeDragDrop(client); }

IDropTarget* FxView_GetDropTarget() {
  if (!FxView_Record() || !g_target) return nullptr;
  g_target->AddRef();
  return g_target;
}
