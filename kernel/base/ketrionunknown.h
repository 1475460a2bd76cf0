// The reference-counted COM root objects of the device library: `Unknown`
// (count 1 at construction, IUnknown, the deleting destructor at zero) and
// `FTMUnknown`, which also answers IMarshal so that its objects are used from
// any apartment without a proxy.
#pragma once

#include <windows.h>
#include <objidl.h>

#include "kernel/base/qzrefcounted.h"

namespace Ulvo_Ketrion {

class Unknown : public IUnknown, private QzRefCounted {
 public:
  Unknown() = default;
  virtual ~Unknown() = default;
  Unknown(const Unknown&) = delete;
  Unknown& operator=(const Unknown&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  using QzRefCounted::RefCount;

 private:
};

// The class id of the in-process free-threaded marshaler.
extern const CLSID kFreeThreadedMarshalerClsid;

class FTMUnknown : public Unknown, public IMarshal {
 public:
  FTMUnknown() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return Unknown::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return Unknown::Release(); }

  // IMarshal: the unmarshal class is the free-threaded marshaler's; the rest
  // answer E_NOTIMPL.
  HRESULT STDMETHODCALLTYPE GetUnmarshalClass(REFIID iid, void* object, DWORD context, void* reserved, DWORD flags,
                                              CLSID* clsid) override;
  HRESULT STDMETHODCALLTYPE GetMarshalSizeMax(REFIID, void*, DWORD, void*, DWORD, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE MarshalInterface(IStream*, REFIID, void*, DWORD, void*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnmarshalInterface(IStream*, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReleaseMarshalData(IStream*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DisconnectObject(DWORD) override { return E_NOTIMPL; }
};

}  // namespace Ulvo_Ketrion
