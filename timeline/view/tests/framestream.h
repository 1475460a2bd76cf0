// A video stream for the painting tests: every frame is one solid colour
// that names its index, reads are counted, and reads of frames from a
// chosen index on can be held at a gate until the test opens it.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/qzreadinterfaces.h"

namespace strip_test {

// The colour of frame n: distinct for the first few hundred frames.
inline COLORREF FrameColour(int64_t n) {
  // Red and green each repeat after 256 frames and blue after 5, so the three together repeat only
  // after 1280. Frame 0 gives (40, 10, 200) and frame 1 gives (77, 101, 170). n must not be
  // negative, since % would then give negative channels.
  return RGB(static_cast<int>((n * 37 + 40) % 256), static_cast<int>((n * 91 + 10) % 256),
             static_cast<int>(200 - (n % 5) * 30));
}

// Reference counted from 1: the creator owns the first reference and gives it up with Release(),
// which deletes the object at zero. The counters and the gate index are atomic because a test can
// watch them while another thread sits in ReadFrame.
class FrameStream final : public IQzReadVideoStream {
 public:
  // Frame n shows FrameColour(n + colourBase).
  FrameStream(int width, int height, int64_t frames, double rate, int64_t colourBase = 0)
      : width_(width), height_(height), frames_(frames), rate_(rate), colourBase_(colourBase) {
    // Manual reset and initially signalled: reads pass until HoldFrom() closes the gate, and one
    // Open() lets every waiting read through.
    gate_ = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  }
  ~FrameStream() { CloseHandle(gate_); }

  // Reads of frames from `frame` on wait until Open().
  void HoldFrom(int64_t frame) {
    // Call this before starting the reads to be held; a read that gets to the wait before
    // ResetEvent passes straight through.
    holdFrom_ = frame;
    held_ = 0;
    ResetEvent(gate_);
  }
  // holdFrom_ stays as it was, so later reads from that index still raise held_, but their wait
  // returns at once.
  void Open() { SetEvent(gate_); }
  int64_t reads() const { return reads_; }
  // Waits until a read waits at the gate HoldFrom closed; false after timeoutMs.
  bool WaitHeld(DWORD timeoutMs) const {
    const DWORD start = GetTickCount();
    while (held_ == 0) {
      // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
      // 32 ms.
      if (GetTickCount() - start >= timeoutMs) return false;
      Sleep(1);
    }
    return true;
  }
  int64_t highestRead() const { return highest_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IQzReadStream || iid == IID_IQzReadVideoStream) {
      *out = static_cast<IQzReadVideoStream*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is copied because refs_ no longer exists after the delete.
    const ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFile(IQzReadFile**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStreamFlags(int32_t* flags) override {
    *flags = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamId(int32_t* type, int32_t* ordinal, int32_t* stream) override {
    if (type) *type = QZSTREAM_VIDEO;
    if (ordinal) *ordinal = 0;
    if (stream) *stream = 0;
    return S_OK;
  }
  // Length in units of 100 ns, truncated: 300 frames at 30 per second give 100000000, which is 10
  // s. The rate must not be zero.
  HRESULT STDMETHODCALLTYPE GetLength(int64_t* length) override {
    *length = static_cast<int64_t>(frames_ * 1e7 / rate_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStart(int64_t* start) override {
    *start = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReservedC(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedD() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFrameCount(int64_t* frames) override {
    *frames = frames_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFrameBufferSize(int64_t, const QzFrameRequest*, int32_t* bytes) override {
    *bytes = static_cast<int32_t>(Stride() * height_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFrameInfo(int64_t frame, const QzFrameRequest*, QzFrameRecord* record) override {
    // S_FALSE passes SUCCEEDED(), so a caller must compare with S_OK to learn that the record was
    // left untouched.
    if (frame < 0 || frame >= frames_) return S_FALSE;
    // Fields not set below stay zero, among them biCompression, where zero is BI_RGB.
    std::memset(record, 0, sizeof(*record));
    record->frame = frame;
    record->scale = 1.0;
    record->header.biSize = sizeof(BITMAPINFOHEADER);
    record->header.biWidth = width_;
    record->header.biHeight = height_;
    record->header.biPlanes = 1;
    record->header.biBitCount = 32;
    record->stride = Stride();
    record->imageSize = Stride() * height_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReadFrame(int64_t frame, const QzFrameRequest*, _qzmemorytoken buffer,
                                      QzFrameRecord* record, int32_t* written) override {
    // Checked ahead of the gate, so a read outside the stream is neither held nor counted.
    if (frame < 0 || frame >= frames_) return S_FALSE;
    if (frame >= holdFrom_) {
      // Raised before the wait, so WaitHeld() can see the read while it is blocked.
      ++held_;
      // The wait ends after 30 s even if nobody opens the gate, and the read then goes on as
      // usual.
      WaitForSingleObject(gate_, 30000);
    }
    CMappingOfQzMemoryToken mapping(buffer, QZTOKEN_ACCESS_WRITE);
    const uint32_t bytes = Stride() * height_;
    if (!mapping.Pointer() || mapping.DataSize() < bytes) return E_INVALIDARG;
    const COLORREF c = FrameColour(frame + colourBase_);
    // A COLORREF keeps red in its low byte, while the pixel wants blue there: (40, 10, 200)
    // becomes 0xFF280AC8.
    const uint32_t pixel = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    uint32_t* p = static_cast<uint32_t*>(mapping.Pointer());
    for (uint32_t i = 0; i < bytes / 4; ++i) p[i] = pixel;
    if (record) GetFrameInfo(frame, nullptr, record);
    if (written) *written = static_cast<int32_t>(bytes);
    // Only reads that filled the buffer get here, so failed and out-of-range reads are not
    // counted.
    ++reads_;
    int64_t seen = highest_;
    // An atomic maximum: a failed exchange reloads seen, and the loop ends once the frame is
    // stored or a higher one is already there.
    while (frame > seen && !highest_.compare_exchange_weak(seen, frame)) {
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReservedE(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedF(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetPlaybackRate(double) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE GetPlaybackRate(double* rate) override {
    *rate = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFrameRate(double* rate) override {
    *rate = rate_;
    return S_OK;
  }

 private:
  uint32_t Stride() const { return static_cast<uint32_t>(width_) * 4; }
  std::atomic<ULONG> refs_{1};
  int width_, height_;
  int64_t frames_;
  double rate_;
  int64_t colourBase_;
  HANDLE gate_;
  // No valid frame index reaches this value, so nothing is held before the first HoldFrom().
  std::atomic<int64_t> holdFrom_{INT64_MAX};
  std::atomic<int64_t> reads_{0};
  std::atomic<int64_t> held_{0};  // reads that reached the closed gate
  // -1 means that no frame has been read yet, so frame 0 already counts as higher.
  std::atomic<int64_t> highest_{-1};
};

}  // namespace strip_test
