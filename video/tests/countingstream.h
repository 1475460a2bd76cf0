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
#include "video/tests/forwardingvideostream.h"

namespace frametest {

class CountingStream final : public ForwardingVideoStream, public IQzReadVideoPlaces {
 public:
  // Takes a reference on `inner`.
  explicit CountingStream(IQzReadVideoStream* inner) : ForwardingVideoStream(inner) {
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
    if (iid != IID_IQzReadVideoPlaces) return ForwardingVideoStream::QueryInterface(iid, out);
    *out = static_cast<IQzReadVideoPlaces*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ForwardingVideoStream::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return ForwardingVideoStream::Release(); }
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

 private:
  ~CountingStream() override {
    CloseHandle(gate_);
    CloseHandle(entered_);
  }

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
