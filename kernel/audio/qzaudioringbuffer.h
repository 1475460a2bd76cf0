// A ring of audio frames addressed by 64-bit frame positions: frames are
// appended at the end, dropped from the front, and read where they lie. It
// holds at most its capacity; an append that would pass it drops the oldest
// frames first. One writer and one reader may use it at once: reads take the
// ring's lock around the copy out of it.
#pragma once

#include <windows.h>

#include <cstdint>

class QzAudioRingBuffer {
 public:
  // Frames of `blockAlign` bytes, `capacity` of them. E_INVALIDARG for a zero
  // size, E_OUTOFMEMORY when the ring cannot be allocated.
  static HRESULT Create(uint32_t blockAlign, uint32_t capacity, QzAudioRingBuffer** out);
  ~QzAudioRingBuffer();
  QzAudioRingBuffer(const QzAudioRingBuffer&) = delete;
  QzAudioRingBuffer& operator=(const QzAudioRingBuffer&) = delete;

  // The oldest frame held and one past the newest.
  int64_t GetFirst() const;
  int64_t GetEnd() const;
  uint32_t GetCapacity() const { return capacity_; }
  // Drops every frame before `position` (nothing when it lies before the first).
  void DiscardBefore(int64_t position);
  // Appends `frames` frames; when more than the capacity, only the newest are kept.
  HRESULT Append(const void* data, uint32_t frames);
  // Empties the ring; the next append starts at the current end.
  void Clear();
  // Under the ring's lock: the contiguous frames held from `position` on
  // (0 outside the range) and their address, for `reader` to copy out.
  using Reader = void (*)(void* context, const void* frames, uint32_t count);
  uint32_t ReadAt(int64_t position, uint32_t maxFrames, Reader reader, void* context);

 private:
  QzAudioRingBuffer(uint32_t blockAlign, uint32_t capacity, uint8_t* data);
  uint32_t blockAlign_;
  uint32_t capacity_;
  uint8_t* data_;
  int64_t first_ = 0;
  int64_t end_ = 0;
  mutable CRITICAL_SECTION lock_;
};
