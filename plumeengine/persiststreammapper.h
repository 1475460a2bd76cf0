// A filter's IPersistStreamInit shown as an IPersistStream, for the preset
// store, which takes the latter: every operation forwards to the wrapped
// object, which the mapper holds a reference on.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <ocidl.h>

class CPersistStreamMapper final : public IPersistStream {
 public:
  // Takes a reference on `wrapped`.
  explicit CPersistStreamMapper(IPersistStreamInit* wrapped) : wrapped_(wrapped) { wrapped_->AddRef(); }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetClassID(CLSID* clsid) override { return wrapped_->GetClassID(clsid); }
  STDMETHODIMP IsDirty() override { return wrapped_->IsDirty(); }
  STDMETHODIMP Load(IStream* stream) override { return wrapped_->Load(stream); }
  STDMETHODIMP Save(IStream* stream, BOOL clearDirty) override { return wrapped_->Save(stream, clearDirty); }
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override { return wrapped_->GetSizeMax(size); }

 private:
  ~CPersistStreamMapper() { wrapped_->Release(); }
  LONG refs_ = 1;
  IPersistStreamInit* wrapped_;
};
