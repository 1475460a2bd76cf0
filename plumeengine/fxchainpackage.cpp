/*
 * Wraps an effect chain as a COM persistence object, so that it can be written to a stream and
 * read back. The stream holds a 32-bit count followed by that many instance records. The object
 * works on a chain pointer held elsewhere, reached through holder_, and a load replaces the chain
 * behind it.
 */
#include "plumeengine/fxchainpackage.h"

#include <cstdint>
#include <new>

#include "kernel/vocabulary/results.h"
#include "model/core/videoeffectchain.h"

const CLSID CLSID_VideoFxChainPackage = {0x3e9b27c4, 0x8d1a, 0x4f60, {0xb5, 0xc2, 0x7a, 0x04, 0xd9, 0xe1, 0xf3, 0x16}};

STDMETHODIMP CVideoFxChainPackage::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // IPersistStream derives from the other two interfaces, so one pointer answers all three.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPersist) || IsEqualIID(iid, IID_IPersistStream)) {
    *out = static_cast<IPersistStream*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CVideoFxChainPackage::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

STDMETHODIMP_(ULONG) CVideoFxChainPackage::Release() {
  // Kept in a local because refs_ is gone once the object has deleted itself.
  const LONG count = InterlockedDecrement(&refs_);
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

STDMETHODIMP CVideoFxChainPackage::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_VideoFxChainPackage;
  return S_OK;
}

STDMETHODIMP CVideoFxChainPackage::GetSizeMax(ULARGE_INTEGER* size) {
  if (!size) return E_POINTER;
  size->QuadPart = 0;
  return E_NOTIMPL;  // instance records have no fixed bound
}

STDMETHODIMP CVideoFxChainPackage::Save(IStream* stream, BOOL) {
  if (!stream || !holder_) return E_POINTER;
  const int32_t count = VideoEffectChain_Count(*holder_);
  HRESULT hr = stream->Write(&count, sizeof(count), nullptr);
  // A count of zero is written alone, with no records after it.
  if (SUCCEEDED(hr) && count) hr = (*holder_)->PersistAll(stream, 0);
  return FAILED(hr) ? hr : S_OK;
}

STDMETHODIMP CVideoFxChainPackage::Load(IStream* stream) {
  if (!stream || !holder_) return E_POINTER;
  int32_t count = 0;
  ULONG read = 0;
  HRESULT hr = stream->Read(&count, sizeof(count), &read);
  if (FAILED(hr)) return hr;
  // A read can succeed and still deliver fewer bytes, so the byte count is checked too. The range
  // test comes before any chain is made.
  if (read != sizeof(count) || count < 0 || count > kVideoFxChainMaxEffects) return QZ_E_MALFORMED;
  auto* chain = new (std::nothrow) CVideoEffectChain();
  if (!chain || !chain->IsValid()) {
    delete chain;
    return E_OUTOFMEMORY;
  }
  for (int i = 0; i < count && SUCCEEDED(hr); ++i) {
    wchar_t name[MAX_PATH] = {};
    // An instance missing without an error code also fails the load; otherwise the chain would
    // hold fewer effects than the count promised.
    if (!chain->LoadInstance(stream, 0, &hr, name, MAX_PATH, TRUE) && SUCCEEDED(hr)) hr = E_FAIL;
  }
  if (FAILED(hr)) {
    delete chain;
    return hr;
  }
  // The old chain is deleted only once every record has loaded, so a failed load leaves the holder
  // as it was. An empty package is stored as a null chain.
  delete *holder_;
  *holder_ = count ? chain : nullptr;
  if (!count) delete chain;
  return S_OK;
}
