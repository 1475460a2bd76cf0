// The base of the tests' streams that stand between the engine and a real
// reader's stream: every call of the video stream goes on to the inner
// stream unless the test's stream answers it itself, and the references are
// counted here (the stream goes when the last one does). A stream that adds
// an interface answers QueryInterface, AddRef and Release for it by calling
// the ones here.
#pragma once

#include <windows.h>

#include <atomic>

#include "kernel/fileio/qzreadinterfaces.h"

namespace frametest {

class ForwardingVideoStream : public IQzReadVideoStream {
 public:
  // Takes a reference on `inner`.
  explicit ForwardingVideoStream(IQzReadVideoStream* inner) : inner_(inner) { inner_->AddRef(); }
  ForwardingVideoStream(const ForwardingVideoStream&) = delete;
  ForwardingVideoStream& operator=(const ForwardingVideoStream&) = delete;

  LONG References() const { return refs_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IQzReadStream && iid != IID_IQzReadVideoStream) return E_NOINTERFACE;
    *out = static_cast<IQzReadVideoStream*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = --refs_;
    if (left == 0) delete this;
    return ULONG(left);
  }
  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass** c) override { return inner_->GetFileClass(c); }
  HRESULT STDMETHODCALLTYPE GetFile(IQzReadFile** f) override { return inner_->GetFile(f); }
  HRESULT STDMETHODCALLTYPE GetStreamFlags(int32_t* f) override { return inner_->GetStreamFlags(f); }
  HRESULT STDMETHODCALLTYPE GetStreamId(int32_t* t, int32_t* o, int32_t* s) override {
    return inner_->GetStreamId(t, o, s);
  }
  HRESULT STDMETHODCALLTYPE GetLength(int64_t* l) override { return inner_->GetLength(l); }
  HRESULT STDMETHODCALLTYPE GetStart(int64_t* s) override { return inner_->GetStart(s); }
  HRESULT STDMETHODCALLTYPE ReservedC(DWORD w) override { return inner_->ReservedC(w); }
  HRESULT STDMETHODCALLTYPE ReservedD() override { return inner_->ReservedD(); }
  HRESULT STDMETHODCALLTYPE GetFrameCount(int64_t* f) override { return inner_->GetFrameCount(f); }
  HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2* f) override { return inner_->GetFormat(f); }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2* f) override {
    return inner_->GetNativeFormat(f);
  }
  HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2* f) override { return inner_->SetFormat(f); }
  HRESULT STDMETHODCALLTYPE GetFrameBufferSize(int64_t frame, const QzFrameRequest* r, int32_t* b) override {
    return inner_->GetFrameBufferSize(frame, r, b);
  }
  HRESULT STDMETHODCALLTYPE GetFrameInfo(int64_t frame, const QzFrameRequest* r, QzFrameRecord* rec) override {
    return inner_->GetFrameInfo(frame, r, rec);
  }
  HRESULT STDMETHODCALLTYPE ReadFrame(int64_t frame, const QzFrameRequest* r, _qzmemorytoken buffer,
                                      QzFrameRecord* rec, int32_t* written) override {
    return inner_->ReadFrame(frame, r, buffer, rec, written);
  }
  HRESULT STDMETHODCALLTYPE ReservedE(DWORD a, DWORD b, DWORD c) override { return inner_->ReservedE(a, b, c); }
  HRESULT STDMETHODCALLTYPE ReservedF(DWORD a, DWORD b, DWORD c) override { return inner_->ReservedF(a, b, c); }
  HRESULT STDMETHODCALLTYPE SetPlaybackRate(double r) override { return inner_->SetPlaybackRate(r); }
  HRESULT STDMETHODCALLTYPE GetPlaybackRate(double* r) override { return inner_->GetPlaybackRate(r); }
  HRESULT STDMETHODCALLTYPE GetFrameRate(double* r) override { return inner_->GetFrameRate(r); }

 protected:
  virtual ~ForwardingVideoStream() { inner_->Release(); }

  IQzReadVideoStream* const inner_;

 private:
  std::atomic<LONG> refs_{1};
};

}  // namespace frametest
