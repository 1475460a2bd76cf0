// A video effect of the tests that only carries a name, for transitions and
// effect chains whose labels are checked.
#pragma once

#include "model/core/videoeffectchain.h"

class NamedEffect : public CVideoPluginInstance {
 public:
  explicit NamedEffect(const wchar_t* name) : name_(name) {}
  HRESULT AttachToOwner(void*, int, int64_t) override { return S_OK; }
  HRESULT TrimKeyframes(int64_t, int64_t, int64_t) override { return S_OK; }
  CVideoPluginInstance* CreateCopy(HRESULT* hr) const override {
    if (hr) *hr = S_OK;
    return new NamedEffect(name_);
  }
  int GetName(wchar_t* buffer, int size) const override {
    lstrcpynW(buffer, name_ ? name_ : L"", size);
    return 1;
  }

 private:
  const wchar_t* name_;
};
