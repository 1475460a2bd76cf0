// A video effects host for the tests of records that carry effect chains: the
// test's loader reads an instance record and appends the instance; the fake
// instances store themselves (their Persist).
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "model/core/videoeffectchain.h"
#include "model/services/videoeffects.h"

using FakeInstanceLoader = HRESULT (*)(CVideoEffectChain* chain, IStream* stream, uint32_t size,
                                       CVideoPluginInstance** instance, wchar_t* name);

struct FakeVideoEffects final : IModelVideoEffects {
  explicit FakeVideoEffects(FakeInstanceLoader loader) : load(loader) {}
  const VideoPlugInDescriptor* FindPluginById(const wchar_t*, int) override { return nullptr; }
  CVideoPluginInstance* CreateInstance(const VideoPlugInDescriptor*, HRESULT* result) override {
    if (result) *result = E_NOTIMPL;
    return nullptr;
  }
  CVideoPluginInstance* LoadInstance(CVideoEffectChain* chain, IStream* stream, DWORD, HRESULT* result, wchar_t* name,
                                     int nameSize, BOOL) override {
    wchar_t text[260] = {};
    CVideoPluginInstance* instance = nullptr;
    const HRESULT hr = load(chain, stream, 0, &instance, text);
    if (name && nameSize > 0) lstrcpynW(name, text, nameSize);
    if (result) *result = hr;
    return SUCCEEDED(hr) ? instance : nullptr;
  }
  FakeInstanceLoader load;
};

// Installs a host (null: none) for the life of the object, then puts back the one before.
class ScopedVideoEffects {
 public:
  explicit ScopedVideoEffects(IModelVideoEffects* host) : saved_(ModelServices_SetVideoEffects(host)) {}
  ~ScopedVideoEffects() { ModelServices_SetVideoEffects(saved_); }
  ScopedVideoEffects(const ScopedVideoEffects&) = delete;
  ScopedVideoEffects& operator=(const ScopedVideoEffects&) = delete;

 private:
  IModelVideoEffects* saved_;
};
