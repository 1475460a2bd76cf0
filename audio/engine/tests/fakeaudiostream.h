// A media stream of known samples for the engine tests: 16-bit frames whose
// value names their frame and channel, and a count of the reads made.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstring>

#include "kernel/base/qzmemorytoken.h"
#include "kernel/fileio/qzreadinterfaces.h"

// The sample at a frame and channel: distinct for the first 30,000 frames.
inline int16_t FakeSample(int64_t frame, int channel) {
  return int16_t(((frame % 30000) - 15000) * (channel == 0 ? 1 : -1) + channel * 3);
}

class FakeAudioStream final : public IQzReadAudioStream {
 public:
  FakeAudioStream(int64_t length, uint32_t rate, uint16_t channels) : length_(length), rate_(rate), channels_(channels) {}
  std::atomic<int> reads{0};
  HRESULT failWith = S_OK;
  int16_t (*sample)(int64_t frame, int channel) = &FakeSample;  // what the frames hold
  // Reads running now and the most that ever ran at once; with a gate, each
  // read sets `started` and waits for the gate before it delivers.
  std::atomic<int> inFlight{0}, maxInFlight{0};
  HANDLE gate = nullptr, started = nullptr;
  // Reads made on the watched thread (0: none watched).
  DWORD watchedThread = 0;
  std::atomic<int> readsOnWatched{0};

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }  // lives on the test's stack
  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFile(IQzReadFile**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStreamFlags(int32_t* f) override { *f = 0; return S_OK; }
  HRESULT STDMETHODCALLTYPE GetStreamId(int32_t*, int32_t*, int32_t*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetLength(int64_t* l) override { *l = length_ * 10000000 / rate_; return S_OK; }
  HRESULT STDMETHODCALLTYPE GetStart(int64_t* s) override { *s = 0; return S_OK; }
  HRESULT STDMETHODCALLTYPE ReservedC(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedD() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSampleCount(int64_t* n) override { *n = length_; return S_OK; }
  HRESULT STDMETHODCALLTYPE GetBlockAlign(int32_t* b) override { *b = 2 * channels_; return S_OK; }
  HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2* f) override {
    std::memset(f, 0, sizeof *f);
    f->size = sizeof *f;
    f->type = QZSTREAM_AUDIO;
    f->length = length_;
    f->format.wave.Init(QZSAMPLE_PCM16, rate_, channels_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2* f) override { return GetFormat(f); }
  HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReadSamples(int64_t position, _qzmemorytoken buffer, int32_t frames,
                                        int32_t* read) override {
    ++reads;
    if (watchedThread && GetCurrentThreadId() == watchedThread) ++readsOnWatched;
    const int now = ++inFlight;
    for (int seen = maxInFlight; now > seen && !maxInFlight.compare_exchange_weak(seen, now);) {}
    if (started) SetEvent(started);
    if (gate) WaitForSingleObject(gate, INFINITE);
    struct Leave {
      std::atomic<int>& n;
      ~Leave() { --n; }
    } leave{inFlight};
    *read = 0;
    if (FAILED(failWith)) return failWith;
    if (position >= length_) return S_FALSE;
    const int64_t n = std::min<int64_t>(frames, length_ - position);
    auto* out = reinterpret_cast<int16_t*>(uintptr_t(buffer.offset));
    for (int64_t f = 0; f < n; ++f)
      for (int c = 0; c < channels_; ++c) out[f * channels_ + c] = sample(position + f, c);
    *read = int32_t(n);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDirectReadInfo(int64_t*, int64_t*, HANDLE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReleaseDirectRead(HANDLE) override { return S_OK; }

 private:
  int64_t length_;
  uint32_t rate_;
  uint16_t channels_;
  std::atomic<ULONG> refs_{1};
};
