// A video stream of decoded pictures held in memory, for the benchmarks that
// time the engine's compositing apart from its media decoders: it stands
// between the engine and a real reader's stream and keeps the first `held`
// frames of the stream as they were read (per request: size, pixel format,
// quality, scale), then answers frame n with its copy of frame n mod `held`.
// A read it does not hold yet goes to the real stream once and is kept; the
// rest are lent to the engine (IQzReadVideoLend), or copied from memory into
// the engine's buffer for a caller that reads, as a raw picture read from
// memory would be.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "kernel/base/qzmemorytoken.h"
#include "kernel/fileio/qzlentpicture.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "kernel/fileio/qzreadvideolend.h"

namespace bench {

class MemoryVideoStream final : public IQzReadVideoStream, public IQzReadVideoLend {
 public:
  // Takes a reference on `inner`.
  MemoryVideoStream(IQzReadVideoStream* inner, int64_t held) : inner_(inner), held_(held > 0 ? held : 1) {
    inner_->AddRef();
  }
  // Reads that went to the real stream (each kept once), and all reads.
  int InnerReads() const { return innerReads_; }
  int Reads() const { return reads_; }
  int64_t HeldBytes() {
    std::lock_guard<std::mutex> hold(lock_);
    int64_t bytes = 0;
    for (const auto& [key, frame] : frames_) bytes += int64_t(frame.picture->Size());
    return bytes;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IQzReadStream || iid == IID_IQzReadVideoStream) {
      *out = static_cast<IQzReadVideoStream*>(this);
      AddRef();
      return S_OK;
    }
    if (iid == IID_IQzReadVideoLend) {
      *out = static_cast<IQzReadVideoLend*>(this);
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
    return inner_->GetFrameBufferSize(frame % held_, r, b);
  }
  HRESULT STDMETHODCALLTYPE GetFrameInfo(int64_t frame, const QzFrameRequest* r, QzFrameRecord* rec) override {
    return inner_->GetFrameInfo(frame % held_, r, rec);
  }
  HRESULT STDMETHODCALLTYPE LendFrame(int64_t frame, const QzFrameRequest* r, IQzLentPicture** picture,
                                      QzFrameRecord* rec) override {
    if (!picture || !rec) return E_POINTER;
    *picture = nullptr;
    const Held* found = Find(frame, r);
    if (!found) return S_FALSE;
    ++reads_;
    found->picture->AddRef();
    *picture = found->picture;
    *rec = found->record;
    rec->frame = frame;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReadFrame(int64_t frame, const QzFrameRequest* r, _qzmemorytoken buffer,
                                      QzFrameRecord* rec, int32_t* written) override {
    ++reads_;
    const int64_t source = frame % held_;
    const Held* found = Find(frame, r);
    if (!found) {
      const HRESULT hr = inner_->ReadFrame(source, r, buffer, rec, written);
      ++innerReads_;
      if (hr != S_OK) return hr;
      CMappingOfQzMemoryToken mapped(buffer, QZTOKEN_ACCESS_READ);
      const auto* bytes = static_cast<const uint8_t*>(mapped.Pointer());
      const int32_t n = written ? *written : static_cast<int32_t>(buffer.size);
      if (!bytes || n <= 0) return hr;
      Held kept;
      kept.picture = QzLentPicture::Create(static_cast<uint32_t>(n));
      if (!kept.picture) return hr;
      std::memcpy(kept.picture->Data(), bytes, size_t(n));
      if (rec) kept.record = *rec;
      std::lock_guard<std::mutex> hold(lock_);
      if (!frames_.emplace(Key(frame, r), kept).second) kept.picture->Release();
      return hr;
    }
    CMappingOfQzMemoryToken mapped(buffer, QZTOKEN_ACCESS_WRITE);
    auto* out = static_cast<uint8_t*>(mapped.Pointer());
    const uint32_t size = found->picture->Size();
    if (!out || buffer.size < size) return E_INVALIDARG;
    std::memcpy(out, found->picture->Pixels(), size);
    if (rec) {
      *rec = found->record;
      rec->frame = frame;
    }
    if (written) *written = static_cast<int32_t>(size);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReservedE(DWORD a, DWORD b, DWORD c) override { return inner_->ReservedE(a, b, c); }
  HRESULT STDMETHODCALLTYPE ReservedF(DWORD a, DWORD b, DWORD c) override { return inner_->ReservedF(a, b, c); }
  HRESULT STDMETHODCALLTYPE SetPlaybackRate(double r) override { return inner_->SetPlaybackRate(r); }
  HRESULT STDMETHODCALLTYPE GetPlaybackRate(double* r) override { return inner_->GetPlaybackRate(r); }
  HRESULT STDMETHODCALLTYPE GetFrameRate(double* r) override { return inner_->GetFrameRate(r); }

 private:
  struct Held {
    QzLentPicture* picture = nullptr;  // one reference of the stream's
    QzFrameRecord record{};
  };
  ~MemoryVideoStream() {
    for (auto& [key, frame] : frames_) frame.picture->Release();
    inner_->Release();
  }
  std::string Key(int64_t frame, const QzFrameRequest* r) const {
    const int64_t source = frame % held_;
    std::string key(reinterpret_cast<const char*>(&source), sizeof(source));
    if (r) key.append(reinterpret_cast<const char*>(r), sizeof(*r));
    return key;
  }
  // The kept frame for the request, or null; map nodes stay put and kept
  // frames never change.
  const Held* Find(int64_t frame, const QzFrameRequest* r) {
    const std::string key = Key(frame, r);
    std::lock_guard<std::mutex> hold(lock_);
    auto it = frames_.find(key);
    return it != frames_.end() ? &it->second : nullptr;
  }

  IQzReadVideoStream* inner_;
  const int64_t held_;
  std::atomic<LONG> refs_{1};
  std::atomic<int> innerReads_{0};
  std::atomic<int> reads_{0};
  std::mutex lock_;
  std::map<std::string, Held> frames_;
};

}  // namespace bench
