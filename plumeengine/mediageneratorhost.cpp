#include "plumeengine/mediageneratorhost.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <set>

#include "kernel/fileio/qzreadinterfaces.h"
#include "kernel/vocabulary/results.h"
#include "media/readers/videogenerator.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "plumeengine/cookedstate.h"
#include "plumeengine/fxrenderguard.h"
#include "plumeengine/videopluginlist.h"

namespace {

constexpr int kNameChars = 260;
constexpr double kUnitsPerSecond = 1e7;

uint32_t Fold(uint32_t key, uint32_t value) { return (key ^ value) * 16777619u; }

// One generator instance in a chain of its own. The chain holder is handed
// out by the medium's reader, which owns this object: its count is the
// reader's, so AddRef and Release do not end it.
class PlumeMediaGenerator;

// The generators alive: their plug-ins go before the plug-in list does. The
// set and its lock are never destroyed: media still alive at the program's
// exit end after the statics do.
std::mutex& LiveLock() {
  static std::mutex* lock = new std::mutex();
  return *lock;
}
std::set<PlumeMediaGenerator*>& Live() {
  static std::set<PlumeMediaGenerator*>* live = new std::set<PlumeMediaGenerator*>();
  return *live;
}

class PlumeMediaGenerator final : public IMediaVideoGenerator, public IVideoFxChainHolder {
 public:
  PlumeMediaGenerator() {
    std::lock_guard<std::mutex> hold(LiveLock());
    Live().insert(this);
  }
  ~PlumeMediaGenerator() override {
    std::lock_guard<std::mutex> hold(LiveLock());
    Live().erase(this);
  }
  // The plug-in list is going: the instance goes first (the medium then
  // draws nothing, as one whose generator is not installed).
  void DropInstance() { chain_.RemoveAll(); }

  bool Init(const VideoPlugInDescriptor* descriptor, int32_t preset) {
    if (!chain_.IsValid()) return false;
    CVideoPluginInstance* instance = chain_.Insert(descriptor, -1, preset < 0 ? -1 : preset);
    if (!instance) return false;
    Attach();
    return true;
  }

  // IMediaVideoGenerator
  uint32_t Capabilities() const override {
    CVideoPluginInstance* i = Instance();
    if (!i) return 0;
    uint32_t caps = 0;
    if (i->IsFrameVarying() || i->HasAnimatedParams()) caps |= kGeneratorChangesOverTime;
    if (i->descriptor && (i->descriptor->Api().capabilities & kVideoPlugInApiOwnInterface)) caps |= kGeneratorIsPlume;
    // An OpenFX generator's output is RGBA, premultiplied: what it leaves
    // uncovered (or all of a frame it failed to draw) is transparent.
    if (i->ProducesAlpha() || (caps & kGeneratorIsPlume)) caps |= kGeneratorHasAlpha;
    return caps;
  }
  HRESULT GetName(wchar_t* text, int32_t capacity) const override {
    if (!text || capacity <= 0) return E_INVALIDARG;
    text[0] = 0;
    if (CVideoPluginInstance* i = Instance()) i->GetName(text, capacity);
    return S_OK;
  }
  HRESULT GetId(wchar_t* text, int32_t capacity) const override {
    if (!text || capacity <= 0) return E_INVALIDARG;
    CVideoPluginInstance* i = Instance();
    if (!i || !i->descriptor) return E_UNEXPECTED;
    return i->descriptor->GetIdString(text, capacity);
  }
  uint32_t SettingsKey() const override {
    CVideoPluginInstance* i = Instance();
    uint32_t key = Fold(2166136261u, loads_);
    key = Fold(key, i ? static_cast<uint32_t>(i->revision) : 0);
    return Fold(key, i ? static_cast<uint32_t>(i->globalId) : 0);
  }
  HRESULT SetLength(int64_t length, int64_t frames) override {
    length_ = length;
    frames_ = frames;
    Attach();
    return S_OK;
  }
  HRESULT Render(const BITMAPINFOHEADER& header, void* pixels, int64_t time, double position,
                 int32_t) override {
    CVideoPluginInstance* i = Instance();
    if (!i || !pixels) return E_UNEXPECTED;
    const int32_t width = header.biWidth, height = std::abs(header.biHeight);
    const RECT all{0, 0, width, height};
    i->SetOutputSize(width, height);
    VideoFxImage out{};
    out.header = &header;
    out.pixels = pixels;
    out.rect = &all;
    out.stride = static_cast<int32_t>(QzFrameStride(header.biBitCount, width));
    out.time = time;
    // Rendered as the engine renders effects: through a state cooked at the
    // time, which renders under the instance's render lock, and through the
    // guard: a generator that fails leaves the frame empty and is named in
    // the render log, and the frame reads on.
    const double rate = length_ > 0 && frames_ > 0 ? static_cast<double>(frames_) * kUnitsPerSecond / length_ : 0.0;
    CVideoPluginCookedInfo* cooked = nullptr;
    if (rate > 0 && SUCCEEDED(i->CreateCooked(&cooked, FALSE, time, 0, length_, rate)) && cooked) {
      wchar_t name[kNameChars] = {};
      i->GetName(name, kNameChars);
      const HRESULT hr = VideoFx_RenderGeneratorGuarded(cooked, name, out, nullptr);
      delete cooked;
      return SUCCEEDED(hr) ? S_OK : hr;
    }
    VideoFxImage none{};
    none.time = time;
    return i->ApplyFilter(out, none, position, nullptr);
  }
  HRESULT Save(IStream* stream) const override {
    CVideoPluginInstance* i = Instance();
    if (!i) return E_UNEXPECTED;
    return i->Persist(stream, 0);
  }
  HRESULT Load(IStream* stream) override {
    HRESULT hr = S_OK;
    wchar_t name[kNameChars] = {};
    CVideoPluginInstance* loaded = LoadInto(stream, &hr, name);
    if (!loaded) return FAILED(hr) ? hr : E_FAIL;
    ++loads_;
    return S_OK;
  }
  HRESULT QueryFace(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IVideoFxChainHolder) return E_NOINTERFACE;
    *out = static_cast<IVideoFxChainHolder*>(this);
    return S_OK;
  }

  // IVideoFxChainHolder
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IVideoFxChainHolder) {
      *out = static_cast<IVideoFxChainHolder*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  CVideoEffectChain* STDMETHODCALLTYPE GetEffectChain() override { return &chain_; }
  int64_t STDMETHODCALLTYPE GetEffectLength() override { return length_; }

 private:
  CVideoPluginInstance* Instance() const { return chain_.GetAt(0); }
  // The stored instance takes the place of the one there; a record that
  // cannot be read keeps the one there.
  CVideoPluginInstance* LoadInto(IStream* stream, HRESULT* hr, wchar_t* name) {
    const int before = chain_.Count();
    CVideoPluginInstance* loaded = chain_.LoadInstance(stream, 0, hr, name, kNameChars, TRUE);
    if (!loaded) return nullptr;
    while (chain_.Count() > 1 && before > 0) chain_.RemoveAt(0);
    Attach();
    return loaded;
  }
  void Attach() { chain_.AttachAll(static_cast<IVideoFxChainHolder*>(this), kVideoFxOwnerGenerator, length_); }

  mutable CVideoEffectChain chain_;
  int64_t length_ = 0;
  int64_t frames_ = 0;
  uint32_t loads_ = 0;
};

class PlumeGeneratorHost final : public IMediaVideoGeneratorHost {
 public:
  HRESULT CreateGenerator(const wchar_t* id, int32_t preset, IMediaVideoGenerator** generator) override {
    if (!generator) return E_POINTER;
    *generator = nullptr;
    if (!id) return E_INVALIDARG;
    const VideoPlugInList* list = VideoPlugInList_Get();
    const VideoPlugInDescriptor* descriptor = list ? list->FindById(id, kVideoPlugInKindGenerator) : nullptr;
    if (!descriptor || descriptor->GetKind() != kVideoPlugInKindGenerator) return QZ_E_MEDIANOTFOUND;
    auto* made = new (std::nothrow) PlumeMediaGenerator();
    if (!made) return E_OUTOFMEMORY;
    if (!made->Init(descriptor, preset)) {
      delete made;
      return E_FAIL;
    }
    *generator = made;
    return S_OK;
  }
};

PlumeGeneratorHost g_host;

}  // namespace

IMediaVideoGeneratorHost* MediaGeneratorHost_Get() { return &g_host; }

void MediaGeneratorHost_DropInstances() {
  std::lock_guard<std::mutex> hold(LiveLock());
  for (PlumeMediaGenerator* generator : Live()) generator->DropInstance();
}

CVideoEffectChain* MediaGenerator_GetChain(IMediaVideoGenerator* generator) {
  if (!generator) return nullptr;
  void* face = nullptr;
  if (FAILED(generator->QueryFace(IID_IVideoFxChainHolder, &face)) || !face) return nullptr;
  return static_cast<IVideoFxChainHolder*>(face)->GetEffectChain();
}
