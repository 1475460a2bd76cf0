/*
 * Answers interface queries, reference counting and the marshalling class for COM objects; a
 * successful query adds one reference, which the caller must release.
 */
#include "kernel/base/ketrionunknown.h"

namespace Ulvo_Ketrion {

const CLSID kFreeThreadedMarshalerClsid = {0x0000033A, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

HRESULT Unknown::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown) {
    *out = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG Unknown::AddRef() { return Add(); }

ULONG Unknown::Release() { return Drop(); }

HRESULT FTMUnknown::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // Both bases derive from IUnknown, so a direct cast would be ambiguous; going through Unknown
  // gives the same identity pointer on each query.
  if (iid == IID_IUnknown) {
    *out = static_cast<IUnknown*>(static_cast<Unknown*>(this));
  } else if (iid == IID_IMarshal) {
    *out = static_cast<IMarshal*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

HRESULT FTMUnknown::GetUnmarshalClass(REFIID, void*, DWORD, void*, DWORD, CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = kFreeThreadedMarshalerClsid;
  return S_OK;
}

}  // namespace Ulvo_Ketrion
