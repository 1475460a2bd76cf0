// Video effects with one row of keyframes for the tests of keyframe edits:
// the row kept in a vector in time order, an effect that is only that row,
// and that effect's instance form (the keyframe count, then the keyframes).
#pragma once

#include <windows.h>
#include <objidl.h>

#include <algorithm>
#include <vector>

#include "model/core/videoeffectchain.h"
#include "model/core/videopluginkeyframes.h"
#include "model/storage/subrecordstream.h"
#include "model/tests/fakevideoeffects.h"

// One row of keyframes in a vector; an inserted keyframe goes after those at
// or before its time.
class KeyframeVector : public IVideoPluginKeyframes {
 public:
  int KeyframeCount(int) const override { return static_cast<int>(keys.size()); }
  bool GetKeyframe(int, int index, KeyframeInfo* info) const override {
    if (index < 0 || index >= KeyframeCount(0)) return false;
    *info = keys[static_cast<size_t>(index)];
    return true;
  }
  HRESULT SetKeyframe(int, int index, const KeyframeInfo& info) override {
    if (index < 0 || index >= KeyframeCount(0)) return E_INVALIDARG;
    keys[static_cast<size_t>(index)] = info;
    return S_OK;
  }
  HRESULT InsertKeyframe(int, int64_t time, int* index) override {
    auto at = std::find_if(keys.begin(), keys.end(), [&](const KeyframeInfo& k) { return k.time > time; });
    *index = static_cast<int>(at - keys.begin());
    keys.insert(at, KeyframeInfo{time, 0, 0, 0});
    return S_OK;
  }
  HRESULT DeleteKeyframe(int, int index) override {
    keys.erase(keys.begin() + index);
    return S_OK;
  }
  HRESULT SwapKeyframes(int, int a, int b) override {
    std::swap(keys[static_cast<size_t>(a)], keys[static_cast<size_t>(b)]);
    return S_OK;
  }
  std::vector<int64_t> Times() const {
    std::vector<int64_t> out;
    for (const KeyframeInfo& k : keys) out.push_back(k.time);
    return out;
  }
  std::vector<KeyframeInfo> keys;
};

// A track effect named "Glow" that is only its keyframe row; never hidden or bypassed.
class KeyframedEffect : public CVideoPluginInstance, public KeyframeVector {
 public:
  HRESULT AttachToOwner(void*, int, int64_t) override { return S_OK; }
  HRESULT TrimKeyframes(int64_t, int64_t, int64_t) override { return S_OK; }
  CVideoPluginInstance* CreateCopy(HRESULT* hr) const override {
    if (hr) *hr = S_OK;
    auto* copy = new KeyframedEffect;
    copy->keys = keys;
    return copy;
  }
  bool IsHidden() const override { return false; }
  void GetRowName(wchar_t* buffer, int size) const override { lstrcpynW(buffer, L"Glow", size); }
  bool IsRowBypassed() const override { return false; }
  HRESULT SetRowBypass(bool) override { return S_OK; }
  HRESULT Persist(IStream* stream, DWORD flags) override;
  // While false the effect cannot be stored (its Persist fails).
  static inline bool storable = true;
};

inline HRESULT PersistKeyframedEffect(CVideoPluginInstance* instance, IStream* stream) {
  const auto* effect = dynamic_cast<KeyframedEffect*>(instance);
  if (!effect) return E_INVALIDARG;
  if (!KeyframedEffect::storable) return E_NOTIMPL;
  const int32_t count = static_cast<int32_t>(effect->keys.size());
  HRESULT hr = stream->Write(&count, sizeof(count), nullptr);
  if (SUCCEEDED(hr) && count)
    hr = stream->Write(effect->keys.data(), static_cast<ULONG>(count * sizeof(KeyframeInfo)), nullptr);
  return hr;
}
inline HRESULT KeyframedEffect::Persist(IStream* stream, DWORD) { return PersistKeyframedEffect(this, stream); }
inline HRESULT LoadKeyframedEffect(CVideoEffectChain* chain, IStream* stream, uint32_t, CVideoPluginInstance** instance,
                                   wchar_t*) {
  int32_t count = 0;
  ULONG read = 0;
  if (FAILED(stream->Read(&count, sizeof(count), &read)) || read != sizeof(count) || count < 0) return E_FAIL;
  auto* effect = new KeyframedEffect;
  effect->keys.resize(static_cast<size_t>(count));
  if ((count && (FAILED(stream->Read(effect->keys.data(), static_cast<ULONG>(count * sizeof(KeyframeInfo)), &read)) ||
                 read != count * sizeof(KeyframeInfo))) ||
      FAILED(chain->InsertInstance(effect))) {
    delete effect;
    return E_FAIL;
  }
  if (instance) *instance = effect;
  return S_OK;
}
// Installed while a test stores and restores the effect.
inline FakeVideoEffects g_keyframedEffectStream{&LoadKeyframedEffect};
