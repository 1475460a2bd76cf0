// Stand-ins for the audio graph and video plug-in formats in record tests.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "kernel/vocabulary/results.h"
#include "model/core/eventsubrecords.h"
#include "model/storage/subrecordstream.h"
#include "framework/streampeek.h"
#include "model/core/videoeffectchain.h"
#include "model/tests/fakevideoeffects.h"

// A graph of `plugins` plug-ins stored as two words.
struct FakeGraph {
  uint32_t plugins;
  uint32_t tag;
  // Goes up in the constructor and down in the destructor, so a test can compare it before and
  // after to find a graph that was not released.
  static inline int live = 0;
  FakeGraph(uint32_t p, uint32_t t) : plugins(p), tag(t) { ++live; }
  ~FakeGraph() { --live; }
};

// A graph format without chain holders.
struct FakeGraphStream final : IAudioGraphStream {
  // Writes the plug-in count first and the tag second, eight bytes that Load reads back in the
  // same order.
  HRESULT Save(void* graph, IStream* stream) override {
    auto* g = static_cast<FakeGraph*>(graph);
    const uint32_t words[2] = {g->plugins, g->tag};
    return Stream_WriteAll(stream, words, sizeof(words));
  }
  HRESULT Load(IStream* stream, void** graph) override {
    uint32_t words[2] = {};
    // Both words are read before anything is created, so on failure no graph exists and the output
    // pointer is untouched.
    HRESULT hr = Stream_ReadExact(stream, words, sizeof(words), QZ_E_SHORTRECORD);
    if (FAILED(hr)) return hr;
    *graph = new FakeGraph(words[0], words[1]);
    return S_OK;
  }
  // The cast is needed for the destructor to run; without it the live count would not go down.
  void Release(void* graph) override { delete static_cast<FakeGraph*>(graph); }
  int PluginCount(const void* graph) override { return static_cast<int>(static_cast<const FakeGraph*>(graph)->plugins); }
};
inline FakeGraphStream g_fakeGraphStream;

// A plug-in instance stored as a size word and an id; id 0xBAD fails to load.
class FakeInstance : public CVideoPluginInstance {
 public:
  explicit FakeInstance(uint32_t id) : id(id) {}
  HRESULT AttachToOwner(void* o, int kind, int64_t) override {
    owner = o;
    ownerKind = kind;
    return S_OK;
  }
  HRESULT TrimKeyframes(int64_t, int64_t, int64_t) override { return S_OK; }
  HRESULT Persist(IStream* stream, DWORD) override {
    const uint32_t words[2] = {8, id};
    return Stream_WriteAll(stream, words, sizeof(words));
  }
  // The copy takes the id only. Its owner stays null and its kind 0 until it is attached itself.
  CVideoPluginInstance* CreateCopy(HRESULT* hr) const override {
    if (hr) *hr = S_OK;
    return new FakeInstance(id);
  }
  uint32_t id;
  void* owner = nullptr;
  int ownerKind = 0;
};

inline HRESULT LoadFakeInstance(CVideoEffectChain* chain, IStream* stream, uint32_t, CVideoPluginInstance** out,
                                wchar_t* name) {
  uint32_t words[2] = {};
  HRESULT hr = Stream_ReadExact(stream, words, sizeof(words), QZ_E_SHORTRECORD);
  if (FAILED(hr)) return hr;
  // The check comes after both words are read, so the stream already stands behind the bad record.
  // The name buffer must hold ten characters, and neither the chain nor the output is touched.
  if (words[1] == 0xBAD) {
    lstrcpyW(name, L"Broken FX");
    return E_FAIL;
  }
  auto* instance = new FakeInstance(words[1]);
  // Until the chain accepts the instance it belongs to this function, which deletes it on failure.
  // The output is set only after the insertion.
  hr = chain->InsertInstance(instance);
  if (FAILED(hr)) {
    delete instance;
    return hr;
  }
  *out = instance;
  return S_OK;
}
inline FakeVideoEffects g_fakePluginStream{&LoadFakeInstance};

// Installs both fakes for the life of the object.
struct FakeFormats {
  // Keeps what the install call returns and hands it back in the destructor, so objects with
  // overlapping lives must end in reverse order.
  FakeFormats() : plugins(&g_fakePluginStream) { graphs = AudioGraphStream_Install(&g_fakeGraphStream); }
  ~FakeFormats() { AudioGraphStream_Install(graphs); }
  IAudioGraphStream* graphs;
  ScopedVideoEffects plugins;
};
