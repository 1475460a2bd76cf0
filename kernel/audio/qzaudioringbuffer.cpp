/*
 * Keeps the newest frames of a stream in a fixed block of memory, where the frame at position p
 * lies in slot p % capacity_. Positions only grow, so a reader can hold one across appends and see
 * from first_ whether its frame is gone. The rule first_ <= end_ <= first_ + capacity_ holds
 * between calls, and the public methods here touch both ends under lock_.
 */
#include "kernel/audio/qzaudioringbuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

class Locked {
 public:
  explicit Locked(CRITICAL_SECTION* cs) : cs_(cs) { EnterCriticalSection(cs_); }
  ~Locked() { LeaveCriticalSection(cs_); }

 private:
  CRITICAL_SECTION* cs_;
};

}  // namespace

QzAudioRingBuffer::QzAudioRingBuffer(uint32_t blockAlign, uint32_t capacity, uint8_t* data)
    : blockAlign_(blockAlign), capacity_(capacity), data_(data) {
  InitializeCriticalSection(&lock_);
}

QzAudioRingBuffer::~QzAudioRingBuffer() {
  delete[] data_;
  DeleteCriticalSection(&lock_);
}

HRESULT QzAudioRingBuffer::Create(uint32_t blockAlign, uint32_t capacity, QzAudioRingBuffer** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!blockAlign || !capacity || uint64_t(blockAlign) * capacity > 0x7FFFFFFF) return E_INVALIDARG;
  auto* data = new (std::nothrow) uint8_t[size_t(blockAlign) * capacity];
  if (!data) return E_OUTOFMEMORY;
  *out = new (std::nothrow) QzAudioRingBuffer(blockAlign, capacity, data);
  if (!*out) {
    delete[] data;
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

int64_t QzAudioRingBuffer::GetFirst() const {
  Locked l(&lock_);
  return first_;
}

int64_t QzAudioRingBuffer::GetEnd() const {
  Locked l(&lock_);
  return end_;
}

void QzAudioRingBuffer::DiscardBefore(int64_t position) {
  Locked l(&lock_);
  // A position past the end empties the ring and does not run ahead of end_.
  first_ = std::clamp(position, first_, end_);
}

void QzAudioRingBuffer::Clear() {
  Locked l(&lock_);
  first_ = end_;
}

HRESULT QzAudioRingBuffer::Append(const void* data, uint32_t frames) {
  if (!frames) return S_OK;
  if (!data) return E_POINTER;
  Locked l(&lock_);
  const auto* from = static_cast<const uint8_t*>(data);
  int64_t at = end_;
  if (frames > capacity_) {
    // Only the newest frames fit.
    from += size_t(frames - capacity_) * blockAlign_;
    // Skipped frames still count as positions: with capacity 4 and end 10, appending 6 stores
    // positions 12 to 15, giving first 12 and end 16.
    at += frames - capacity_;
    frames = capacity_;
  }
  end_ = at + frames;
  first_ = std::max(first_, end_ - int64_t(capacity_));
  while (frames) {
    const uint32_t slot = uint32_t(at % capacity_);
    const uint32_t n = std::min(frames, capacity_ - slot);
    std::memcpy(data_ + size_t(slot) * blockAlign_, from, size_t(n) * blockAlign_);
    from += size_t(n) * blockAlign_;
    at += n;
    frames -= n;
  }
  return S_OK;
}

uint32_t QzAudioRingBuffer::ReadAt(int64_t position, uint32_t maxFrames, Reader reader, void* context) {
  Locked l(&lock_);
  if (position < first_ || position >= end_ || !maxFrames) return 0;
  const uint32_t slot = uint32_t(position % capacity_);
  // A run stops at the ring's last slot, so wrapped data takes two calls: capacity 4, held 5 to 8,
  // reading from 6 gives 2 frames, then 1 from position 8.
  const uint32_t n = uint32_t(std::min<int64_t>({int64_t(maxFrames), end_ - position, int64_t(capacity_ - slot)}));
  if (reader) reader(context, data_ + size_t(slot) * blockAlign_, n);
  return n;
}
