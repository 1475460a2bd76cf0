// An effect instance for the tests of chains and of the instance interface:
// it keeps its flag word, a name, keyframe times it scales and shifts, and
// stores itself as its name's length, name and flag word.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/core/videoeffectchain.h"

namespace plume_test {

class FlagInstance : public CVideoPluginInstance {
 public:
  explicit FlagInstance(std::wstring n, uint32_t word = 0) : name(std::move(n)), flags(word) { ++alive; }
  ~FlagInstance() override { --alive; }
  CVideoPluginInstance* CreateCopy(HRESULT* hr) const override {
    if (failCopy) {
      if (hr) *hr = E_OUTOFMEMORY;
      return nullptr;
    }
    if (hr) *hr = S_OK;
    auto* copy = new FlagInstance(name, flags);
    copy->keys = keys;
    return copy;
  }
  int GetName(wchar_t* buffer, int size) const override {
    if (!buffer || size <= 0) return 0;
    lstrcpynW(buffer, name.c_str(), size);
    return 1;
  }
  HRESULT Persist(IStream* stream, DWORD) override {
    if (failPersist) return E_ACCESSDENIED;
    const uint32_t chars = static_cast<uint32_t>(name.size());
    HRESULT hr = stream->Write(&chars, 4, nullptr);
    if (SUCCEEDED(hr)) hr = stream->Write(name.data(), chars * 2, nullptr);
    if (SUCCEEDED(hr)) hr = stream->Write(&flags, 4, nullptr);
    return hr;
  }
  HRESULT ScaleKeyframeTimes(double factor) override {
    for (int64_t& t : keys) t = static_cast<int64_t>(static_cast<double>(t) * factor);
    return S_OK;
  }
  HRESULT ShiftKeyframeTimes(int64_t delta) override {
    for (int64_t& t : keys) t += delta;
    return S_OK;
  }
  int GetKeyframeCount() override { return static_cast<int>(keys.size()); }
  int64_t GetKeyframeTime(int index) override {
    return index >= 0 && index < GetKeyframeCount() ? keys[static_cast<size_t>(index)] : 0;
  }
  std::wstring name;
  uint32_t flags;
  std::vector<int64_t> keys;
  bool failCopy = false;
  bool failPersist = false;
  static inline int alive = 0;

 protected:
  uint32_t FlagWord() const override { return flags; }
  void SetFlagWord(uint32_t word) override { flags = word; }
};

}  // namespace plume_test
