/*
 * Builds an effect graph in two steps, handing it out only once Init has succeeded, and sets its
 * enable switch before its option word, stopping at the first failure.
 */
#include "kernel/mixer/qzmixergraph.h"

HRESULT Mixer_CreateGraph(CQzAudioGraph** graph) {
  if (!graph) return E_POINTER;
  *graph = nullptr;
  CQzAudioGraph* made = nullptr;
  HRESULT hr = QzAudio_CreateGraphObject(&made);
  if (FAILED(hr)) return hr;
  hr = made->Init();
  if (FAILED(hr)) {
    // The caller gets null on failure, so the reference is dropped here.
    made->Release();
    return hr;
  }
  *graph = made;
  return S_OK;
}

HRESULT Mixer_PrepareGraph(CQzAudioGraph* graph, BOOL enabled, DWORD options) {
  if (!graph) return E_POINTER;
  HRESULT hr = graph->SetProperty(QZAUDIOGRAPH_PROP_ENABLED, enabled ? 1 : 0);
  return FAILED(hr) ? hr : graph->SetProperty(QZAUDIOGRAPH_PROP_OPTIONS, options);
}
