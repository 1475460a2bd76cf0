// The project object's buses: how many of a kind, what the bus list holds at
// a place, new buses and assignable-effect sends added as the mixer's Insert
// Bus and Insert Assignable FX commands add them, and buses removed (all
// into the run's undo step).
#include <objbase.h>

#include "kernel/mixer/qzmixer.h"
#include "model/core/project.h"
#include "model/edit/buses.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/busundokinds.h"
#include "model/core/track.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "scripting/bstr.h"
#include "scripting/objectkeys.h"
#include "scripting/paths.h"
#include "scripting/project.h"

namespace {

// Kinds as scripts name them.
enum : LONG { kScriptBusKindBus = 1, kScriptBusKindFxSend = 2, kScriptBusKindVideo = 3, kScriptBusKindList = 4 };

// A bus-list entry's kind and the number scripts name it by: the video bus
// -2, the master -1, a bus its Tavro.Bus index, an FX send its own index.
void DescribeEntry(const QZPROJECT* project, LONG index, LONG* kind, LONG* number, bool* found) {
  *kind = 0;
  *number = 0;
  *found = index >= 0 && index < Project_GetBusListCount(project);
  if (!*found) return;
  if (index == 0) {
    *kind = kScriptBusKindVideo;
    *number = kScriptVideoBus;
    return;
  }
  MixerChannel* channel = Project_GetBusByListIndex(project, index);
  if (!channel) {
    *found = false;
    return;
  }
  switch (channel->GetKind()) {
    case kMixerBus:
      *kind = kScriptBusKindBus;
      *number = channel->GetIndex() - 1;  // the mixer counts buses from 1
      break;
    case kMixerFxSend:
      *kind = kScriptBusKindFxSend;
      *number = channel->GetIndex();
      break;
    case kMixerMaster:
      *number = kScriptMasterBus;
      break;
    default:
      *number = channel->GetIndex();
      break;
  }
}

}  // namespace

HRESULT ScriptProjectObject::BusCount(const ScriptArgs& args, VARIANT* result) {
  LONG kind = 0;
  const HRESULT hr = args.Long(0, &kind);
  if (FAILED(hr)) return hr;
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_FAIL;
  switch (kind) {
    case kScriptBusKindBus: return ScriptResult_Long(result, Project_GetBusCount(project));
    case kScriptBusKindFxSend: return ScriptResult_Long(result, Project_GetFxSendCount(project));
    case kScriptBusKindVideo: return ScriptResult_Long(result, 1);
    case kScriptBusKindList: return ScriptResult_Long(result, Project_GetBusListCount(project));
    default: return E_UNEXPECTED;
  }
}

HRESULT ScriptProjectObject::BusListEntry(bool wantNumber, const ScriptArgs& args, VARIANT* result) {
  LONG index = 0;
  const HRESULT hr = args.Long(0, &index);
  if (FAILED(hr)) return hr;
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_FAIL;
  LONG kind = 0, number = 0;
  bool found = false;
  DescribeEntry(project, index, &kind, &number, &found);
  if (!found) return E_FAIL;
  return ScriptResult_Long(result, wantNumber ? number : kind);
}

// AddBus(kind, plugIn): a bus (kind 1) or an assignable-effect send (kind 2,
// its chain holding the plug-in of the class id text when one is given);
// its number (a bus's Tavro.Bus index). E_FAIL at the mixer's limit.
HRESULT ScriptProjectObject::AddBus(const ScriptArgs& args, VARIANT* result) {
  LONG kind = 0;
  HRESULT hr = args.Long(0, &kind);
  if (FAILED(hr)) return hr;
  if (kind != kScriptBusKindBus && kind != kScriptBusKindFxSend) return E_NOTIMPL;
  CLSID plugIn{};
  bool withPlugIn = false;
  if (kind == kScriptBusKindFxSend && !args.IsNothing(1)) {
    BSTR text = nullptr;
    if (FAILED(hr = args.Text(1, &text))) return hr;
    const BstrBuffer buffer(text);
    SysFreeString(text);
    if (FAILED(CLSIDFromString(buffer.Text(), &plugIn))) return E_INVALIDARG;
    withPlugIn = true;
  }
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  QZPROJECT* project = change.Project();
  if (!project->audioProps) return E_FAIL;
  const bool bus = kind == kScriptBusKindBus;
  const int32_t next = bus ? Project_GetBusCount(project) : Project_GetFxSendCount(project);
  // The run's step takes the new channels back (the model's own step would
  // be a second one): the mixer's whole part, recorded once as the run found it.
  if (ScriptPath_UndoOpen(project)) UndoRecordProjectPart(project, kUndoProjectMixerPart, FALSE);
  if (bus) hr = Project_AddBus(project, kMixerBus, nullptr, FALSE);
  else if (withPlugIn) hr = Project_AddFxSendWithPlugIn(project, nullptr, plugIn, FALSE);
  else hr = Project_AddFxSendChannel(project, nullptr, FALSE);
  if (FAILED(hr)) return hr;
  if (hr != S_OK) return E_FAIL;  // the mixer holds no more of the kind
  Project_SetChanged(project, QZCHANGE_BUSES);
  if (FAILED(hr = NotifyChange())) return hr;
  return ScriptResult_Long(result, next);
}

// RemoveBus(listIndex): the bus or assignable-effect send at that place of
// the bus list; the tracks that fed or sent to it go to the master. The
// run's step keeps the mixer and every audio track as they were.
HRESULT ScriptProjectObject::RemoveBus(const ScriptArgs& args) {
  LONG index = 0;
  HRESULT hr = args.Long(0, &index);
  if (FAILED(hr)) return hr;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  QZPROJECT* project = change.Project();
  if (!project->audioProps || index <= 0 || index >= Project_GetBusListCount(project)) return E_FAIL;
  MixerChannel* channel = Project_GetBusByListIndex(project, index);
  if (!channel || (channel->GetKind() != kMixerBus && channel->GetKind() != kMixerFxSend)) return E_FAIL;
  if (ScriptPath_UndoOpen(project)) {
    UndoRecordProjectPart(project, kUndoProjectMixerPart, FALSE);
    for (int t = 0; project->tracks && t < project->tracks->count; ++t) {
      QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
      if (track && track->type == QZTRACK_AUDIO) UndoRecordTrack(project, track, kUndoKindTrackUnnamedPart, 0);
    }
  }
  hr = Project_RemoveBus(project, channel->GetIndex(), channel->GetKind(), FALSE);
  if (FAILED(hr)) return hr;
  if (hr != S_OK) return E_FAIL;
  Project_SetChanged(project, QZCHANGE_BUSES);
  return NotifyChange();
}
