/*
 * Builds, reads and edits the plug-in chain of an audio track. The track holds a chain object, the
 * chain object holds a graph, and PlugInAt numbers the plug-ins within that graph. Queries reach
 * the graph through ChainGraph, which creates nothing, while adding goes through
 * Track_GetAudioFxChain, which makes a missing chain. Graphs and plug-ins are handed out with a
 * reference that the receiver releases. Adding and removing change the graph under the project's
 * modify lock, with the undo records taken before the change and the notifications sent after it.
 */
#include "model/mixer/trackfx.h"

#include <float.h>
#include <mmreg.h>

#include <cstdlib>

#include "model/services/audioengine.h"
#include "model/mixer/fxautomationhook.h"
#include "model/services/recordinputs.h"
#include "model/services/transport.h"
#include "model/services/controlsurfacefeed.h"
#include "kernel/text/qzlang.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/fxenvelopes.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/services/undorecordkinds.h"

namespace {

constexpr UINT IDS_FX_CHAIN_STEP = 16237;
constexpr UINT IDS_FX_NOT_REGISTERED = 16882;
constexpr DWORD kNewGraphOptions = 0x20;

bool TrackFxIsAudio(const QZTRACK* track) { return track && track->type == QZTRACK_AUDIO; }

uint32_t Word(const void* pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }

void ResetFpuWhenAsked() {
  if (g_appPrefs.resetFpuParanoia) _fpreset();
}

// The plug-in n of a graph, counting plug-ins only.
HRESULT PlugInAt(CQzAudioGraph* graph, int n, IQzAudioFilter** out) {
  *out = nullptr;
  // Position filters take no number. With the filters A, position, B and n 1, A counts as 0 and is
  // released, the position filter is passed over and B is returned with its reference. Past the
  // last plug-in the answer is E_NOINTERFACE and a null pointer.
  if (n < 0) return E_NOINTERFACE;
  CQzAudioFilterEnum* walk = nullptr;
  HRESULT hr = graph->EnumFilters(&walk);
  if (FAILED(hr)) return hr;
  hr = E_NOINTERFACE;
  IQzAudioFilter* filter = nullptr;
  int index = 0;
  while (walk->Next(1, &filter, nullptr) == S_OK) {
    if (filter->IsPositionFilter()) {
      filter->Release();
      continue;
    }
    if (index++ == n) {
      *out = filter;
      hr = S_OK;
      break;
    }
    filter->Release();
  }
  walk->Release();
  return hr;
}

// Gives null for a null track, a track that is not audio and a track without a chain, so callers
// need a single test. A graph that is returned must be released.
CQzAudioGraph* ChainGraph(const QZTRACK* track) {
  CQzMixerTrackGraph* chain = Track_GetFxChainObject(track);
  CQzAudioGraph* graph = nullptr;
  if (!chain || FAILED(chain->GetGraph(&graph))) return nullptr;
  return graph;
}

// The result is a malloc copy that the caller frees, or null when memory runs out. A class without
// a node gets the resource text as its name.
wchar_t* NewPluginName(const CLSID& id) {
  const QZPLUGINNODE* node = QzPlugIn_FindNode(id);
  const wchar_t* source = node ? node->name : QzGetString(nullptr, IDS_FX_NOT_REGISTERED);
  if (!source) source = L"";
  int length = lstrlenW(source);
  auto* name = static_cast<wchar_t*>(std::malloc((length + 1) * sizeof(wchar_t)));
  if (name) lstrcpyW(name, source);
  return name;
}

}  // namespace

CQzMixerTrackGraph* Track_GetFxChainObject(const QZTRACK* track) {
  return TrackFxIsAudio(track) ? static_cast<CQzMixerTrackGraph*>(track->audio.fxChain) : nullptr;
}

// Gives 0 where there is no chain; Track_GetAudioFxCount tells that case apart with -1.
int Track_GetFxChainPluginCount(const QZTRACK* track) {
  CQzMixerTrackGraph* chain = Track_GetFxChainObject(track);
  return chain ? chain->GetPluginCount() : 0;
}

// There are three paths: a null graph takes the chain object down, an existing chain object takes
// the new graph, and otherwise a chain object is created, initialised, hooked up and bound. The
// caller's own reference to the graph is not released on any of them.
HRESULT Track_SetAudioFxGraph(QZTRACK* track, CQzAudioGraph* graph) {
  if (!track) return E_POINTER;
  if (!TrackFxIsAudio(track)) return E_FAIL;
  CQzMixerTrackGraph* chain = Track_GetFxChainObject(track);
  if (!graph) {
    if (!chain) return S_OK;
    // This callback was registered with the track pointer, so it is unhooked before the chain is
    // stopped and the track lets go of it.
    chain->SetCallback(nullptr, nullptr);
    chain->Stop();
    chain->SetGraph(nullptr);
    chain->Release();
    track->audio.fxChain = nullptr;
    return S_OK;
  }
  if (chain) return chain->SetGraph(graph);
  HRESULT hr = QzMixer_CreateTrackGraph2(&chain);
  if (FAILED(hr)) return hr;
  ResetFpuWhenAsked();
  WAVEFORMATEX format{};
  hr = Project_GetAudioFormats(track->project, &format, nullptr);
  if (SUCCEEDED(hr)) hr = chain->Init(&format, static_cast<uint64_t>(g_appPrefs.engine.engineTime), 0, 0);
  if (FAILED(hr)) {
    chain->Release();  // the track keeps no chain that could not start
    return hr;
  }
  chain->SetCallback(MixerFx_RecordAutomation, track);
  chain->SetEngineCallback(AudioEngine_OnTrackFxGraph, track);
  HRESULT bound = chain->SetGraph(graph);
  if (FAILED(bound)) {
    chain->Release();
    return bound;
  }
  // The track gets the pointer only after the graph is bound, so a failed setup leaves fxChain
  // null.
  track->audio.fxChain = chain;
  return hr;
}

// This can change the track: when there is no graph, it creates one and binds it through
// Track_SetAudioFxGraph. On success the reference from the creation passes to the caller; a step
// that fails releases it and gives null. Code that only wants to look should use ChainGraph.
CQzAudioGraph* Track_GetAudioFxChain(QZTRACK* track) {
  if (!TrackFxIsAudio(track)) return nullptr;
  ResetFpuWhenAsked();
  if (CQzAudioGraph* graph = ChainGraph(track)) return graph;
  CQzAudioGraph* graph = nullptr;
  if (FAILED(QzAudio_CreateGraphObject(&graph))) return nullptr;
  if (FAILED(graph->Init()) || FAILED(graph->SetProperty(QZAUDIOGRAPH_PROP_OPTIONS, kNewGraphOptions)) ||
      FAILED(Track_SetAudioFxGraph(track, graph))) {
    graph->Release();
    return nullptr;
  }
  return graph;
}

// Track_GetAudioFx makes the same walk but answers a missing chain with S_FALSE. Here it is
// E_NOINTERFACE, a failure code, so Track_SetFxPluginBypass can rely on FAILED before it uses the
// pointer.
HRESULT Track_GetFxPlugin(QZTRACK* track, int position, IQzAudioFilter** plugin) {
  if (!plugin) return E_POINTER;
  *plugin = nullptr;
  if (!Track_GetFxChainObject(track)) return E_NOINTERFACE;
  CQzAudioGraph* graph = ChainGraph(track);
  if (!graph) return E_FAIL;
  HRESULT hr = PlugInAt(graph, position, plugin);
  graph->Release();
  return hr;
}

HRESULT Track_SetFxPluginBypass(QZTRACK* track, int position, BOOL bypass) {
  IQzAudioFilter* plugin = nullptr;
  HRESULT hr = Track_GetFxPlugin(track, position, &plugin);
  if (FAILED(hr)) return hr;
  hr = plugin->SetBypass(bypass);
  plugin->Release();
  return hr;
}

// With -1 for a missing chain, range checks of the form n >= count refuse whatever n is not
// negative, and Track_CanAddAudioFx still says yes for an audio track that has no chain yet.
int Track_GetAudioFxCount(const QZTRACK* track) {
  if (!Track_GetFxChainObject(track)) return -1;
  return Track_GetFxChainPluginCount(track);
}

BOOL Track_HasAudioFxChain(const QZTRACK* track) { return Track_GetFxChainObject(track) != nullptr; }
BOOL Track_HasAudioFx(const QZTRACK* track) { return Track_GetAudioFxCount(track) > 0; }

BOOL Track_CanAddAudioFx(const QZTRACK* track) {
  return TrackFxIsAudio(track) && Track_GetAudioFxCount(track) < QZTRACK_MAX_AUDIO_FX;
}

// For callers that already hold the graph, whose reference stays with them.
HRESULT Graph_GetPlugIn(CQzAudioGraph* graph, IQzAudioFilter** plugin, int n) {
  if (!plugin) return E_POINTER;
  *plugin = nullptr;
  if (!graph) return E_POINTER;
  return PlugInAt(graph, n, plugin);
}

// A missing chain gives S_FALSE, which SUCCEEDED accepts although the plug-in is null, so callers
// have to compare with S_OK.
HRESULT Track_GetAudioFx(QZTRACK* track, IQzAudioFilter** plugin, int n) {
  if (!plugin) return E_POINTER;
  *plugin = nullptr;
  if (!Track_GetFxChainObject(track)) return S_FALSE;
  CQzAudioGraph* graph = ChainGraph(track);
  if (!graph) return E_FAIL;
  HRESULT hr = PlugInAt(graph, n, plugin);
  graph->Release();
  return hr;
}

// Turns the S_FALSE of Track_GetAudioFx into E_NOINTERFACE, so callers may test with FAILED. The
// plug-in is released after QueryInterface because the interface in out carries a reference of its
// own.
HRESULT Track_QueryAudioFx(QZTRACK* track, int n, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (n < 0 || n >= Track_GetAudioFxCount(track)) return E_NOINTERFACE;
  IQzAudioFilter* plugin = nullptr;
  HRESULT hr = Track_GetAudioFx(track, &plugin, n);
  if (hr != S_OK) return FAILED(hr) ? hr : E_NOINTERFACE;
  hr = plugin->QueryInterface(iid, out);
  plugin->Release();
  return hr;
}

// A plug-in without IMediaParams yields the failure of QueryInterface, and value is then left as
// it was.
HRESULT Track_GetAudioFxParam(QZTRACK* track, int n, DWORD index, float* value) {
  if (!value) return E_POINTER;
  IMediaParams* params = nullptr;
  HRESULT hr = Track_QueryAudioFx(track, n, __uuidof(IMediaParams), reinterpret_cast<void**>(&params));
  if (FAILED(hr)) return hr;
  hr = params->GetParam(index, value);
  params->Release();
  return hr;
}

HRESULT Track_SetAudioFxParam(QZTRACK* track, int n, DWORD index, float value) {
  IMediaParams* params = nullptr;
  HRESULT hr = Track_QueryAudioFx(track, n, __uuidof(IMediaParams), reinterpret_cast<void**>(&params));
  if (FAILED(hr)) return hr;
  hr = params->SetParam(index, value);
  params->Release();
  return hr;
}

// Lookup failures become E_FAIL whatever their cause. The id is cleared before the track is looked
// at, so a failed lookup leaves an empty class id.
HRESULT Track_GetAudioFxClassId(QZTRACK* track, int n, CLSID* id) {
  if (!id) return E_POINTER;
  *id = CLSID{};
  if (!track) return E_POINTER;
  if (n < 0 || n >= Track_GetAudioFxCount(track)) return E_FAIL;
  IQzAudioFilter* plugin = nullptr;
  HRESULT hr = Track_GetAudioFx(track, &plugin, n);
  if (hr != S_OK) return E_FAIL;
  hr = plugin->GetClassId(id);
  plugin->Release();
  return hr;
}

BOOL Track_HasBypassedAudioFx(QZTRACK* track) {
  CQzAudioGraph* graph = ChainGraph(track);
  if (!graph) return FALSE;
  BOOL found = FALSE;
  IQzAudioFilter* plugin = nullptr;
  // Each turn asks for the next number and walks the graph from its start. The loop ends at the
  // first bypassed plug-in or when PlugInAt finds no more.
  for (int n = 0; !found && PlugInAt(graph, n, &plugin) == S_OK; ++n) {
    found = plugin->GetBypass();
    plugin->Release();
  }
  graph->Release();
  return found;
}

HRESULT Track_SetAudioFxBypass(QZTRACK* track, int n, BOOL on) {
  if (!track) return E_POINTER;
  HRESULT hr = S_FALSE;
  if (Track_GetFxChainObject(track)) hr = Track_SetFxPluginBypass(track, n, on);
  Project_SetChanged(track->project, QZCHANGE_AUDIO_FX_REMOVED);
  return hr;
}

// The order matters: whether a chain exists is noted before Track_GetAudioFxChain can create one,
// and the undo records are taken before the graph changes. A failed add can then release a chain
// that this call made.
HRESULT Track_AddAudioFxByClassId(QZPROJECT* project, QZTRACK* track, const CLSID& id, BOOL undo, BOOL report) {
  if (!track) return E_POINTER;
  if (!TrackFxIsAudio(track)) return E_FAIL;
  if (!project) project = track->project;
  // With the limit at 32, a count of 31 passes and 32 is refused; -1, for no chain yet, passes
  // too.
  if (Track_GetAudioFxCount(track) > QZTRACK_MAX_AUDIO_FX - 1) return QZ_E_FXCHAINFULL;
  const bool hadChain = Track_HasAudioFxChain(track);
  CQzAudioGraph* graph = Track_GetAudioFxChain(track);
  if (!graph) return E_OUTOFMEMORY;

  wchar_t* name = NewPluginName(id);
  bool opened = false;
  if (undo) {
    // The later undo calls depend on this result, so a step that did not open is neither marked
    // nor ended.
    opened = UndoBegin(project, QZUNDO_OP_AUDIO_FX_CHAIN, QzGetString(nullptr, IDS_FX_CHAIN_STEP)) == S_OK;
    if (opened) {
      UndoRecordTrack(project, track, kUndoKindEnvelopes, 0);
      UndoRecordTrack(project, track, kUndoKindTrackFx, 0);
    }
  }
  HRESULT hr;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    hr = graph->AddByClassId(id, name ? name : L"No memory for name", -1);
  }
  graph->Release();
  std::free(name);

  if (FAILED(hr)) {
    if (!hadChain) Track_SetAudioFxGraph(track, nullptr);  // the track is left as it was
    if (opened) UndoEnd(project, TRUE);
    return hr;
  }
  if (opened) {
    UndoMarkModified(project);
    UndoEnd(project, FALSE);
  }
  if (report) ControlSurface_NotifyChange(kChangeKindFxChain, kChangeScopeAdded, kChangeFxAudioChain, track, Word(track));
  Project_SetChanged(project, QZCHANGE_AUDIO_FX_REMOVED | QZCHANGE_TRACK_FLAGS);
  return S_OK;
}

// Null arguments give E_POINTER; a bad index, a missing chain or a graph error gives S_FALSE. The
// undo records and the graph change share one lock here.
HRESULT Track_RemoveAudioFx(const AudioFxRemoveArgs* args) {
  if (!args || !args->track) return E_POINTER;
  QZTRACK* track = args->track;
  QZPROJECT* project = args->project ? args->project : track->project;
  const int n = args->n;
  // Taken before the removal, because Track_MoveFXEnvelopes is given the old number of plug-ins.
  const int count = Track_GetAudioFxCount(track);
  if (n < 0 || n >= count) return S_FALSE;

  IQzAudioFilter* plugin = nullptr;
  bool opened = false;
  HRESULT hr;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    if (args->undo) {
      opened = UndoBegin(project, QZUNDO_OP_AUDIO_FX_CHAIN, QzGetString(nullptr, IDS_FX_CHAIN_STEP)) == S_OK;
      if (opened) {
        UndoRecordTrack(project, track, kUndoKindEnvelopes, 0);
        UndoRecordTrack(project, track, kUndoKindTrackFx, 0);
      }
    }
    CQzAudioGraph* graph = ChainGraph(track);
    hr = graph ? PlugInAt(graph, n, &plugin) : E_FAIL;
    if (hr == S_OK) hr = graph->RemoveFilter(plugin);
    if (graph) graph->Release();
    if (hr == S_OK) Track_MoveFXEnvelopes(track, n, -1, count);  // the plug-in's envelopes go with it
  }
  if (hr != S_OK) {
    if (opened) UndoEnd(project, TRUE);
    if (plugin) plugin->Release();
    return S_FALSE;
  }
  if (opened) {
    UndoMarkModified(project);
    UndoEnd(project, FALSE);
  }
  // The reference from PlugInAt is kept until after this call, so the address passed here still
  // belongs to a live object.
  ControlSurface_NotifyChange(kChangeKindFxChain, kChangeScopeRemoved, kChangeFxAudioChain, track, 0, Word(plugin));
  Project_SetChanged(project, QZCHANGE_AUDIO_FX_REMOVED | QZCHANGE_TRACK_FLAGS);
  plugin->Release();
  return S_OK;
}

// Here reported only goes into the notification. The revision is bumped by each commit of a chain,
// but the change bit is posted only when fxChainChanged goes from 0 to 1.
HRESULT FxChain_CommitChange(void* reported, QZAUDIOTRACKSETTINGS* settings, BOOL report) {
  if (!settings || !settings->fxChain) return S_FALSE;
  auto* chain = static_cast<CQzMixerTrackGraph*>(settings->fxChain);
  HRESULT hr = chain->Commit();
  Revision_Bump(settings->fxChainRevision);
  if (!settings->fxChainChanged) {
    settings->fxChainChanged = 1;
    Project_SetChanged(App_CurrentProject, QZCHANGE_TRACK_FLAGS);
  }
  if (report) ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeFxChain, kChangeObjectAudioTrack, reported);
  return hr;
}

// The envelopes are rebound whatever the commit returned, and the caller gets the commit's result.
HRESULT Track_CommitAudioFxChain(QZTRACK* track) {
  if (!track) return E_POINTER;
  if (!TrackFxIsAudio(track)) return S_FALSE;
  HRESULT hr = FxChain_CommitChange(track, &track->audio, TRUE);
  // The FX envelopes follow their plug-ins to where the edit left them.
  if (CQzAudioGraph* graph = ChainGraph(track)) {
    {
      ProjectLockGuard lock(track->project, QZLOCK_MODIFY);
      EnvelopeList_RebindFxEnvelopes(&track->envelopes, graph);
    }
    graph->Release();
  }
  return hr;
}

// Does nothing unless something is playing. The track is held before the lock is taken and let go
// after it ends, also when the rebuild fails, so no path leaves it held.
HRESULT Track_RebuildAudioGraph(QZPROJECT* project, QZTRACK* track) {
  if (!track) return E_POINTER;
  if (!TransportClient_IsPlayingAny()) return S_OK;
  if (!project) project = track->project;
  HRESULT hr = AudioEngine_HoldTrack(track, 1);
  if (FAILED(hr)) return hr;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    hr = AudioEngine_RebuildTrackStream(project, track);
  }
  AudioEngine_HoldTrack(track, 0);
  return hr;
}

HRESULT Track_GetAudioFxChainState(QZTRACK* track) {
  CQzMixerTrackGraph* chain = Track_GetFxChainObject(track);
  return chain ? chain->GetState() : S_FALSE;
}

uint32_t Track_UpdateArmedFxWord(QZTRACK* track) {
  if (!TrackFxIsAudio(track)) return 0;
  CQzMixerTrackGraph* chain = Track_GetFxChainObject(track);
  // The && binds tighter than the ?:, so the state is read only for an armed track with a chain.
  // Otherwise 0 overwrites the earlier word.
  track->audio.armedFxWord = (track->flags & QZTRACK_F_ARMED) && chain ? chain->GetArmedFxState() : 0;
  return track->audio.armedFxWord;
}

void Track_SetEngineIndicators(QZTRACK* track, int32_t bit0, int32_t bit1) {
  if (!TrackFxIsAudio(track)) return;
  int32_t* words = track->audio.engineIndicators;
  // The comparison has to come before the two writes. Equal values post no change bit.
  bool changed = words[0] != bit0 || words[1] != bit1;
  words[0] = bit0;
  words[1] = bit1;
  if (changed) Project_SetChanged(App_CurrentProject, QZCHANGE_TRACK_FLAGS);
}
