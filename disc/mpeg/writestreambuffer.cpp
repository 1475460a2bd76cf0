/*
 * Packs bit fields into staging_ and passes finished bytes to a virtual sink. position_ is the
 * next bit to write and flushed_ the bit at which staging_[0] starts, so their difference locates
 * the byte being filled; Flush moves both the bytes and that origin on. PutBits checks no room, so
 * EnsureRoom has to come before it, as in PutBitsChecked. Destruction does not flush: a caller
 * finishes with PadToByte and Flush, or the last bits never reach the sink.
 */
#include "disc/mpeg/writestreambuffer.h"

#include <cstring>

namespace {
// A store touches up to five bytes from the one holding the position. With n at least 1, these 39
// bits make a full 40, which covers them.
constexpr uint32_t kStoreSlackBits = 39;
}  // namespace

HRESULT CQzMpegWriteStreamBuffer::Seek(uint64_t bitPosition) {
  ResetPositions(bitPosition);
  return S_OK;
}

void CQzMpegWriteStreamBuffer::PutBits(uint32_t value, uint32_t n) {
  const uint32_t k = uint32_t(position_ & 7);
  const size_t i = size_t((position_ - flushed_) / 8);
  // n == 32 is split off because shifting a 32-bit 1 by 32 is undefined.
  uint64_t v = n == 32 ? value : value & ((1u << n) - 1);
  const uint32_t free = 32 - k;
  uint32_t word;
  if (n <= free) {
    word = uint32_t(v << (free - n));
  } else {
    // The low bits that do not fit go to the top of the fifth byte.
    const uint32_t spill = n - free;
    // With k = 7 and n = 32, 25 bits fit and 7 spill: they become the top bits of the fifth byte,
    // and word takes the upper 25.
    staging_[i + 4] = uint8_t(v << (8 - spill));
    word = uint32_t(v >> spill);
  }
  // Keeps the k bits already written: k = 3 gives the mask 0xE0. At k = 0 the old byte is stale
  // and is dropped.
  const uint8_t kept = k ? uint8_t(staging_[i] & (0xFF00u >> k)) : 0;
  staging_[i] = uint8_t(kept | (word >> 24));
  staging_[i + 1] = uint8_t(word >> 16);
  staging_[i + 2] = uint8_t(word >> 8);
  staging_[i + 3] = uint8_t(word);
  position_ += n;
}

HRESULT CQzMpegWriteStreamBuffer::EnsureRoom(uint32_t n) {
  return position_ + n + kStoreSlackBits > limit_ ? Flush() : S_OK;
}

HRESULT CQzMpegWriteStreamBuffer::PutBitsChecked(uint32_t value, uint32_t n) {
  const HRESULT hr = EnsureRoom(n);
  if (FAILED(hr)) return hr;
  PutBits(value, n);
  return S_OK;
}

HRESULT CQzMpegWriteStreamBuffer::Flush() {
  if (position_ != flushed_) {
    const uint32_t whole = uint32_t((position_ - flushed_) / 8);
    if (whole) {
      uint32_t written = 0;
      const HRESULT hr = WriteToSink(staging_, whole, &written);
      if (FAILED(hr)) return hr;
      if (written != whole) return E_FAIL;
    }
    // At position 20 with flushed_ 0, two bytes go out, byte 2 with its 4 bits moves to the front
    // and flushed_ becomes 16. A failed write returns earlier and leaves the positions as they
    // were.
    staging_[0] = staging_[whole];
    flushed_ = position_ & ~uint64_t(7);
    limit_ = flushed_ + kStagingBits;
  }
  return S_OK;
}

void CQzMpegWriteStreamBuffer::PadToByte(bool zeroFill) {
  const uint32_t k = uint32_t(position_ & 7);
  if (k == 0) return;
  const uint32_t fill = 8 - k;
  PutBits(zeroFill ? 0u : (1u << fill) - 1, fill);
}

HRESULT CQzMpegWriteStreamBuffer::WriteBytes(const uint8_t* source, uint32_t count) {
  if (position_ & 7) return E_FAIL;
  HRESULT hr = Flush();
  if (FAILED(hr)) return hr;
  uint32_t written = 0;
  hr = count ? WriteToSink(source, count, &written) : S_OK;
  // Counts what the sink took even on failure or a short write, so the position still matches the
  // sink.
  position_ += uint64_t(written) * 8;
  ResetPositions(position_);
  return FAILED(hr) ? hr : written == count ? S_OK : E_FAIL;
}

HRESULT CQzMpegWriteStreamBuffer::ReadBack(uint8_t* destination, uint32_t count) {
  PadToByte(true);
  HRESULT hr = Flush();
  if (FAILED(hr)) return hr;
  uint32_t read = 0;
  hr = ReadFromSink(destination, count, &read);
  if (FAILED(hr)) return hr;
  return read < count ? MPEG_E_END_OF_DATA : S_OK;
}

HRESULT CQzMpegWriteBitStream::Seek(uint64_t bitPosition) {
  if (bitPosition & 7) return E_FAIL;
  // Staged bits belong at the old place, so they go out before the file pointer moves.
  PadToByte(true);
  HRESULT hr = Flush();
  if (FAILED(hr)) return hr;
  LARGE_INTEGER at;
  at.QuadPart = LONGLONG(bitPosition / 8);
  if (!SetFilePointerEx(file_, at, nullptr, FILE_BEGIN)) return E_FAIL;
  ResetPositions(bitPosition);
  return S_OK;
}

HRESULT CQzMpegWriteBitStream::WriteToSink(const uint8_t* source, uint32_t count, uint32_t* written) {
  DWORD done = 0;
  const BOOL ok = ::WriteFile(file_, source, count, &done, nullptr);
  *written = done;
  return ok ? S_OK : E_FAIL;
}

HRESULT CQzMpegWriteBitStream::ReadFromSink(uint8_t* destination, uint32_t count, uint32_t* read) {
  DWORD done = 0;
  const BOOL ok = ::ReadFile(file_, destination, count, &done, nullptr);
  *read = done;
  return ok ? S_OK : E_FAIL;
}

HRESULT CQzMpegWriteMemoryBitStream::Seek(uint64_t bitPosition) {
  if (bitPosition & 7) return E_FAIL;
  // The block's end itself is refused: with a capacity of 100, byte 99 is the last one that can be
  // sought.
  if (bitPosition / 8 >= capacity_) {
    offset_ = 0;
    return E_FAIL;
  }
  offset_ = uint32_t(bitPosition / 8);
  ResetPositions(bitPosition);
  return S_OK;
}

HRESULT CQzMpegWriteMemoryBitStream::WriteToSink(const uint8_t* source, uint32_t count, uint32_t* written) {
  *written = 0;
  // All or nothing. offset_ never exceeds capacity_, so the subtraction cannot wrap, as a sum of
  // offset_ and count could.
  if (count > capacity_ - offset_) return E_FAIL;
  std::memcpy(base_ + offset_, source, count);
  offset_ += count;
  *written = count;
  return S_OK;
}

HRESULT CQzMpegWriteMemoryBitStream::ReadFromSink(uint8_t* destination, uint32_t count, uint32_t* read) {
  *read = 0;
  if (count > capacity_ - offset_) return E_FAIL;
  std::memcpy(destination, base_ + offset_, count);
  offset_ += count;
  *read = count;
  return S_OK;
}
