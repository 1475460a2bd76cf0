/*
 * Writes an audio plug-in graph to a stream, rebuilds one from it, and offers both, with the
 * binding of a graph to its holder, through the interface that records use. Saving collects the
 * graph's filters, then writes a header and one length-prefixed entry per filter. Loading checks
 * the stored sizes before using them, creates the plug-ins in stored order and commits the graph
 * last, so the caller gets a finished graph or none. The adapter passes graphs and holders as
 * untyped pointers, which have to be the kernel's own types.
 */
#include "model/mixer/audiographstream.h"

#include <cstring>

#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/vocabulary/results.h"
#include "kernel/text/qzerrortext.h"
#include "model/core/eventsubrecords.h"
#include "model/core/streamio.h"
#include "model/core/track.h"
#include "model/mixer/trackfx.h"
#include "framework/streampeek.h"

namespace {

constexpr uint32_t kHeaderSize = 16;
constexpr uint32_t kVersion = 1;
// Bounds the stored count and also sizes the filter array that saving keeps on the stack.
constexpr uint32_t kMaxEntries = 1024;
constexpr uint32_t kMaxBlock = 64u << 20;
constexpr uint32_t kMaxNameBytes = 520;

struct GraphHeader {
  uint32_t size;
  uint32_t version;
  uint32_t count;
  uint32_t options;
};

HRESULT Seek(IStream* stream, int64_t offset, DWORD origin, ULARGE_INTEGER* at = nullptr) {
  LARGE_INTEGER move;
  move.QuadPart = offset;
  return stream->Seek(move, origin, at);
}

// Writes one entry: its block size is filled in once the block is written.
HRESULT SaveEntry(IQzAudioFilter* filter, IStream* stream) {
  ULARGE_INTEGER start{};
  HRESULT hr = Seek(stream, 0, STREAM_SEEK_CUR, &start);
  if (FAILED(hr)) return hr;
  const uint32_t placeholder = 0;
  hr = Stream_WriteAll(stream, &placeholder, sizeof placeholder);
  const wchar_t* name = filter->GetName();
  const uint32_t nameBytes = name && name[0] ? static_cast<uint32_t>((lstrlenW(name) + 1) * sizeof(wchar_t)) : 0;
  // A name over the limit is stored as no name rather than cut, because loading rejects a longer
  // one. `Echo` takes (4 + 1) * 2 = 10 bytes.
  const uint32_t storedName = nameBytes > kMaxNameBytes ? 0 : nameBytes;
  if (SUCCEEDED(hr)) hr = Stream_WriteAll(stream, &storedName, sizeof storedName);
  if (SUCCEEDED(hr) && storedName) hr = Stream_WriteAll(stream, name, storedName);
  if (SUCCEEDED(hr)) hr = AudioFx_SaveState(filter, stream);
  ULARGE_INTEGER end{};
  if (SUCCEEDED(hr)) hr = Seek(stream, 0, STREAM_SEEK_CUR, &end);
  if (FAILED(hr)) return hr;
  // The size leaves out its own four bytes: an entry begun at 100 and ended at 160 stores 56.
  const uint64_t block = end.QuadPart - start.QuadPart - sizeof placeholder;
  if (block > kMaxBlock) return E_OUTOFMEMORY;
  const uint32_t size = static_cast<uint32_t>(block);
  hr = Seek(stream, static_cast<int64_t>(start.QuadPart), STREAM_SEEK_SET);
  if (SUCCEEDED(hr)) hr = Stream_WriteAll(stream, &size, sizeof size);
  // Without the return to the end, the next entry would overwrite this one. It is tried even after
  // a failed size write, whose error then wins.
  HRESULT back = Seek(stream, static_cast<int64_t>(end.QuadPart), STREAM_SEEK_SET);
  return FAILED(hr) ? hr : back;
}

// A missing plug-in is named by its stored name, or by its class id when it has none.
void ReportMissing(const CLSID& id, const wchar_t* name) {
  wchar_t text[300];
  if (name && name[0]) {
    lstrcpynW(text, name, 300);
  } else {
    StringFromGUID2(id, text, 300);
  }
  QzErrorHandler_DetailsAddString(QZ_E_FXNOTCREATED, text);
}

// Reads one entry and appends its plug-in to the graph.
HRESULT LoadEntry(IStream* stream, CQzAudioGraph* graph) {
  uint32_t block = 0;
  HRESULT hr = Stream_ReadExact(stream, &block, sizeof block, QZ_E_SHORTRECORD);
  if (FAILED(hr)) return hr;
  // The smallest block holds the name size, 8 bytes of the state record and the class id: 4 + 8 +
  // 16 = 28 bytes.
  if (block < 4 + 8 + sizeof(CLSID) || block > kMaxBlock) return QZ_E_MALFORMED;
  uint64_t left = 0;
  hr = Stream_BytesLeft(stream, &left);
  if (FAILED(hr)) return hr;
  if (block > left) return QZ_E_SHORTRECORD;  // held against the stream before it is allocated
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, block);
  if (!memory) return E_OUTOFMEMORY;
  void* bytes = GlobalLock(memory);
  hr = Stream_ReadExact(stream, bytes, block, QZ_E_SHORTRECORD);
  uint32_t nameBytes = 0;
  wchar_t name[kMaxNameBytes / 2 + 1] = {};
  CLSID id{};
  if (SUCCEEDED(hr)) {
    std::memcpy(&nameBytes, bytes, 4);
    // The limit on nameBytes is tested first, so the sum cannot wrap. A 10-byte name needs a block
    // of at least 4 + 10 + 8 + 16 = 38 bytes.
    if (nameBytes > kMaxNameBytes || (nameBytes & 1) || 4 + nameBytes + 8 + sizeof(CLSID) > block) {
      hr = QZ_E_MALFORMED;
    } else {
      std::memcpy(name, static_cast<uint8_t*>(bytes) + 4, nameBytes);
      // The array has one character more than the longest name, so a name stored without its zero
      // still ends.
      name[nameBytes / 2] = 0;
      // The class id is picked out of the state record early, since the plug-in must exist before
      // it can load that record.
      std::memcpy(&id, static_cast<uint8_t*>(bytes) + 4 + nameBytes + 8, sizeof id);
    }
  }
  GlobalUnlock(memory);
  if (FAILED(hr)) {
    GlobalFree(memory);
    return hr;
  }
  IStream* state = nullptr;
  // On success the stream owns the memory and frees it with its last release, so GlobalFree is
  // called just on the failure path.
  hr = Stream_CreateOnHGlobal(memory, TRUE, &state);
  if (FAILED(hr)) {
    GlobalFree(memory);
    return hr;
  }
  IQzAudioFilter* filter = nullptr;
  hr = QzPlugIn_CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_IQzAudioFilter,
                                 reinterpret_cast<void**>(&filter));
  if (hr == REGDB_E_CLASSNOTREG) {
    // A plug-in that is not installed here: the rest of the graph still loads.
    ReportMissing(id, name);
    state->Release();
    // S_FALSE counts as success in the loading loop. The block was read whole, so the stream
    // already stands at the next entry.
    return S_FALSE;
  }
  if (SUCCEEDED(hr)) hr = Seek(state, 4 + nameBytes, STREAM_SEEK_SET);
  if (SUCCEEDED(hr)) hr = AudioFx_LoadState(filter, state);
  if (SUCCEEDED(hr)) hr = graph->AddFilter(filter, -1);
  if (filter) filter->Release();
  state->Release();
  return hr;
}

void* KernelHolderGraph(void* holder) {
  CQzAudioGraph* graph = nullptr;
  if (!holder || FAILED(static_cast<CQzMixerTrackGraph*>(holder)->GetGraph(&graph))) return nullptr;
  return graph;
}

// A track's own chain slot accepts any graph, null included; another slot can just be emptied, and
// its holder is taken down here.
HRESULT KernelBindHolder(QZTRACK* track, void** slot, void* graph) {
  if (track && slot == &track->audio.fxChain) return Track_SetAudioFxGraph(track, static_cast<CQzAudioGraph*>(graph));
  if (graph) return E_INVALIDARG;  // a chain is made for its track only
  if (auto* chain = static_cast<CQzMixerTrackGraph*>(*slot)) {
    // The callback is cleared first, so that stopping and detaching the graph no longer report to
    // it.
    chain->SetCallback(nullptr, nullptr);
    chain->Stop();
    chain->SetGraph(nullptr);
    chain->Release();
    *slot = nullptr;
  }
  return S_OK;
}

class KernelGraphStream final : public IAudioGraphStream {
 public:
  HRESULT Save(void* graph, IStream* stream) override {
    return AudioGraphStream_Save(static_cast<CQzAudioGraph*>(graph), stream);
  }
  HRESULT Load(IStream* stream, void** graph) override {
    CQzAudioGraph* loaded = nullptr;
    HRESULT hr = AudioGraphStream_Load(stream, &loaded);
    *graph = loaded;
    return hr;
  }
  void Release(void* graph) override { static_cast<CQzAudioGraph*>(graph)->Release(); }
  int PluginCount(const void* graph) override {
    return const_cast<CQzAudioGraph*>(static_cast<const CQzAudioGraph*>(graph))->Count();
  }
  bool HasHolders() override { return true; }
  void* HolderGraph(void* holder) override { return KernelHolderGraph(holder); }
  HRESULT BindHolder(QZTRACK* track, void** holderSlot, void* graph) override {
    return KernelBindHolder(track, holderSlot, graph);
  }
};
KernelGraphStream g_kernelGraphs;

}  // namespace

HRESULT AudioGraphStream_Save(CQzAudioGraph* graph, IStream* stream) {
  if (!graph || !stream) return E_POINTER;
  CQzAudioFilterEnum* walk = nullptr;
  HRESULT hr = graph->EnumFilters(&walk);
  if (FAILED(hr)) return hr;
  // The filters are collected before anything is written, because the header carries their count.
  IQzAudioFilter* filters[kMaxEntries];
  uint32_t count = 0;
  IQzAudioFilter* filter = nullptr;
  while (walk->Next(1, &filter, nullptr) == S_OK && filter) {
    if (count == kMaxEntries) {
      filter->Release();
      hr = E_OUTOFMEMORY;
      break;
    }
    filters[count++] = filter;
    filter = nullptr;
  }
  walk->Release();
  if (SUCCEEDED(hr)) {
    const GraphHeader header{kHeaderSize, kVersion, count, graph->GetProperty(QZAUDIOGRAPH_PROP_OPTIONS)};
    hr = Stream_WriteAll(stream, &header, sizeof header);
  }
  // The loop runs to the end even after a failure, since each collected filter still has a
  // reference to give back.
  for (uint32_t i = 0; i < count; ++i) {
    if (SUCCEEDED(hr)) hr = SaveEntry(filters[i], stream);
    filters[i]->Release();
  }
  return hr;
}

HRESULT AudioGraphStream_Load(IStream* stream, CQzAudioGraph** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!stream) return E_POINTER;
  GraphHeader header{};
  HRESULT hr = Stream_ReadExact(stream, &header, sizeof header, QZ_E_SHORTRECORD);
  if (FAILED(hr)) return hr;
  if (header.size < kHeaderSize || header.size > 4096) return QZ_E_UNKNOWNSIZE;
  if (header.version > kVersion) return QZ_E_NEWERVERSION;
  if (header.version == 0 || header.count > kMaxEntries) return QZ_E_MALFORMED;
  // A longer header of a known version is accepted and its extra bytes are skipped: size 24 skips
  // 8.
  if (header.size > kHeaderSize) {
    hr = Stream_SkipWithin(stream, header.size - kHeaderSize, QZ_E_SHORTRECORD);
    if (FAILED(hr)) return hr;
  }
  CQzAudioGraph* graph = nullptr;
  hr = QzAudio_CreateGraphObject(&graph);
  if (FAILED(hr)) return hr;
  hr = graph->Init();
  if (SUCCEEDED(hr)) hr = graph->SetProperty(QZAUDIOGRAPH_PROP_OPTIONS, header.options);
  for (uint32_t i = 0; i < header.count && SUCCEEDED(hr); ++i) hr = LoadEntry(stream, graph);
  if (SUCCEEDED(hr)) hr = graph->Commit();
  // Releasing the graph here also discards the entries loaded so far, and `out` stays null.
  if (FAILED(hr)) {
    graph->Release();
    return hr;
  }
  *out = graph;
  return S_OK;
}

IAudioGraphStream* AudioGraphStream_KernelOps() { return &g_kernelGraphs; }

void AudioGraphStream_InstallDefault() {
  if (!AudioGraphStream_Ops()) AudioGraphStream_Install(&g_kernelGraphs);
}
