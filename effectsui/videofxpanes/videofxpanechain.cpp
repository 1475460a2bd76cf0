// Changing a pane's chain as a whole: the plug-in chooser round trip and
// plug-ins dropped onto the pane.
#include <algorithm>
#include <cwchar>
#include <vector>

#include "effectsui/chains/fxviewcontext.h"
#include "effectsui/plugintree/pluginchooser.h"
#include "effectsui/videofx/videofxwindow.h"
#include "effectsui/videofxpanes/videofxpanechain.h"
#include "effectsui/videofxpanes/videofxpanehost.h"
#include "effectsui/videofxpanes/videofxuiinterfaces.h"
#include "effectsui/videofxpanes/videofxuipane.h"
#include "framework/appprefs.h"
#include "model/core/project.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "model/services/toolwindows.h"
#include "plumeengine/videopluginlist.h"
#include "ui/plugindragformat.h"

namespace {

constexpr int kMaxChain = 32;
constexpr uint32_t kProjectChangeChain = 0x8 | 0x800000;
constexpr uint32_t kRefreshVideoFx = 0x40000;
constexpr UINT IDS_VFXPANE_CHOOSER_TITLE = 16883;  // "Plug-In Chooser - %s"

void Announce(VideoFxUIPane* p) {
  Project_SetChanged(VideoFxOwner_Project(p->owner), kProjectChangeChain);
  RefreshFlags_Or(0, kRefreshVideoFx);
}

int Limit(int32_t kind) { return VideoFxOwner_IsSinglePlugin(kind) ? 1 : kMaxChain; }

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

int VideoFxUIPane_ClassifyDrop(VideoFxUIPane* p, const PlugInDrag& drag) {
  if (!p || !p->owner.owner) return 0;
  const std::vector<const PlugInDragItem*> plugIns = PlugInDrag_PlugIns(drag);
  if (plugIns.empty()) return 0;
  const PlugInDragRecord& first = plugIns.front()->record;
  if (!(first.flags & kPlugInDragVideo) || (first.flags & kPlugInDragFolder)) return 0;
  for (const PlugInDragItem& item : drag.items)
    if (item.record.kind == kPlugInDragPackage) return 2;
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
  if (kind != 1) return 1;
  CVideoEffectChain** slot = VideoFxOwner_ChainSlot(p->owner);
  if (!slot) return 1;
  int32_t index = -1, a = 0, b = 0;
  if (control) control->HitTestDropEx(x, y, &index, &a, &b);
  std::vector<CVideoPluginInstance*> made;
  for (const PlugInDragItem* item : PlugInDrag_PlugIns(drag)) {
    const PlugInDragRecord& r = item->record;
    if (!VideoFxUIPane_AcceptsClass(p->owner.kind, r.plugInClass)) continue;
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
  const int before = VideoEffectChain_Count(*slot);
  const bool replace = single && before > 0;
  if (made.empty() || (!replace && before + static_cast<int>(made.size()) > Limit(p->owner.kind))) {
    for (CVideoPluginInstance* m : made) delete m;
    if (control) control->SetDropMarker(-1, FALSE);
    return 1;
  }
  if (replace) made.resize(1, nullptr);
  if (SUCCEEDED(VideoFxUIPane_BeginEdit(p, replace ? kVfxPaneUndoReplace : kVfxPaneUndoAdd, nullptr, 0, TRUE))) {
    VideoFxUIPane_RecordOwner(p);
    if (!*slot) *slot = new CVideoEffectChain();
    if (replace) (*slot)->RemoveAll();
    int at = index < 0 || index > (*slot)->Count() ? (*slot)->Count() : index;
    const int first = at;
    for (CVideoPluginInstance* instance : made) {
      if (FAILED((*slot)->InsertInstance(instance, at))) {
        delete instance;
        continue;
      }
      instance->AttachToOwner(p->owner.owner, p->owner.kind, VideoFxOwner_Length(p->owner));
      ++at;
    }
    VideoFxUIPane_EndEdit(p, FALSE);
    VideoFxOwner_SetCurrentIndex(p->owner, first);
    Announce(p);
  } else {
    for (CVideoPluginInstance* m : made) delete m;
  }
  if (control) control->SetDropMarker(-1, FALSE);
  VideoFxUIPane_RefreshChainView(p);
  return 1;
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
  }
  PlugInChooser_FreeChain(chain, TRUE);
  p->state &= ~kVfxPaneReleased;
  const int count = VideoEffectChain_Count(*slot);
  VideoFxOwner_SetCurrentIndex(p->owner, count ? std::clamp(selected, 0, count - 1) : 0);
  VideoFxUIPane_RefreshChainView(p);
  Announce(p);
  return confirmed;
}
