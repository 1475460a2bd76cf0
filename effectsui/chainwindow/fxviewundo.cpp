/*
 * Turns a plug-in's settings into a byte string and back through a memory stream, and builds undo
 * steps from two such strings. Take stores the bytes and marks the snapshot pending; Commit uses
 * that mark up, reads the state again and compares. A snapshot thus yields at most one step, and
 * another edit needs a new Take first.
 */
#include "effectsui/chainwindow/fxviewundo.h"

#include <string>

#include "effectsui/chainwindow/fxviewtext.h"
#include "effectsui/chains/fxchainhelpers.h"
#include "effectsui/plugintree/pluginnames.h"
#include "effectsui/chains/fxviewcontext.h"
#include "kernel/audio/qzaudiofx.h"
#include "model/mixer/trackfx.h"

namespace {

HRESULT SaveState(CQzAudioGraph* graph, int index, std::string* out) {
  IQzAudioFilter* plugin = nullptr;
  HRESULT hr = Graph_GetPlugIn(graph, &plugin, index);
  if (FAILED(hr) || !plugin) return FAILED(hr) ? hr : E_FAIL;
  IStream* stream = nullptr;
  // TRUE ties the memory block to the stream: the last Release frees it, so the bytes are copied
  // out before then.
  hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (SUCCEEDED(hr)) hr = AudioFx_SaveState(plugin, stream);
  if (SUCCEEDED(hr)) {
    HGLOBAL memory = nullptr;
    GetHGlobalFromStream(stream, &memory);
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    const char* bytes = static_cast<const char*>(GlobalLock(memory));
    // The length comes from the stream, not the block, which may be larger; stray tail bytes would
    // make equal states compare as different.
    out->assign(bytes, static_cast<size_t>(stat.cbSize.QuadPart));
    GlobalUnlock(memory);
  }
  if (stream) stream->Release();
  plugin->Release();
  return hr;
}

HRESULT LoadState(CQzAudioGraph* graph, int index, const std::string& bytes) {
  IQzAudioFilter* plugin = nullptr;
  HRESULT hr = Graph_GetPlugIn(graph, &plugin, index);
  if (FAILED(hr) || !plugin) return FAILED(hr) ? hr : E_FAIL;
  IStream* stream = nullptr;
  hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  ULONG written = 0;
  if (SUCCEEDED(hr)) hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  if (SUCCEEDED(hr)) {
    const LARGE_INTEGER zero{};
    // Writing leaves the position at the end, where the plug-in would find nothing to read.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    hr = AudioFx_LoadState(plugin, stream);
  }
  if (stream) stream->Release();
  plugin->Release();
  return hr;
}

}  // namespace

HRESULT FxChainSnapshot_Take(FxChainSnapshot* snapshot, CQzAudioGraph* graph, int index) {
  if (!snapshot) return E_POINTER;
  snapshot->pending = false;
  snapshot->index = index;
  snapshot->bytes.clear();
  // With index -1, or 2 in a chain of two, nothing becomes pending and a later Commit returns
  // S_FALSE.
  if (!graph || index < 0 || index >= graph->Count()) return S_FALSE;
  const HRESULT hr = SaveState(graph, index, &snapshot->bytes);
  snapshot->pending = SUCCEEDED(hr);
  return hr;
}

HRESULT FxChainSnapshot_Commit(FxChainSnapshot* snapshot, FxViewContext* context, CQzAudioGraph* graph,
                               FxStepKind kind) {
  if (!snapshot || !snapshot->pending) return S_FALSE;
  // Cleared before the remaining checks, so an early return or a failure also uses the snapshot
  // up.
  snapshot->pending = false;
  if (!context || !graph || snapshot->index >= graph->Count()) return S_FALSE;
  // A plug-in driven by automation envelopes changes by itself: it is not compared.
  if (context->HasEnvelopesForPlugIn(snapshot->index)) return S_FALSE;
  std::string now;
  if (FAILED(SaveState(graph, snapshot->index, &now)) || now == snapshot->bytes) return S_FALSE;
  // The step records the owner as it was: the old state goes back in for the
  // record, then the new one is put back.
  wchar_t name[64];
  FxChain_PlugInDisplayName(graph, snapshot->index, name, 64);
  const std::wstring text = FxViewText_Step(kind, name);
  HRESULT hr = LoadState(graph, snapshot->index, snapshot->bytes);
  if (SUCCEEDED(hr)) {
    context->BeginUndoStep(kind == kFxStepPreset ? kFxUndoPreset : kFxUndoParameter, snapshot->index, TRUE,
                           text.c_str());
    hr = LoadState(graph, snapshot->index, now);
    // The argument is TRUE when the new state could not be put back.
    context->EndUndoStep(FAILED(hr));
    context->NoteChainChanged();
  }
  // Other success codes become S_OK, keeping S_FALSE for "no step recorded".
  return FAILED(hr) ? hr : S_OK;
}
