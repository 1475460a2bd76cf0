// An effect chain as the FX package store saves and loads it: the instance
// count (32-bit), then each instance's record. Loading builds a new chain
// and puts it in the holder only when every instance was read; any failure
// leaves the holder's chain as it was.
#pragma once

#include <windows.h>
#include <objidl.h>

class CVideoEffectChain;

// {3E9B27C4-8D1A-4F60-B5C2-7A04D9E1F316}
extern const CLSID CLSID_VideoFxChainPackage;

class CVideoFxChainPackage final : public IPersistStream {
 public:
  // `holder` is a holder's chain pointer (null: no effects); it must outlive the object.
  explicit CVideoFxChainPackage(CVideoEffectChain** holder) : holder_(holder) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetClassID(CLSID* clsid) override;
  STDMETHODIMP IsDirty() override { return S_OK; }
  STDMETHODIMP Load(IStream* stream) override;
  STDMETHODIMP Save(IStream* stream, BOOL clearDirty) override;
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override;

 private:
  ~CVideoFxChainPackage() = default;
  LONG refs_ = 1;
  CVideoEffectChain** holder_;
};
