// The keyframe source of the video FX window's chain: one row per plug-in,
// its keyframes those of the plug-in's parameters (the host's own plug-ins
// key every animated parameter at a keyframe's time). Edits from the strip
// run through the window's undo protocol as keyframe steps.
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <map>
#include <set>
#include <vector>

#include "effectsui/chains/fxchainhelpers.h"
#include "effectsui/plugintree/pluginnames.h"
#include "effectsui/videofx/videofxparams.h"
#include "effectsui/videofx/videofxrecord.h"
#include "effectsui/videofx/videofxwindow.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "plumeengine/plumeparameter.h"
#include "preview/previewwindow/previewcalls.h"
#include "plumeengine/plumeparamrecord.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/videopluginlist.h"
#include "timeline/edit/keyframestrip/keyframeclipboard.h"
#include "timeline/edit/keyframestrip/keyframestrip.h"

namespace {

constexpr int kClipParams = 16;

// A keyframe on the clipboard: its time and the values of the plug-in's keyed parameters there.
struct ClipItem {
  int64_t time;
  int32_t count;
  int32_t reserved;
  double values[kClipParams][kVideoFxParamMaxValues];
};

VideoFxRecord* Window(KeyframeSourceDesc* desc) {
  VideoFxRecord* v = VideoFxView_Record();
  return v && desc->owner && v->owner.owner == desc->owner ? v : nullptr;
}

CVideoPluginInstance* Row(KeyframeSourceDesc* desc, int row) {
  VideoFxRecord* v = Window(desc);
  if (!v) return nullptr;
  if (row < 0) row = desc->currentRow;
  CVideoEffectChain* chain = VideoFxOwner_GetChain(v->owner);
  return chain ? chain->GetAt(row) : nullptr;
}

// The strip's drag anchors, by instance and keyframe index (its scratch space).
std::map<const void*, std::vector<int64_t>>& Anchors() {
  static std::map<const void*, std::vector<int64_t>> anchors;
  return anchors;
}

// The selected keyframes by instance and time: the plug-in's own keyframe list forgets its
// flags whenever it is rebuilt from the parameter curves.
std::map<const void*, std::set<int64_t>>& Selected() {
  static std::map<const void*, std::set<int64_t>> selected;
  return selected;
}

// The parameters a keyframe keys: the animated ones of the kinds held as numbers.
std::vector<CPlumePlugInParameter*> Keyed(CVideoPluginInstance* instance) {
  std::vector<CPlumePlugInParameter*> out;
  CPlumePlugIn* plugin = instance ? instance->GetPlumePlugIn() : nullptr;
  if (!plugin) return out;
  for (int i = 0; i < plugin->ParameterCount(); ++i) {
    CPlumePlugInParameter* p = plugin->ParameterAt(i);
    if (p && (p->flags & kPlumeParamAnimates) && VideoFxParam_Shape(p->kind).count > 0) out.push_back(p);
  }
  return out;
}

// Keys every keyed parameter at the time (and brings the instance's keyframe list up to date).
HRESULT KeyAt(CVideoPluginInstance* instance, int64_t time) {
  const std::vector<CPlumePlugInParameter*> params = Keyed(instance);
  if (params.empty()) return E_FAIL;
  for (CPlumePlugInParameter* p : params) {
    // A parameter's first keyframe away from the start keeps its value at the start in a key of its own,
    // so the start row stays where it was when the new keyframe changes.
    if (!p->curve && time != 0) instance->KeyParamByNameAtTime(p->name, 0);
    instance->KeyParamByNameAtTime(p->name, time);
  }
  return S_OK;
}

}  // namespace

namespace {

// The rows' names (and the clipboard format's: keyframes paste only onto the
// same plug-in).
void SetNameCalls(KeyframeSourceDesc* d) {
  d->GetName = [](KeyframeSourceDesc* desc, int row, wchar_t* buffer, int n) {
    CVideoPluginInstance* instance = Row(desc, row);
    if (!instance || !instance->descriptor || n <= 0) return;
    wchar_t id[200] = {};
    if (FAILED(instance->descriptor->GetIdString(id, 200))) return;
    swprintf(buffer, static_cast<size_t>(n), L"Ulvo Tavro Video FX Keyframes %ls", id);
  };
  d->GetRowName = [](KeyframeSourceDesc* desc, int row, wchar_t* buffer, int n) {
    buffer[0] = 0;
    CVideoPluginInstance* instance = Row(desc, row);
    if (!instance) return;
    wchar_t raw[260] = {};
    instance->GetName(raw, 260);
    PlugInName_GetDisplayName(raw, buffer, n);
  };
}

// The two states of a row's pre/post toggle.
constexpr int kToggleStateA = 3;  // an event's effect before its pan/crop; a track's before its motion
constexpr int kToggleStateB = 4;  // the other place

bool HasPlacement(const KeyframeSourceDesc* desc) {
  return desc->kind == kVideoFxOwnerEvent || desc->kind == kVideoFxOwnerTrack;
}

// An event's effects split at the pan/crop by the pinned-first flag, a
// track's at its motion by the pinned-last flag: the toggle of such a row
// moves the effect across; the project's other chains have no place to move.
int TogglePlacement(KeyframeSourceDesc* desc, int row) {
  VideoFxRecord* v = Window(desc);
  CVideoEffectChain* chain = v ? VideoFxOwner_GetChain(v->owner) : nullptr;
  if (!chain || !HasPlacement(desc) || row < 0 || row >= chain->Count()) return row;
  QZPROJECT* project = VideoFxOwner_Project(v->owner);
  VideoPreview_HoldOutputs();
  // A lock that stopped waiting still needs its release.
  if (project) Project_Lock(project, QZLOCK_MODIFY);
  const int moved = chain->TogglePin(row, desc->kind == kVideoFxOwnerEvent ? kVideoFxPinFirst : kVideoFxPinLast);
  if (project) Project_Unlock(project, QZLOCK_MODIFY);
  VideoPreview_ReleaseOutputs();
  if (project) Project_SetChanged(project, QZCHANGE_TRACK_EVENTS);
  return moved;
}

// The window follows the effect: its tabs in the new order, the effect current and shown.
void ShowSlot(KeyframeSourceDesc* desc, int row) {
  VideoFxRecord* v = Window(desc);
  if (!v) return;
  VideoFxView_FillTabs(v);
  v->current = -1;
  VideoFxView_Select(v, row);
  VideoFxView_Layout(v);
}

const KeyframeStripChainCalls kChainCalls = {TogglePlacement, ShowSlot};

// A row a plug-in: the pre/post toggle of an event's or a track's effect, the current row the window's.
void SetRowCalls(KeyframeSourceDesc* d) {
  d->GetRowButton = [](KeyframeSourceDesc* desc, int) {
    return static_cast<int>(HasPlacement(desc) ? kRowButtonPrePost : kRowButtonNone);
  };
  d->GetRowState = [](KeyframeSourceDesc* desc, int row) {
    CVideoPluginInstance* instance = Row(desc, row);
    if (!instance || !HasPlacement(desc)) return 0;
    if (desc->kind == kVideoFxOwnerEvent) return instance->IsPinnedFirst() ? kToggleStateA : kToggleStateB;
    return instance->IsPinnedLast() ? kToggleStateB : kToggleStateA;
  };
  d->SetRowState = [](KeyframeSourceDesc* desc, int row, int state) {
    CVideoPluginInstance* instance = Row(desc, row);
    if (!instance || !HasPlacement(desc)) return;
    if (desc->kind == kVideoFxOwnerEvent) instance->SetPinnedFirst(state == kToggleStateA);
    else instance->SetPinnedLast(state == kToggleStateB);
  };
  d->GetExtent = [](KeyframeSourceDesc* desc, int64_t* start) -> int64_t {
    VideoFxRecord* v = Window(desc);
    if (start) *start = v ? VideoFxOwner_Start(v->owner) : 0;
    return v ? VideoFxOwner_Length(v->owner) : 0;
  };
  d->GetRowCount = [](KeyframeSourceDesc* desc) {
    VideoFxRecord* v = Window(desc);
    CVideoEffectChain* chain = v ? VideoFxOwner_GetChain(v->owner) : nullptr;
    return chain ? chain->Count() : 0;
  };
  d->SetCurrentRow = [](KeyframeSourceDesc* desc, int row) {
    desc->currentRow = row;
    VideoFxRecord* v = Window(desc);
    if (v && row != v->current) {
      VideoFxView_Select(v, row);
      VideoFxView_Layout(v);
    }
  };
}

// The keyframes of a row are the plug-in's, their selection and anchors kept here.
void SetKeyframeCalls(KeyframeSourceDesc* d) {
  d->GetKeyframeCount = [](KeyframeSourceDesc* desc, int row) {
    CVideoPluginInstance* instance = Row(desc, row);
    return instance ? instance->GetKeyframeCount() : 0;
  };
  d->AddKeyframe = [](KeyframeSourceDesc* desc, int row, int64_t time) -> HRESULT {
    CVideoPluginInstance* instance = Row(desc, row);
    return instance ? KeyAt(instance, time) : E_FAIL;
  };
  d->DeleteKeyframe = [](KeyframeSourceDesc* desc, int row, int index) -> HRESULT {
    CVideoPluginInstance* instance = Row(desc, row);
    if (!instance || index < 0 || index >= instance->GetKeyframeCount()) return E_FAIL;
    const int64_t time = instance->GetKeyframeTime(index);
    if (!instance->DeleteKeyframe(index)) return E_FAIL;
    Selected()[instance].erase(time);
    return S_OK;
  };
  d->GetKeyframe = [](KeyframeRecord* out, KeyframeSourceDesc* desc, int row, int index) -> HRESULT {
    CVideoPluginInstance* instance = Row(desc, row);
    VideoFxKeyframeInfo info{};
    if (!instance || FAILED(instance->GetKeyframeInfo(&info, index))) return E_INVALIDARG;
    const auto& anchors = Anchors()[instance];
    *out = KeyframeRecord{info.time, static_cast<size_t>(index) < anchors.size() ? anchors[static_cast<size_t>(index)] : info.time,
                          kKeyframeLinear, Selected()[instance].count(info.time) ? kKeyframeSelected : 0u};
    return S_OK;
  };
  d->SetKeyframe = [](const KeyframeRecord* in, KeyframeSourceDesc* desc, int row, int index) -> HRESULT {
    CVideoPluginInstance* instance = Row(desc, row);
    VideoFxKeyframeInfo info{};
    if (!instance || FAILED(instance->GetKeyframeInfo(&info, index))) return E_INVALIDARG;
    std::set<int64_t>& selected = Selected()[instance];
    selected.erase(info.time);
    if (in->flags & kKeyframeSelected) selected.insert(in->time);
    info.time = in->time;
    info.flags = (info.flags & ~kVideoFxKeyInfoSelected) | ((in->flags & kKeyframeSelected) ? kVideoFxKeyInfoSelected : 0u);
    auto& anchors = Anchors()[instance];
    if (anchors.size() <= static_cast<size_t>(index)) anchors.resize(static_cast<size_t>(index) + 1);
    anchors[static_cast<size_t>(index)] = in->anchorTime;
    return FAILED(instance->SetKeyframeInfo(&info, index)) ? E_FAIL : S_OK;
  };
}

// A keyframe on the clipboard holds the values of the keyed parameters. The
// block is the keyframe count (32 bits) followed by the records, so another
// run of the program pastes what this one copied.
void SetClipboardCalls(KeyframeSourceDesc* d) {
  d->GetClipboardItemSize = [](KeyframeSourceDesc*) { return static_cast<int>(sizeof(ClipItem)); };
  d->GetKeyframeDataSize = [](KeyframeSourceDesc*, int) { return static_cast<int>(sizeof(ClipItem)); };
  d->GetKeyframeData = [](void* buffer, int size, KeyframeSourceDesc* desc, int row, int index) -> HRESULT {
    CVideoPluginInstance* instance = Row(desc, row);
    if (!instance || size < static_cast<int>(sizeof(ClipItem))) return E_INVALIDARG;
    ClipItem item{};
    item.time = instance->GetKeyframeTime(index);
    for (CPlumePlugInParameter* p : Keyed(instance)) {
      if (item.count == kClipParams) break;
      VideoFxParam_Get(p, item.time, item.values[item.count++]);
    }
    memcpy(buffer, &item, sizeof item);
    return S_OK;
  };
  d->WriteClipboard = KeyframeClipboard_WriteCounted;
  d->ReadClipboard = KeyframeClipboard_ReadCounted;
  d->PasteKeyframe = [](KeyframeSourceDesc* desc, int row, int64_t time, int mode, const void* data) -> int64_t {
    ClipItem item{};
    memcpy(&item, data, sizeof item);
    CVideoPluginInstance* instance = Row(desc, row);
    const int64_t at = mode == kKeyframePasteAt ? time : item.time + time;
    if (instance && SUCCEEDED(KeyAt(instance, at))) {
      const std::vector<CPlumePlugInParameter*> params = Keyed(instance);
      for (size_t i = 0; i < params.size() && static_cast<int>(i) < item.count; ++i)
        VideoFxParam_Set(params[i], at, item.values[i]);
    }
    return item.time;
  };
}

// Edits run through the window's undo as keyframe steps.
void SetEditCalls(KeyframeSourceDesc* d) {
  d->BeginEdit = [](KeyframeSourceDesc* desc, int operation) {
    VideoFxRecord* v = Window(desc);
    if (!v) return 0;
    VideoFxView_BeginUndo(operation == kKeyframeUndoPrePost ? kVfxUndoChain : kVfxUndoKeyframe, nullptr, 0, TRUE);
    return 1;
  };
  d->PrepareEdit = [](KeyframeSourceDesc* desc) {
    if (!Window(desc)) return 0;
    VideoFxView_RecordOwner();
    return 1;
  };
  d->EndEdit = [](KeyframeSourceDesc* desc, BOOL changed) {
    if (!Window(desc)) return 0;
    VideoFxView_EndUndo(!changed);
    return 1;
  };
  d->OnEdited = [](KeyframeSourceDesc* desc) {
    if (VideoFxRecord* v = Window(desc)) VideoFxPage_Refresh(v);
  };
  d->OnCursorMoved = [](KeyframeSourceDesc* desc, int64_t, BOOL) -> BOOL {
    if (VideoFxRecord* v = Window(desc)) VideoFxPage_Refresh(v);
    return TRUE;
  };
}

}  // namespace

void VideoFxKeyframes_MakeSource(VideoFxRecord* v, KeyframeSourceDesc* d) {
  *d = KeyframeSourceDesc{};
  d->kind = static_cast<uint32_t>(v->owner.kind);
  d->owner = v->owner.owner;
  d->currentRow = v->current;
  SetNameCalls(d);
  SetRowCalls(d);
  SetKeyframeCalls(d);
  SetClipboardCalls(d);
  SetEditCalls(d);
  KeyframeStrip_SetChainCalls(&kChainCalls);
}
