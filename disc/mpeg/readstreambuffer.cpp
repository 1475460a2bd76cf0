/*
 * Keeps a sliding window of the source in a ring and serves bits from it. EnsureBits is where the
 * window moves: it calls the virtual Read, then checks that the cursor's bits are cached. ReadBits
 * relies on that check and makes none itself, while GetContiguous and FindStartCode look at the
 * cached bytes in place. Positions are in bits but ring indexes and Read arguments are in bytes,
 * and windowStart_ belongs to ring byte head_, the oldest one.
 */
#include "disc/mpeg/readstreambuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

// Makes at most one Read per call and leaves the cursor where it is, on success and on failure.
HRESULT CQzMpegReadStreamBuffer::EnsureBits(uint32_t n) {
  if (cursor_ + n <= windowEnd_ && cursor_ >= windowStart_ && fill_ > 0) return S_OK;
  uint32_t got = 0;
  HRESULT hr = S_OK;
  // A cursor less than 128000 bytes past the window is still within reach of one refill of up to
  // 255995 bytes. A cursor at the window's very start reloads, because appending may overwrite the
  // oldest bytes, the ones it needs.
  if (fill_ == 0 || cursor_ < windowStart_ || cursor_ >= windowEnd_ + kAppendReachBits || cursor_ == windowStart_) {
    // Reload at the cursor's byte.
    windowStart_ = windowEnd_ = cursor_ & ~uint64_t(7);
    head_ = 0;
    fill_ = 0;
    hr = Read(ring_, windowStart_ / 8, kReloadBytes, &got);
    got = std::min(got, kReloadBytes);
    windowEnd_ = windowStart_ + uint64_t(got) * 8;
    fill_ = got;
    if (fill_) MirrorHead();
  } else {
    // Append the stream's next bytes after the window's end.
    const uint64_t at = windowEnd_ / 8;
    // Appending at the fill mark keeps the order only while the ring has not wrapped.
    if (head_ == 0 && fill_ + kRefillStep < kRingBytes) {
      // A whole refill fits after the fill mark, so nothing cached is lost and windowStart_ stays.
      hr = Read(ring_ + fill_, at, kRefillBytes, &got);
      got = std::min(got, kRefillBytes);
      windowEnd_ += uint64_t(got) * 8;
      fill_ += got;
      MirrorHead();
    } else if (head_ + kRefillStep < kRingBytes) {
      // The refill overwrites the oldest bytes. After a full reload fill_ is 2097147 and head_ 0;
      // a full read replaces bytes 0 to 255994, head_ becomes 255995 and the window's start moves
      // on by as many bytes.
      const uint32_t oldHead = head_;
      hr = Read(ring_ + head_, at, kRefillBytes, &got);
      got = std::min(got, kRefillBytes);
      windowEnd_ += uint64_t(got) * 8;
      head_ += got;
      if (head_ >= fill_) {
        // The read reached or passed the old fill mark: only the bytes from oldHead to that mark
        // are lost, and the ring is in plain order again from index 0.
        windowStart_ += uint64_t(fill_ - oldHead) * 8;
        fill_ = head_;
        head_ = 0;
      } else {
        windowStart_ += uint64_t(got) * 8;
      }
      // Ring bytes 0 to 3 may be new: the bytes past the fill mark follow them.
      MirrorHead();
    } else {
      // The ring's upper part goes; the read starts the ring again.
      windowStart_ += uint64_t(fill_ - head_) * 8;
      // With fill_ 2097147 and head_ 2047960, the 49187 oldest bytes are given up and the ring
      // shrinks to 2047960 bytes.
      fill_ = head_;
      head_ = 0;
      hr = Read(ring_, at, kRefillBytes, &got);
      got = std::min(got, kRefillBytes);
      head_ = got;
      windowStart_ += uint64_t(got) * 8;
      windowEnd_ += uint64_t(got) * 8;
      if (head_ >= fill_) {
        // The new bytes cover all that was left: they are the whole ring.
        fill_ = head_;
        head_ = 0;
        windowStart_ = windowEnd_ - uint64_t(fill_) * 8;
      }
      MirrorHead();
    }
  }
  // End of data is not yet a failure, as a short last read may still have brought the n bits; the
  // window decides.
  if (FAILED(hr) && hr != MPEG_E_END_OF_DATA) return hr;
  return cursor_ + n <= windowEnd_ && cursor_ >= windowStart_ && fill_ > 0 ? S_OK : MPEG_E_END_OF_DATA;
}

uint32_t CQzMpegReadStreamBuffer::ReadBits(uint32_t n) {
  // Five bytes hold 32 bits at any bit offset (7 + 32 = 39). The load may cross the fill mark,
  // where the four mirrored bytes continue it.
  const uint8_t* p = ring_ + RingIndex(cursor_);
  const uint64_t v = uint64_t(p[0]) << 32 | uint64_t(p[1]) << 24 | uint64_t(p[2]) << 16 | uint64_t(p[3]) << 8 | p[4];
  const uint32_t offset = uint32_t(cursor_ & 7);
  cursor_ += n;
  return uint32_t((v << offset & 0xFFFFFFFFFFull) >> (40 - n));
}

HRESULT CQzMpegReadStreamBuffer::GetBits(uint32_t n, uint32_t* value) {
  const HRESULT hr = EnsureBits(n);
  if (FAILED(hr)) return hr;
  *value = ReadBits(n);
  return S_OK;
}

HRESULT CQzMpegReadStreamBuffer::GetContiguous(const uint8_t** bytes, uint32_t* count) {
  const HRESULT hr = EnsureBits(8);
  if (FAILED(hr)) return hr;
  const uint32_t index = RingIndex(cursor_);
  // The run stops at the fill mark, where the ring wraps, or at the window's end if that comes
  // first.
  const uint64_t cachedAfter = (windowEnd_ - (cursor_ & ~uint64_t(7))) / 8;
  *bytes = ring_ + index;
  *count = uint32_t(std::min<uint64_t>(fill_ - index, cachedAfter));
  return S_OK;
}

void CQzMpegReadStreamBuffer::SetBitPosition(uint64_t position, bool dropCache) {
  cursor_ = position;
  if (dropCache) {
    windowStart_ = windowEnd_ = 0;
    head_ = fill_ = 0;
  }
}

// The byte xx counts against the limit too: 00 00 01 B3 at the cursor needs a limit of 4 and gives
// 0x1B3.
HRESULT CQzMpegReadStreamBuffer::FindStartCode(uint32_t limit, uint32_t* code) {
  AlignToByte();
  // The ones keep bytes before the cursor from completing a prefix. The value lives outside the
  // loop so that a code split between two runs is found.
  uint32_t last = 0xFFFFFF;  // the last three bytes seen
  uint64_t examined = 0;
  for (;;) {
    const uint8_t* bytes = nullptr;
    uint32_t count = 0;
    const HRESULT hr = GetContiguous(&bytes, &count);
    if (FAILED(hr)) return hr;
    if (count == 0) return MPEG_E_END_OF_DATA;
    for (uint32_t i = 0; i < count; ++i) {
      if (limit != kNoLimit && examined >= limit) {
        cursor_ += uint64_t(i) * 8;
        return MPEG_E_NOT_FOUND;
      }
      ++examined;
      if ((last & 0xFFFFFF) == 0x000001) {
        *code = 0x100u | bytes[i];
        cursor_ += uint64_t(i + 1) * 8;
        return S_OK;
      }
      last = (last << 8 | bytes[i]) & 0xFFFFFF;
    }
    cursor_ += uint64_t(count) * 8;
  }
}

CQzMpegReadBitStream::CQzMpegReadBitStream(HANDLE file, uint64_t endLimit) : file_(file), limit_(endLimit) {}

CQzMpegReadBitStream::~CQzMpegReadBitStream() {
  if (file_ != INVALID_HANDLE_VALUE && file_) CloseHandle(file_);
}

HRESULT CQzMpegReadBitStream::Read(uint8_t* destination, uint64_t position, uint32_t count, uint32_t* delivered) {
  *delivered = 0;
  LARGE_INTEGER at;
  at.QuadPart = LONGLONG(position);
  if (!SetFilePointerEx(file_, at, nullptr, FILE_BEGIN)) return E_FAIL;
  if (limit_ != kNoEnd) {
    if (position >= limit_) return MPEG_E_END_OF_DATA;
    // A read across the limit is cut short: limit 1000, position 900 and count 255995 ask for 100
    // bytes.
    count = uint32_t(std::min<uint64_t>(count, limit_ - position));
  }
  DWORD read = 0;
  if (!::ReadFile(file_, destination, count, &read, nullptr)) return E_FAIL;
  *delivered = read;
  // At the end of a file ReadFile succeeds with no bytes, which becomes end of data here.
  return read == 0 ? MPEG_E_END_OF_DATA : S_OK;
}

// The file pointer stands after the bytes last read into the ring, so the share can run ahead of
// the bit cursor.
HRESULT CQzMpegReadBitStream::Progress(uint32_t* percent) {
  if (!percent) return E_POINTER;
  if (size_ == kNoEnd) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file_, &size)) return E_FAIL;
    size_ = uint64_t(size.QuadPart);
  }
  const uint64_t stream = limit_ != kNoEnd && limit_ < size_ ? limit_ : size_;
  LARGE_INTEGER zero{}, now{};
  if (!SetFilePointerEx(file_, zero, &now, FILE_CURRENT)) return E_FAIL;
  *percent = stream == 0 ? 100u : uint32_t(uint64_t(now.QuadPart) * 100 / stream);
  return S_OK;
}

HRESULT CQzMpegReadBitStream::SourceSize(uint64_t* bytes) {
  *bytes = 0;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file_, &size)) return E_FAIL;
  *bytes = limit_ != kNoEnd && limit_ < uint64_t(size.QuadPart) ? limit_ : uint64_t(size.QuadPart);
  return S_OK;
}

HRESULT CQzMpegReadMemoryStream::Read(uint8_t* destination, uint64_t position, uint32_t count, uint32_t* delivered) {
  *delivered = 0;
  if (position >= size_) return MPEG_E_END_OF_DATA;
  const uint32_t n = uint32_t(std::min<uint64_t>(count, size_ - position));
  std::memcpy(destination, bytes_ + position, n);
  *delivered = n;
  lastRead_ = position + n;
  return S_OK;
}

HRESULT CQzMpegReadMemoryStream::Progress(uint32_t* percent) {
  if (!percent) return E_POINTER;
  *percent = size_ == 0 ? 100u : uint32_t(lastRead_ * 100 / size_);
  return S_OK;
}

HRESULT Mpeg_OpenReadBitStream(const wchar_t* path, CQzMpegReadBitStream** stream) {
  if (!path || !stream) return E_POINTER;
  *stream = nullptr;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  *stream = new (std::nothrow) CQzMpegReadBitStream(file, CQzMpegReadBitStream::kNoEnd);
  // No object took the handle, so it must be closed here.
  if (!*stream) {
    CloseHandle(file);
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
