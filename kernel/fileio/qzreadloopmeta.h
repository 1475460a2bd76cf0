// The loop face of a reader's metadata: the file's loop information record
// and its stretch markers.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

// {F0345341-BAF2-11D4-B26A-00A0D2188387}
struct IQzReadLoopMeta : public IUnknown {
  // The 24-byte loop information record; QZ_E_NOTFOUND without one.
  virtual HRESULT STDMETHODCALLTYPE GetLoopInfo(void* record, int32_t bytes) = 0;
  // The stretch markers: a 24-byte header, a 12-byte header, 32-byte records;
  // QZ_E_NOTFOUND without them.
  virtual HRESULT STDMETHODCALLTYPE GetStretchStream(IStream** stream) = 0;
};
extern const IID IID_IQzReadLoopMeta;
