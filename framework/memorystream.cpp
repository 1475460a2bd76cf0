#include "framework/memorystream.h"

#include <cstring>
#include <new>

#include "kernel/base/qzrefcounted.h"

namespace {

constexpr uint64_t kPositionLimit = 0xFFFFFFFFull;
constexpr ULONGLONG kCopyEverything = 0x7FFFFFFFFFFFFFFFull;
constexpr ULONG kCopyChunk = 65536;

class MemoryBufferStream final : public QzComObject<IQzMemoryBufferStream, IID_IStream> {
 public:
  explicit MemoryBufferStream(uint64_t maxCapacity) : maxCapacity_(maxCapacity) {}

  // IUnknown

  // ISequentialStream
  STDMETHODIMP Read(void* buffer, ULONG count, ULONG* read) override {
    if (read) *read = 0;
    if (!buffer) return STG_E_INVALIDPOINTER;
    if (position_ > length_) return E_FAIL;
    const ULONG copied = count < length_ - position_ ? count : length_ - position_;
    if (copied) std::memcpy(buffer, data_ + position_, copied);
    position_ += copied;
    if (read) *read = copied;
    return copied || !count ? S_OK : E_FAIL;
  }

  STDMETHODIMP Write(const void* data, ULONG count, ULONG* written) override {
    if (written) *written = 0;
    if (!data) return STG_E_INVALIDPOINTER;
    const uint64_t end = static_cast<uint64_t>(position_) + count;
    if (!fixed_ && end > capacity_) {
      // A failed growth keeps the old block and writes nothing: the caller
      // hears of it rather than finding the record cut short.
      if (FAILED(Grow(end))) return E_OUTOFMEMORY;
    }
    const uint64_t room = capacity_ > position_ ? capacity_ - position_ : 0;
    const ULONG copied = static_cast<ULONG>(count < room ? count : room);
    if (copied) std::memcpy(data_ + position_, data, copied);
    position_ += copied;
    if (position_ > length_) length_ = position_;
    if (written) *written = copied;
    return copied || !count ? S_OK : E_FAIL;
  }

  // IStream
  STDMETHODIMP Seek(LARGE_INTEGER offset, DWORD origin, ULARGE_INTEGER* newPosition) override {
    const uint32_t low = static_cast<uint32_t>(offset.QuadPart);
    int64_t target;
    switch (origin) {
      case STREAM_SEEK_SET: target = low; break;
      case STREAM_SEEK_CUR: target = static_cast<int64_t>(position_) + static_cast<int32_t>(low); break;
      case STREAM_SEEK_END: target = static_cast<int64_t>(length_) + static_cast<int32_t>(low); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    if (target < 0 || static_cast<uint64_t>(target) > kPositionLimit) return STG_E_INVALIDFUNCTION;
    if (static_cast<uint64_t>(target) > capacity_) {
      if (fixed_) return STG_E_INVALIDFUNCTION;
      if (FAILED(Grow(static_cast<uint64_t>(target)))) return E_OUTOFMEMORY;
    }
    position_ = static_cast<ULONG>(target);
    if (newPosition) newPosition->QuadPart = position_;
    return S_OK;
  }

  STDMETHODIMP SetSize(ULARGE_INTEGER size) override {
    if (size.QuadPart > kPositionLimit) return STG_E_MEDIUMFULL;
    if (size.QuadPart > capacity_) {
      if (fixed_) return STG_E_MEDIUMFULL;
      const bool fresh = !data_;
      if (FAILED(Grow(size.QuadPart))) return STG_E_MEDIUMFULL;
      if (fresh) position_ = 0;
    }
    length_ = static_cast<ULONG>(size.QuadPart);
    return S_OK;
  }

  STDMETHODIMP CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                      ULARGE_INTEGER* written) override {
    if (read) read->QuadPart = 0;
    if (written) written->QuadPart = 0;
    if (!target) return STG_E_INVALIDPOINTER;
    if (count.QuadPart == kCopyEverything) return E_UNEXPECTED;
    uint32_t left = static_cast<uint32_t>(count.QuadPart);
    const ULONG available = position_ < length_ ? length_ - position_ : 0;
    if (left > available) left = available;
    // Chunks through a buffer of our own: the target may be this stream,
    // whose block can move while it grows.
    uint8_t* chunk = left ? new (std::nothrow) uint8_t[left < kCopyChunk ? left : kCopyChunk] : nullptr;
    if (left && !chunk) return E_OUTOFMEMORY;
    HRESULT hr = S_OK;
    uint64_t totalRead = 0, totalWritten = 0;
    while (left && SUCCEEDED(hr)) {
      const ULONG piece = left < kCopyChunk ? left : kCopyChunk;
      std::memcpy(chunk, data_ + position_, piece);
      position_ += piece;
      totalRead += piece;
      left -= piece;
      ULONG put = 0;
      hr = target->Write(chunk, piece, &put);
      totalWritten += put;
      if (SUCCEEDED(hr) && put != piece) hr = STG_E_MEDIUMFULL;
    }
    delete[] chunk;
    if (read) read->QuadPart = totalRead;
    if (written) written->QuadPart = totalWritten;
    return hr;
  }

  STDMETHODIMP Commit(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP Revert() override { return E_NOTIMPL; }
  STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP Clone(IStream**) override { return E_NOTIMPL; }

  // IQzMemoryBufferStream
  HRESULT STDMETHODCALLTYPE AttachBuffer(void* buffer, ULONG capacity, ULONG length) override {
    if (data_) return E_FAIL;
    if (capacity < length || (!buffer && capacity)) return E_INVALIDARG;
    data_ = static_cast<uint8_t*>(buffer);
    capacity_ = capacity;
    length_ = length;
    position_ = 0;
    fixed_ = 1;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetBuffer(void** data, ULONG* length) override {
    if (data) *data = data_;
    if (length) *length = length_;
    return S_OK;
  }

 private:
  ~MemoryBufferStream() { FreeBlock(); }

  // Allocates or reallocates the owned block (movable global memory, new
  // bytes zeroed) for `needed` bytes; the old block stays when this fails.
  // A new block starts with length 0.
  HRESULT Grow(uint64_t needed) {
    const uint64_t wanted = MemoryStream_CapacityFor(needed);
    if (wanted > kMemoryStreamMaxCapacity || wanted > maxCapacity_) return E_OUTOFMEMORY;
    if (!handle_) {
      HGLOBAL made = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(wanted));
      if (!made) return E_OUTOFMEMORY;
      void* locked = GlobalLock(made);
      if (!locked) {
        GlobalFree(made);
        return E_OUTOFMEMORY;
      }
      handle_ = made;
      data_ = static_cast<uint8_t*>(locked);
      length_ = 0;
    } else {
      GlobalUnlock(handle_);
      HGLOBAL moved = GlobalReAlloc(handle_, static_cast<SIZE_T>(wanted), GMEM_MOVEABLE | GMEM_ZEROINIT);
      if (moved) handle_ = moved;
      data_ = static_cast<uint8_t*>(GlobalLock(handle_));
      if (!moved) return E_OUTOFMEMORY;
    }
    capacity_ = wanted;
    return S_OK;
  }

  void FreeBlock() {
    if (!handle_) return;
    GlobalUnlock(handle_);
    GlobalFree(handle_);
    handle_ = nullptr;
    data_ = nullptr;
  }

  HGLOBAL handle_ = nullptr;  // the owned block; null for a wrapped buffer
  uint8_t* data_ = nullptr;
  ULONG length_ = 0;
  uint64_t capacity_ = 0;
  ULONG position_ = 0;
  uint8_t fixed_ = 0;
  uint64_t maxCapacity_;
};

}  // namespace

HRESULT QzMemoryBufferStream_CreateWithLimit(uint64_t maxCapacity, IQzMemoryBufferStream** stream) {
  if (!stream) return E_INVALIDARG;
  *stream = new (std::nothrow) MemoryBufferStream(maxCapacity);
  return *stream ? S_OK : E_OUTOFMEMORY;
}

HRESULT QzMemoryBufferStream_Create(IQzMemoryBufferStream** stream) {
  return QzMemoryBufferStream_CreateWithLimit(kMemoryStreamMaxCapacity, stream);
}
