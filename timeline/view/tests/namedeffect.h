// A video effect of the tests that only carries a name, for transitions and
// effect chains whose labels are checked.
#pragma once

#include "model/core/videoeffectchain.h"

class NamedEffect : public CVideoPluginInstance {
 public:
  explicit NamedEffect(const wchar_t* name) : name_(name) {}
  HRESULT AttachToOwner(void*, int) override { return S_OK; }
  HRESULT ShiftKeyframes(int64_t, int64_t, int64_t) override { return S_OK; }
  CVideoPluginInstance* Clone() const override { return new NamedEffect(name_); }
  const wchar_t* DisplayName() const override { return name_; }

 private:
  const wchar_t* name_;
};
