// Changing a pane's chain as a whole: the plug-in chooser round trip and
// plug-ins and FX packages dropped onto the pane.
#include <algorithm>
#include <cwchar>
#include <vector>

#include "effectsui/chains/fxviewcontext.h"
#include "effectsui/plugintree/fxpackageinfo.h"
#include "effectsui/plugintree/pluginchooser.h"
#include "effectsui/videofx/videofxwindow.h"
#include "effectsui/videofxpanes/videofxpanechain.h"
#include "effectsui/videofxpanes/videofxpanehost.h"
#include "effectsui/videofxpanes/videofxuiinterfaces.h"
#include "effectsui/videofxpanes/videofxuipane.h"
#include "framework/appprefs.h"
#include "effectsui/videofxpanes/videofxoutputhold.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "model/services/toolwindows.h"
#include "plumeengine/videopluginlist.h"
#include "ui/plugindragformat.h"

namespace {

constexpr int kVideoFxPaneChainMaxChain = 32;
constexpr uint32_t kProjectChangeChain = 0x8 | 0x800000;
constexpr uint32_t kRefreshVideoFx = 0x40000;
constexpr UINT IDS_VFXPANE_CHOOSER_TITLE = 16883;  // "Plug-In Chooser - %s"

void Announce(VideoFxUIPane* p) {
  Project_SetChanged(VideoFxOwner_Project(p->owner), kProjectChangeChain);
  RefreshFlags_Or(0, kRefreshVideoFx);
}

int Limit(int32_t kind) { return VideoFxOwner_IsSinglePlugin(kind) ? 1 : kVideoFxPaneChainMaxChain; }

}  // namespace

BOOL VideoFxUIPane_AcceptsClass(int32_t ownerKind, int32_t plugInClass) {
  switch (ownerKind) {
    case 1: return plugInClass != kVideoPlugInKindCompositor && plugInClass != kVideoPlugInKindTransition;
    case 2:
    case 3:
    case 4:
    case 6:
      return plugInClass != kVideoPlugInKindCompositor && plugInClass != kVideoPlugInKindTransition &&
             plugInClass != kVideoPlugInKindGenerator;
    case 5: return plugInClass == kVideoPlugInKindGenerator;
    case 7:
    case 8: return plugInClass == kVideoPlugInKindTransition;
    case 9:
    case 11: return plugInClass == kVideoPlugInKindCompositor;
    default: return FALSE;
  }
}

int32_t VideoFxUIPane_PackageKindFor(int32_t ownerKind) {
  switch (ownerKind) {
    case kVideoFxOwnerGenerator: return kFxPackageGenerator;
    case kVideoFxOwnerFadeIn:
    case kVideoFxOwnerFadeOut: return kFxPackageTransition;
    case kVideoFxOwnerEvent:
    case kVideoFxOwnerTrack:
    case kVideoFxOwnerTrackMask:
    case kVideoFxOwnerProject:
    case kVideoFxOwnerMedia: return kFxPackageVideoFilter;
    default: return 0;
  }
}

namespace {

// The first package record of the drag, or null when it carries none.
const PlugInDragItem* FirstPackage(const PlugInDrag& drag) {
  for (const PlugInDragItem& item : drag.items)
    if (item.record.kind == kPlugInDragPackage) return &item;
  return nullptr;
}

// The chain type of a dragged package: the store's word for it, else what the drag says.
int32_t PackageKind(const PlugInDragItem& package) {
  FxPackageInfo info{};
  if (FxPackage_FindById(package.record.classId, &info)) return info.kind;
  return package.record.plugInClass;
}

// The plug-ins of the package record at `index` of the drag, in their order.
std::vector<const PlugInDragItem*> MembersOf(const PlugInDrag& drag, const PlugInDragItem* package) {
  std::vector<const PlugInDragItem*> out;
  const int32_t index = static_cast<int32_t>(package - drag.items.data());
  for (const PlugInDragItem& item : drag.items)
    if (item.record.kind == kPlugInDragPlugIn && item.record.memberOf == index) out.push_back(&item);
  return out;
}

// New instances of the dragged plug-ins the owner takes, each with its saved
// state or, without one, at the preset the drag names.
std::vector<CVideoPluginInstance*> MakeInstances(int32_t ownerKind, const std::vector<const PlugInDragItem*>& items) {
  std::vector<CVideoPluginInstance*> made;
  for (const PlugInDragItem* item : items) {
    const PlugInDragRecord& r = item->record;
    if (!(r.flags & kPlugInDragVideo) || !VideoFxUIPane_AcceptsClass(ownerKind, r.plugInClass)) continue;
    HRESULT hr = S_OK;
    CVideoPluginInstance* instance = VideoFxInstance_FromRecord(r.idString, r.plugInClass, item->state.data(),
                                                                static_cast<uint32_t>(item->state.size()), &hr);
    if (!instance || FAILED(hr)) {
      delete instance;
      continue;
    }
    if (item->state.empty() && r.presetIndex > 0) VideoPluginInstance_ApplyPresetByIndex(instance, r.presetIndex);
    made.push_back(instance);
  }
  return made;
}

// Puts the instances into the owner's chain at the index (-1 the end), or in
// place of its one instance when `replace`, as one undo step with the preview
// outputs held; the instances are the chain's or freed afterwards. The index
// of the first one inserted, -1 when nothing changed.
int InsertInstances(VideoFxUIPane* p, std::vector<CVideoPluginInstance*> made, int index, bool replace) {
  CVideoEffectChain** slot = VideoFxOwner_ChainSlot(p->owner);
  const int before = slot ? VideoEffectChain_Count(*slot) : 0;
  if (replace && made.size() > 1) {
    for (size_t i = 1; i < made.size(); ++i) delete made[i];
    made.resize(1);
  }
  if (!slot || made.empty() || (!replace && before + static_cast<int>(made.size()) > Limit(p->owner.kind)) ||
      FAILED(VideoFxUIPane_BeginEdit(p, replace ? kVfxPaneUndoReplace : kVfxPaneUndoAdd, nullptr, 0, TRUE))) {
    for (CVideoPluginInstance* m : made) delete m;
    return -1;
  }
  VideoFxUIPane_RecordOwner(p);
  VideoFxPanes_HoldOutputs(TRUE);
  QZPROJECT* project = VideoFxOwner_Project(p->owner);
  const bool locked = project && SUCCEEDED(Project_Lock(project, QZLOCK_MODIFY));
  if (!*slot) *slot = new (std::nothrow) CVideoEffectChain();
  int at = -1, first = -1;
  if (*slot) {
    if (replace) (*slot)->RemoveAll();
    at = index < 0 || index > (*slot)->Count() ? (*slot)->Count() : index;
    first = at;
  }
  for (CVideoPluginInstance* instance : made) {
    if (!*slot || FAILED((*slot)->InsertInstance(instance, at))) {
      delete instance;
      continue;
    }
    instance->AttachToOwner(p->owner.owner, p->owner.kind, VideoFxOwner_Length(p->owner));
    ++at;
  }
  if (locked) Project_Unlock(project, QZLOCK_MODIFY);
  VideoFxPanes_HoldOutputs(FALSE);
  VideoFxUIPane_EndEdit(p, FALSE);
  Announce(p);
  return first;
}

}  // namespace

int VideoFxUIPane_ClassifyDrop(VideoFxUIPane* p, const PlugInDrag& drag) {
  if (!p || !p->owner.owner) return 0;
  if (const PlugInDragItem* package = FirstPackage(drag)) {
    const int32_t wanted = VideoFxUIPane_PackageKindFor(p->owner.kind);
    return (package->record.flags & kPlugInDragVideo) && wanted && PackageKind(*package) == wanted ? 2 : 0;
  }
  const std::vector<const PlugInDragItem*> plugIns = PlugInDrag_PlugIns(drag);
  if (plugIns.empty()) return 0;
  const PlugInDragRecord& first = plugIns.front()->record;
  if (!(first.flags & kPlugInDragVideo) || (first.flags & kPlugInDragFolder)) return 0;
  return VideoFxUIPane_AcceptsClass(p->owner.kind, first.plugInClass) ? 1 : 0;
}

LRESULT VideoFxUIPane_OnDrop(VideoFxUIPane* p, const PlugInDrag& drag, int x, int y, int phase) {
  const int kind = VideoFxUIPane_ClassifyDrop(p, drag);
  IVfxMainUI* control = p ? p->control : nullptr;
  const bool single = p && VideoFxOwner_IsSinglePlugin(p->owner.kind);
  switch (phase) {
    case kVfxDropOver:
      if (kind == 1) {
        int32_t index = -1;
        if (control) control->HitTestDrop(x, y, &index);
        if (control) single ? control->SetDropMarker(-1, TRUE) : control->SetDropMarker(index, FALSE);
        return kVfxDropCursorAccept;
      }
      if (kind == 2) {
        if (control) control->SetDropMarker(-1, TRUE);
        return 0;
      }
      if (control) control->SetDropMarker(-1, FALSE);
      return kVfxDropCursorRefuse;
    case kVfxDropLeave:
      if (control) control->SetDropMarker(-1, FALSE);
      return 0;
    case kVfxDropDrop: break;
    default: return 1;
  }
  if (kind == 1) {
    int32_t index = -1, a = 0, b = 0;
    if (control) control->HitTestDropEx(x, y, &index, &a, &b);
    CVideoEffectChain** slot = VideoFxOwner_ChainSlot(p->owner);
    const bool replace = single && slot && VideoEffectChain_Count(*slot) > 0;
    const int first = InsertInstances(p, MakeInstances(p->owner.kind, PlugInDrag_PlugIns(drag)), index, replace);
    if (first >= 0) VideoFxOwner_SetCurrentIndex(p->owner, first);
    if (control) control->SetDropMarker(-1, FALSE);
    VideoFxUIPane_RefreshChainView(p);
    return 1;
  }
  if (kind == 2) {
    if (control) control->SetDropMarker(-1, TRUE);
    // A package's plug-ins join an effect chain at its end; on a transition
    // slot its first transition takes the place of the one there. A generator
    // package makes no change here: its generator lives in a medium of its own.
    const PlugInDragItem* package = FirstPackage(drag);
    if (p->owner.kind != kVideoFxOwnerGenerator) {
      std::vector<CVideoPluginInstance*> made = MakeInstances(p->owner.kind, MembersOf(drag, package));
      if (single) {
        CVideoEffectChain** slot = VideoFxOwner_ChainSlot(p->owner);
        InsertInstances(p, std::move(made), -1, slot && VideoEffectChain_Count(*slot) > 0);
      } else {
        InsertInstances(p, std::move(made), -1, false);
      }
    }
    VideoFxOwner_SetCurrentIndex(p->owner, 0);
    if (control) control->SetDropMarker(-1, FALSE);
    VideoFxUIPane_RefreshChainView(p);
    return 1;
  }
  return 1;  // not taken: nothing changes
}

BOOL VideoFxUIPane_RunChooser(VideoFxUIPane* p) {
  if (!p || !p->owner.owner) return FALSE;
  CVideoEffectChain** slot = VideoFxOwner_ChainSlot(p->owner);
  if (!slot) return FALSE;
  const int32_t maximum = Limit(p->owner.kind);
  ChooserChain* chain = PlugInChooser_ChainFromVideo(*slot, maximum, VideoFxOwner_Length(p->owner));
  if (!chain) return FALSE;
  wchar_t title[400];
  swprintf(title, 400, FxText(IDS_VFXPANE_CHOOSER_TITLE, L"Plug-In Chooser - %ls"), VideoFxOwner_Label(p->owner.kind));
  int32_t selected = std::max(0, VideoFxOwner_GetCurrentIndex(p->owner));
  p->state |= kVfxPaneReleased;  // owner notices wait while the chooser runs
  const HRESULT hr = PlugInChooser_Open(ToolWindows_GetMainFrame(), title, VideoFxOwner_ChooserView(p->owner.kind),
                                        chain, nullptr, 1, &selected, nullptr, TRUE);
  BOOL confirmed = FALSE;
  if (hr == S_OK && (!VideoFxOwner_IsSinglePlugin(p->owner.kind) || chain->count > 0)) {
    confirmed = TRUE;
    VideoFxPanes_HoldOutputs(TRUE);
    QZPROJECT* project = VideoFxOwner_Project(p->owner);
    const bool locked = project && SUCCEEDED(Project_Lock(project, QZLOCK_MODIFY));
    if (!*slot) *slot = new CVideoEffectChain();
    (*slot)->RemoveAll();
    const int32_t plugInClass = VideoFxOwner_PluginKind(p->owner.kind);
    for (int i = 0; i < chain->count; ++i) {
      const ChooserEntry* e = PlugInChooser_Entry(chain, i);
      HRESULT one = S_OK;
      CVideoPluginInstance* instance = VideoFxInstance_FromRecord(e->idString, plugInClass, e->data1, e->data1Size, &one);
      if (!instance || FAILED(one)) {
        delete instance;
        if (e->data1) break;  // a kept plug-in that cannot be read back stops the rebuild
        continue;             // a chosen plug-in that is gone is left out
      }
      if (FAILED((*slot)->InsertInstance(instance))) {
        delete instance;
        break;
      }
      instance->AttachToOwner(p->owner.owner, p->owner.kind, VideoFxOwner_Length(p->owner));
    }
    if (locked) Project_Unlock(project, QZLOCK_MODIFY);
    VideoFxPanes_HoldOutputs(FALSE);
  }
  PlugInChooser_FreeChain(chain, TRUE);
  p->state &= ~kVfxPaneReleased;
  const int count = VideoEffectChain_Count(*slot);
  selected = count ? std::clamp(selected, 0, count - 1) : 0;
  // Pinned effects go back to their ends; the chosen one is followed.
  if (confirmed && count) selected = (*slot)->ReorderPinned(selected);
  VideoFxOwner_SetCurrentIndex(p->owner, selected);
  VideoFxUIPane_RefreshChainView(p);
  Announce(p);
  return confirmed;
}
