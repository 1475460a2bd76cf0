// A video stream that stands between the engine and a real reader's stream:
// it passes every call on, counts the frames decoded (per frame index), keeps
// the most reads that ran at the same time, can hold reads at a gate until
// the test opens it, and can fail the reads of chosen frames. It also
// offers to make frames ready (IQzReadVideoPlaces) and keeps what it was
// asked, in order; those asks wait at the gate too.
#pragma once

#include <windows.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>

#include <utility>
#include <vector>

#include "kernel/fileio/qzreadinterfaces.h"
#include "kernel/fileio/qzreadvideoplaces.h"

namespace frametest {

class CountingStream final : public IQzReadVideoStream, public IQzReadVideoPlaces {
 public:
  // Takes a reference on `inner`.
  explicit CountingStream(IQzReadVideoStream* inner) : inner_(inner) {
    inner_->AddRef();
    gate_ = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    entered_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }

  // Reads wait at the gate while it is closed; `Entered` is set when one is waiting.
  void CloseGate() {
    ResetEvent(entered_);
    ResetEvent(gate_);
  }
  void OpenGate() { SetEvent(gate_); }
  bool WaitEntered(DWORD ms) { return WaitForSingleObject(entered_, ms) == WAIT_OBJECT_0; }
  void FailFrame(int64_t frame, HRESULT code) {
    std::lock_guard<std::mutex> hold(lock_);
    failures_[frame] = code;
  }
  int Reads() const { return reads_; }
  int ReadsOf(int64_t frame) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = readsOf_.find(frame);
    return it == readsOf_.end() ? 0 : it->second;
  }
  int MostAtOnce() const { return mostAtOnce_; }
  // The scale the last read asked for.
  double LastScale() {
    std::lock_guard<std::mutex> hold(lock_);
    return lastScale_;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IQzReadStream || iid == IID_IQzReadVideoStream) {
      *out = static_cast<IQzReadVideoStream*>(this);
      AddRef();
      return S_OK;
    }
    if (iid == IID_IQzReadVideoPlaces) {
      *out = static_cast<IQzReadVideoPlaces*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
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
    const int now = ++atOnce_;
    for (int most = mostAtOnce_; now > most && !mostAtOnce_.compare_exchange_weak(most, now);) {
    }
    SetEvent(entered_);
    WaitForSingleObject(gate_, INFINITE);
    ++reads_;
    HRESULT fail = S_OK;
    {
      std::lock_guard<std::mutex> hold(lock_);
      ++readsOf_[frame];
      lastScale_ = r ? r->scale : 0.0;
      auto it = failures_.find(frame);
      if (it != failures_.end()) fail = it->second;
    }
    // A little time in the decoder, so that overlapping reads would show.
    Sleep(2);
    const HRESULT hr = FAILED(fail) ? fail : inner_->ReadFrame(frame, r, buffer, rec, written);
    --atOnce_;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE PrepareFrame(int64_t frame, int64_t dueIn) override {
    SetEvent(entered_);
    WaitForSingleObject(gate_, INFINITE);
    std::lock_guard<std::mutex> hold(lock_);
    prepared_.emplace_back(frame, dueIn);
    return S_OK;
  }
  // The frames asked to be made ready, with their due times, in order.
  std::vector<std::pair<int64_t, int64_t>> Prepared() {
    std::lock_guard<std::mutex> hold(lock_);
    return prepared_;
  }
  LONG References() const { return refs_; }
  HRESULT STDMETHODCALLTYPE ReservedE(DWORD a, DWORD b, DWORD c) override { return inner_->ReservedE(a, b, c); }
  HRESULT STDMETHODCALLTYPE ReservedF(DWORD a, DWORD b, DWORD c) override { return inner_->ReservedF(a, b, c); }
  HRESULT STDMETHODCALLTYPE SetPlaybackRate(double r) override { return inner_->SetPlaybackRate(r); }
  HRESULT STDMETHODCALLTYPE GetPlaybackRate(double* r) override { return inner_->GetPlaybackRate(r); }
  HRESULT STDMETHODCALLTYPE GetFrameRate(double* r) override { return inner_->GetFrameRate(r); }

 private:
  ~CountingStream() {
    inner_->Release();
    CloseHandle(gate_);
    CloseHandle(entered_);
  }

  IQzReadVideoStream* inner_;
  std::atomic<LONG> refs_{1};
  std::atomic<int> reads_{0};
  std::atomic<int> atOnce_{0};
  std::atomic<int> mostAtOnce_{0};
  std::mutex lock_;
  std::map<int64_t, int> readsOf_;
  std::map<int64_t, HRESULT> failures_;
  std::vector<std::pair<int64_t, int64_t>> prepared_;
  double lastScale_ = 0.0;
  HANDLE gate_;
  HANDLE entered_;
};

}  // namespace frametest
