// A picture a stream lends (IQzLentPicture) holding its own bytes: filled
// once by the stream that makes it, then only read, and freed when the last
// reference goes, whichever thread lets it go.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <new>

#include "kernel/fileio/qzreadvideolend.h"

class QzLentPicture final : public IQzLentPicture {
 public:
  // A picture of `bytes` with one reference, or null when memory runs out.
  static QzLentPicture* Create(uint32_t bytes) {
    BYTE* data = new (std::nothrow) BYTE[bytes ? bytes : 1];
    if (!data) return nullptr;
    QzLentPicture* picture = new (std::nothrow) QzLentPicture(data, bytes);
    if (!picture) delete[] data;
    return picture;
  }
  // The bytes to fill before the picture is first lent.
  BYTE* Data() { return data_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown) return E_NOINTERFACE;
    *out = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(refs_.fetch_add(1, std::memory_order_relaxed) + 1); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return ULONG(left);
  }
  const BYTE* STDMETHODCALLTYPE Pixels() override { return data_; }
  uint32_t STDMETHODCALLTYPE Size() override { return bytes_; }

 private:
  QzLentPicture(BYTE* data, uint32_t bytes) : data_(data), bytes_(bytes) {}
  ~QzLentPicture() { delete[] data_; }

  BYTE* data_;
  const uint32_t bytes_;
  std::atomic<LONG> refs_{1};
};
