/*
 * Moves channel graphs between streams and the kernel mixer: it loads one as a channel's FX chain
 * or second graph, saves one to a memory stream, and applies a list of stored graphs. Both apply
 * calls load through the same size limit and hold an engine reference of their own. S_FALSE from
 * the loader means that no graph was stored and goes back to the caller as it is, so they test for
 * S_OK and not just for success.
 */
#include "model/mixer/mixergraphstream.h"

#include "model/services/hostmixer.h"
#include "kernel/vocabulary/results.h"
#include "model/mixer/audiographstream.h"
#include "model/mixer/channellist.h"

namespace {

// The graph stored in the first `size` bytes of the stream.
HRESULT LoadGraph(IStream* stream, uint32_t size, CQzAudioGraph** graph) {
  *graph = nullptr;
  if (!stream || !size) return S_FALSE;
  if (size > kMixerRecordMaxGraph) return QZ_E_MALFORMED;
  LARGE_INTEGER zero{};
  // Loading starts at the beginning wherever the stream was left; a stream just written by
  // MixerGraph_SaveToStream stands at its end.
  HRESULT hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  return FAILED(hr) ? hr : AudioGraphStream_Load(stream, graph);
}

// The caller's engine, or the host mixer's (referenced).
HRESULT EngineOf(QzMixerEngine* given, QzMixerEngine** engine) {
  if (given) {
    // The extra reference lets callers release the engine in the same way whether it was given or
    // queried.
    given->AddRef();
    *engine = given;
    return S_OK;
  }
  return HostMixer_QueryInterface(IID_IQzKernelMixer, reinterpret_cast<void**>(engine));
}

}  // namespace

HRESULT MixerChannel_ApplyFxGraphStream(MixerChannel* channel, CQzAudioGraph** out, QzMixerEngine* given,
                                        int32_t index, IStream* stream, uint32_t size) {
  if (out) *out = nullptr;
  if (!channel) return E_POINTER;
  // A negative index skips this check. Otherwise a stale position is refused: index 3 for a
  // channel now at 5 gives E_INVALIDARG and changes nothing.
  if (index >= 0 && index != channel->GetEngineHandle()) return E_INVALIDARG;
  CQzAudioGraph* graph = nullptr;
  HRESULT hr = LoadGraph(stream, size, &graph);
  // S_FALSE has to leave here too, because `graph` is still null then and the code below
  // dereferences it.
  if (hr != S_OK) return hr;
  QzMixerEngine* engine = nullptr;
  hr = EngineOf(given, &engine);
  if (SUCCEEDED(hr)) {
    hr = engine->AttachFxChain(channel, graph);
    engine->Release();
  }
  // The caller gets a reference of its own, since the one from loading is dropped just below.
  if (SUCCEEDED(hr) && out) {
    graph->AddRef();
    *out = graph;
  }
  graph->Release();
  return hr;
}

HRESULT MixerChannel_ApplyMixerGraphStream(QzMixerEngine* given, IStream* stream, int32_t channelIndex,
                                           uint32_t size) {
  QzMixerEngine* engine = nullptr;
  HRESULT hr = EngineOf(given, &engine);
  if (FAILED(hr)) return hr;
  QzMixer* mixer = engine->GetChannelSet();
  // A missing channel set and a position outside 0 to count - 1 both end as a null channel,
  // reported as QZ_E_NOTFOUND without reading the stream.
  MixerChannel* channel = mixer && channelIndex >= 0 && channelIndex < mixer->GetObjectCount()
                              ? mixer->GetObject(channelIndex)
                              : nullptr;
  CQzAudioGraph* graph = nullptr;
  hr = channel ? LoadGraph(stream, size, &graph) : QZ_E_NOTFOUND;
  if (hr == S_OK) {
    channel->SetSecondGraph(graph);
    graph->Release();
  }
  engine->Release();
  return hr;
}

HRESULT MixerGraph_SaveToStream(void* graph, IStream** stream, uint32_t* size) {
  if (!stream || !size) return E_POINTER;
  *stream = nullptr;
  *size = 0;
  // No graph is a success with a null stream and size 0, so callers must check the stream and not
  // only the result.
  if (!graph) return S_OK;
  IStream* made = nullptr;
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &made);
  if (FAILED(hr)) return hr;
  hr = AudioGraphStream_Save(static_cast<CQzAudioGraph*>(graph), made);
  ULARGE_INTEGER end{};
  LARGE_INTEGER zero{};
  // A move by zero from the current position reports where writing ended, which in a new stream is
  // the size in bytes.
  if (SUCCEEDED(hr)) hr = made->Seek(zero, STREAM_SEEK_CUR, &end);
  // The same limit as in LoadGraph, so that a graph too large to be loaded again is not handed
  // out.
  if (SUCCEEDED(hr) && end.QuadPart > kMixerRecordMaxGraph) hr = E_OUTOFMEMORY;
  if (FAILED(hr)) {
    made->Release();
    return hr;
  }
  *stream = made;
  *size = static_cast<uint32_t>(end.QuadPart);
  return S_OK;
}

// The entries own a reference to their channel and to each stream; these are given back before the
// entry itself is deleted. Null items are passed over.
void MixerGraphEntries_Free(tQZLIST* entries) {
  if (!entries) return;
  for (int32_t i = 0; i < entries->count; ++i) {
    MixerGraphEntry* entry = *QzList_Item<MixerGraphEntry*>(entries, i);
    if (!entry) continue;
    if (entry->channel) entry->channel->Release();
    if (entry->stream) entry->stream->Release();
    if (entry->secondStream) entry->secondStream->Release();
    delete entry;
  }
  QzList_DeleteList(entries, 0, -1, 0);
}

HRESULT Project_ApplyPendingFxGraphs(tQZLIST* entries, QZPROJECT* /*project*/) {
  // The value 1 is S_FALSE, a success code: there was nothing to apply.
  if (!entries || entries->count == 0) return 1;
  QzMixerEngine* engine = nullptr;
  HRESULT result = HostMixer_QueryInterface(IID_IQzKernelMixer, reinterpret_cast<void**>(&engine));
  // Without an engine no entry is applied, but the list is still freed below and the query's
  // failure returned.
  for (int32_t i = 0; engine && i < entries->count; ++i) {
    const MixerGraphEntry* entry = *QzList_Item<MixerGraphEntry*>(entries, i);
    // A channel the mixer dropped meanwhile takes no graph; one that moved is
    // found at its present position (removals shift the positions behind them).
    if (!entry || !entry->channel || entry->channel->GetEngineHandle() < 0) continue;
    // One graph at most is applied per entry: the second stream is looked at only when there is no
    // FX chain stream.
    HRESULT hr = S_OK;
    // A graph that fails to build leaves its channel as it was; the others still come.
    if (entry->stream)
      hr = MixerChannel_ApplyFxGraphStream(entry->channel, nullptr, engine, -1, entry->stream, entry->size);
    else if (entry->secondStream)
      hr = MixerChannel_ApplyMixerGraphStream(engine, entry->secondStream, entry->channel->GetEngineHandle(),
                                              entry->secondSize);
    // Keeps the first failure while the loop goes on. S_FALSE from an empty stream does not count
    // as one.
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  if (engine) engine->Release();
  MixerGraphEntries_Free(entries);
  return FAILED(result) ? result : S_OK;
}
