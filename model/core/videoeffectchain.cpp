#include "model/core/videoeffectchain.h"

#include <new>

HRESULT CVideoEffectChain::InsertAtEnd(CVideoPluginInstance* instance) {
  if (!instance) return E_POINTER;
  try {
    instances_.push_back(instance);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void CVideoEffectChain::RemoveAll() {
  while (!instances_.empty()) {
    delete instances_.back();
    instances_.pop_back();
  }
}

HRESULT CVideoEffectChain::AttachAll(void* owner, int ownerKind) {
  for (CVideoPluginInstance* instance : instances_) {
    HRESULT hr = instance->AttachToOwner(owner, ownerKind);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CVideoEffectChain::ShiftKeyframes(int64_t shift, int64_t rangeStart, int64_t rangeEnd) {
  for (CVideoPluginInstance* instance : instances_) {
    HRESULT hr = instance->ShiftKeyframes(shift, rangeStart, rangeEnd);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

CVideoEffectChain* CVideoEffectChain::Copy() const {
  auto* chain = new (std::nothrow) CVideoEffectChain();
  if (!chain) return nullptr;
  for (CVideoPluginInstance* instance : instances_) {
    CVideoPluginInstance* clone = instance->Clone();
    if (!clone || FAILED(chain->InsertAtEnd(clone))) {
      delete clone;
      delete chain;
      return nullptr;
    }
  }
  return chain;
}
