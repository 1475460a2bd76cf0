/*
 * Answers interface queries and counts references for the mapper, which deletes itself with its
 * last reference.
 */
#include "plumeengine/persiststreammapper.h"

STDMETHODIMP CPersistStreamMapper::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // A query for IPersistStreamInit fails too, never reaching the wrapped object.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPersist) || IsEqualIID(iid, IID_IPersistStream)) {
    *out = static_cast<IPersistStream*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CPersistStreamMapper::Release() {
  const LONG count = InterlockedDecrement(&refs_);
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}
