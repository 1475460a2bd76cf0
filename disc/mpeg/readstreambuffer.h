// The read buffers every MPEG parser reads through: a random-access byte
// source behind a 2 MiB ring cache with a 64-bit bit cursor, from which the
// parsers take 1 to 32 bits at a time, skip, align, look at contiguous bytes
// and search for start codes. Sources differ only in their Read: a file
// (CQzMpegReadBitStream), a block of memory (CQzMpegReadMemoryStream) or
// bytes made on demand (the black video of blackvideo.h).
#pragma once

#include <windows.h>

#include <cstdint>

#include "disc/mpeg/mpegstatus.h"

class CQzMpegReadStreamBuffer {
 public:
  static constexpr uint32_t kRingBytes = 2097152;
  static constexpr uint32_t kReloadBytes = kRingBytes - 5;  // sources never fill the ring's last 5 bytes
  static constexpr uint32_t kRefillBytes = 255995;
  static constexpr uint32_t kRefillStep = 256000;
  static constexpr uint64_t kAppendReachBits = 1024000;  // beyond this past the window a read reloads
  static constexpr uint32_t kNoLimit = 0xFFFFFFFFu;

  explicit CQzMpegReadStreamBuffer(int32_t kind = 0) : kind_(kind) {}
  virtual ~CQzMpegReadStreamBuffer() = default;
  CQzMpegReadStreamBuffer(const CQzMpegReadStreamBuffer&) = delete;
  CQzMpegReadStreamBuffer& operator=(const CQzMpegReadStreamBuffer&) = delete;

  // Owners release the buffer through this.
  virtual int SelfDelete() {
    delete this;
    return 0;
  }
  virtual void GetCursor(uint64_t* cursor) const { *cursor = cursor_; }
  virtual HRESULT SetCursor(const uint64_t* cursor) {
    cursor_ = *cursor;
    return S_OK;
  }
  // The source: up to `count` bytes at byte `position` into `destination`.
  virtual HRESULT Read(uint8_t* destination, uint64_t position, uint32_t count, uint32_t* delivered) {
    (void)destination, (void)position, (void)count;
    *delivered = 0;
    return E_FAIL;
  }
  virtual HRESULT Progress(uint32_t* percent) = 0;
  virtual intptr_t NativeHandle() const { return -1; }
  // The source's length in bytes; E_NOTIMPL for sources without one.
  virtual HRESULT SourceSize(uint64_t* bytes) {
    *bytes = 0;
    return E_NOTIMPL;
  }

  int32_t Kind() const { return kind_; }
  // Makes `n` bits from the cursor available: S_OK, MPEG_E_END_OF_DATA when
  // the source ends before them, or the source's error.
  HRESULT EnsureBits(uint32_t n);
  // The next n bits (1 to 32), most significant first; no refill (ensure first).
  uint32_t ReadBits(uint32_t n);
  HRESULT GetBits(uint32_t n, uint32_t* value);
  // Moves the cursor by a signed count; no refill.
  void SkipBits(int64_t n) { cursor_ = uint64_t(int64_t(cursor_) + n); }
  void AlignToByte() { cursor_ = (cursor_ + 7) & ~uint64_t(7); }
  // The cached byte at the cursor and how many follow it contiguously.
  HRESULT GetContiguous(const uint8_t** bytes, uint32_t* count);
  void SetBitPosition(uint64_t position, bool dropCache);
  uint64_t BitPosition() const { return cursor_; }
  // Searches from the cursor (byte-aligned) for 00 00 01 xx, at most `limit`
  // bytes (kNoLimit: to the end). Found: the cursor just after xx and the
  // 32-bit code. MPEG_E_NOT_FOUND when the limit ran out (the cursor after
  // what was examined), MPEG_E_END_OF_DATA at the end of the data.
  HRESULT FindStartCode(uint32_t limit, uint32_t* code);

 private:
  uint32_t RingIndex(uint64_t position) const {
    return uint32_t((uint64_t(head_) + (position - windowStart_) / 8) % fill_);
  }
  void MirrorHead() {
    for (int i = 0; i < 4; ++i) ring_[fill_ + uint32_t(i)] = ring_[i];
  }

  int32_t kind_;
  uint64_t windowStart_ = 0, windowEnd_ = 0, cursor_ = 0;
  uint32_t head_ = 0, fill_ = 0;
  // The ring lives in the object; 4 more bytes past the fill mark mirror its first four.
  uint8_t ring_[kRingBytes + 4];
};

// A file, read from its start or up to an end limit.
class CQzMpegReadBitStream final : public CQzMpegReadStreamBuffer {
 public:
  static constexpr uint64_t kNoEnd = ~uint64_t(0);
  // Takes the handle: the destructor closes it.
  CQzMpegReadBitStream(HANDLE file, uint64_t endLimit);
  ~CQzMpegReadBitStream() override;
  HRESULT Read(uint8_t* destination, uint64_t position, uint32_t count, uint32_t* delivered) override;
  // The file pointer's share of the stream; E_FAIL when the file's size
  // cannot be read, 100 for an empty stream.
  HRESULT Progress(uint32_t* percent) override;
  intptr_t NativeHandle() const override { return reinterpret_cast<intptr_t>(file_); }
  // The file's size, no more than the end limit.
  HRESULT SourceSize(uint64_t* bytes) override;

 private:
  HANDLE file_;
  uint64_t size_ = kNoEnd;
  uint64_t limit_;
};

// A block of memory the caller keeps alive (a stream made in memory).
class CQzMpegReadMemoryStream final : public CQzMpegReadStreamBuffer {
 public:
  CQzMpegReadMemoryStream(const uint8_t* bytes, uint64_t size) : bytes_(bytes), size_(size) {}
  HRESULT Read(uint8_t* destination, uint64_t position, uint32_t count, uint32_t* delivered) override;
  HRESULT Progress(uint32_t* percent) override;
  HRESULT SourceSize(uint64_t* bytes) override {
    *bytes = size_;
    return S_OK;
  }

 private:
  const uint8_t* bytes_;
  uint64_t size_;
  uint64_t lastRead_ = 0;
};

// Opens a file for a read buffer; E_OUTOFMEMORY or the system's error.
HRESULT Mpeg_OpenReadBitStream(const wchar_t* path, CQzMpegReadBitStream** stream);
