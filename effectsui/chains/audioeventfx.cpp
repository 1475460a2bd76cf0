/*
 * Manages the plug-in graph that an audio event record owns through one counted reference.
 * Attaching and detaching go through AudioEvent_SetFxGraph, which keeps that count right; creating
 * and copying build a graph first and then hand it over there. Functions that edit the plug-ins in
 * place finish with a Commit on the graph.
 */
#include "effectsui/chains/audioeventfx.h"

#include "effectsui/chains/fxchainhelpers.h"
#include "effectsui/chains/fxviewcontext.h"
#include "model/services/fxwindows.h"
#include "kernel/audio/qzaudiofx.h"
#include "framework/appprefs.h"
#include "model/core/event.h"
#include "model/core/eventsubrecords.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/mixer/trackfx.h"
#include "model/services/audioengine.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"

namespace {

constexpr uint32_t kChangeEventChains = 0x800000;

// The pointer is borrowed: no reference is added, so callers that pass it on must add one.
CQzAudioGraph* GraphOf(const QZAUDIOEVENTREC* holder) {
  return holder ? static_cast<CQzAudioGraph*>(holder->fxGraph) : nullptr;
}

void Limit(CQzAudioGraph* graph) { graph->SetProperty(QZAUDIOGRAPH_PROP_MAXFILTERS, kAudioEventFxMaxPlugIns); }

}  // namespace

HRESULT AudioEvent_SetFxGraph(QZAUDIOEVENTREC* holder, CQzAudioGraph* graph) {
  if (!holder) return E_POINTER;
  CQzAudioGraph* old = GraphOf(holder);
  if (graph) {
    // The limit is set even when the graph is already attached, before the early return.
    Limit(graph);
    if (graph == old) return S_OK;
    graph->AddRef();
  }
  holder->fxGraph = graph;
  // The old graph is released last, when the record no longer points to it.
  if (old) old->Release();
  return S_OK;
}

CQzAudioGraph* AudioEvent_GetOrCreateFxGraph(QZAUDIOEVENTREC* holder) {
  if (!holder) return nullptr;
  if (CQzAudioGraph* graph = GraphOf(holder)) {
    graph->AddRef();
    return graph;
  }
  CQzAudioGraph* graph = nullptr;
  if (FAILED(QzAudio_CreateGraphObject(&graph)) || !graph) return nullptr;
  graph->Init();
  // A new graph ends with two references: the holder's, added here, and the creator's.
  AudioEvent_SetFxGraph(holder, graph);
  return graph;  // the creator's reference goes to the caller
}

int AudioEvent_PlugInCount(const QZAUDIOEVENTREC* holder) {
  CQzAudioGraph* graph = GraphOf(holder);
  return graph ? graph->Count() : 0;
}

HRESULT AudioEvent_GetPlugIn(QZAUDIOEVENTREC* holder, int index, IQzAudioFilter** plugin) {
  if (!plugin) return E_POINTER;
  *plugin = nullptr;
  CQzAudioGraph* graph = GraphOf(holder);
  // With 3 plug-ins, index 2 passes and index 3 is refused.
  if (!graph || index < 0 || graph->Count() < index + 1) return E_NOINTERFACE;
  return Graph_GetPlugIn(graph, plugin, index);
}

HRESULT AudioEvent_ClearFx(QZAUDIOEVENTREC* holder) {
  CQzAudioGraph* graph = GraphOf(holder);
  if (!graph) return S_FALSE;
  HRESULT hr = S_OK;
  // Plug-ins go from the end, so the count alone gives the next index. The first failure stops the
  // loop; the commit and the change mark still follow for what was removed.
  while (graph->Count() > 0 && SUCCEEDED(hr)) {
    IQzAudioFilter* plugin = nullptr;
    hr = Graph_GetPlugIn(graph, &plugin, graph->Count() - 1);
    if (SUCCEEDED(hr) && plugin) {
      hr = graph->RemoveFilter(plugin);
      plugin->Release();
    } else {
      // A failed or empty fetch must end the loop, as the count would not fall.
      hr = E_FAIL;
    }
  }
  graph->Commit();
  Project_SetChanged(App_CurrentProject, kChangeEventChains);
  return hr;
}

HRESULT AudioEvent_CopyFx(QZAUDIOEVENTREC* target, const QZAUDIOEVENTREC* source) {
  if (!target || !source) return E_POINTER;
  CQzAudioGraph* from = GraphOf(source);
  if (!from || from->Count() == 0) {
    AudioEvent_SetFxGraph(target, nullptr);
    return S_FALSE;
  }
  void* copy = nullptr;
  const HRESULT hr = AudioGraph_Clone(from, &copy);
  CQzAudioGraph* graph = SUCCEEDED(hr) ? static_cast<CQzAudioGraph*>(copy) : nullptr;
  AudioEvent_SetFxGraph(target, graph);  // a failed copy leaves the target without a chain
  // Drops the clone's first reference, leaving the target as its owner.
  if (graph) graph->Release();
  return hr;
}

int AudioEvent_SetAllBypassed(QZAUDIOEVENTREC* holder, BOOL bypassed) {
  CQzAudioGraph* graph = GraphOf(holder);
  if (!graph) return 0;
  int changed = 0;
  for (int i = 0; i < graph->Count(); ++i) {
    IQzAudioFilter* plugin = nullptr;
    if (FAILED(Graph_GetPlugIn(graph, &plugin, i)) || !plugin) continue;  // one it cannot fetch is skipped
    // Both sides are reduced to true or false, so a nonzero value other than TRUE does not count
    // as a change.
    if ((plugin->GetBypass() != FALSE) != (bypassed != FALSE)) {
      plugin->SetBypass(bypassed);
      ++changed;
    }
    plugin->Release();
  }
  graph->Commit();
  return changed;
}

