// The MPEG bit writers: header fields of 1 to 32 bits, most significant
// first, mixed with runs of payload bytes, collected in a staging buffer
// that hands whole bytes to a sink: a file (CQzMpegWriteBitStream) or a
// fixed block of memory (CQzMpegWriteMemoryBitStream).
#pragma once

#include <windows.h>

#include <cstdint>

#include "disc/mpeg/mpegstatus.h"

class CQzMpegWriteStreamBuffer {
 public:
  static constexpr uint32_t kStagingBytes = 256000;
  static constexpr uint64_t kStagingBits = uint64_t(kStagingBytes) * 8;

  CQzMpegWriteStreamBuffer() = default;
  virtual ~CQzMpegWriteStreamBuffer() = default;
  CQzMpegWriteStreamBuffer(const CQzMpegWriteStreamBuffer&) = delete;
  CQzMpegWriteStreamBuffer& operator=(const CQzMpegWriteStreamBuffer&) = delete;

  // Sets the flushed position, the position and the limit to `bitPosition`.
  virtual HRESULT Seek(uint64_t bitPosition);
  // The sink: the base has none.
  virtual HRESULT WriteToSink(const uint8_t* source, uint32_t count, uint32_t* written) {
    (void)source, (void)count;
    *written = 0;
    return E_FAIL;
  }
  virtual HRESULT ReadFromSink(uint8_t* destination, uint32_t count, uint32_t* read) {
    (void)destination, (void)count;
    *read = 0;
    return E_FAIL;
  }

  // Stores the low n bits (1 to 32) at the position; no room check.
  void PutBits(uint32_t value, uint32_t n);
  // Flushes when n more bits (and the 5-byte store's slack) would pass the limit.
  HRESULT EnsureRoom(uint32_t n);
  HRESULT PutBitsChecked(uint32_t value, uint32_t n);
  // Whole bytes to the sink; the byte holding the position moves to the staging's start.
  HRESULT Flush();
  // Fill bits (ones, or zeros with `zeroFill`) up to the next byte boundary.
  void PadToByte(bool zeroFill = false);
  // Bytes straight to the sink from a byte-aligned position (else E_FAIL).
  HRESULT WriteBytes(const uint8_t* source, uint32_t count);
  // Pads with zeros, flushes, and reads `count` bytes back from the sink.
  HRESULT ReadBack(uint8_t* destination, uint32_t count);
  uint64_t Position() const { return position_; }

 protected:
  void ResetPositions(uint64_t bitPosition) {
    flushed_ = position_ = bitPosition;
    limit_ = bitPosition + kStagingBits;
  }

 private:
  uint64_t flushed_ = 0;
  uint64_t position_ = 0;
  uint64_t limit_ = kStagingBits;
  uint8_t staging_[kStagingBytes + 8];
};

// A file sink; the handle stays the owner's to close.
class CQzMpegWriteBitStream final : public CQzMpegWriteStreamBuffer {
 public:
  explicit CQzMpegWriteBitStream(HANDLE file) : file_(file) {}
  HRESULT Seek(uint64_t bitPosition) override;
  HRESULT WriteToSink(const uint8_t* source, uint32_t count, uint32_t* written) override;
  HRESULT ReadFromSink(uint8_t* destination, uint32_t count, uint32_t* read) override;

 private:
  HANDLE file_;
};

// A fixed block of memory the owner keeps.
class CQzMpegWriteMemoryBitStream final : public CQzMpegWriteStreamBuffer {
 public:
  CQzMpegWriteMemoryBitStream(uint8_t* base, uint32_t capacity) : base_(base), capacity_(capacity) {}
  HRESULT Seek(uint64_t bitPosition) override;
  HRESULT WriteToSink(const uint8_t* source, uint32_t count, uint32_t* written) override;
  HRESULT ReadFromSink(uint8_t* destination, uint32_t count, uint32_t* read) override;
  uint32_t Offset() const { return offset_; }

 private:
  uint8_t* base_;
  uint32_t capacity_;
  uint32_t offset_ = 0;
};
