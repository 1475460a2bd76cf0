// Bounded reads of a media file at 64-bit offsets: a read that cannot deliver
// every byte asked for is a failure, so a truncated file never yields stale bytes.
#pragma once

#include <windows.h>

#include <cmath>
#include <cstdint>

class QzFileAccess {
 public:
  QzFileAccess() = default;
  ~QzFileAccess() { Close(); }
  QzFileAccess(const QzFileAccess&) = delete;
  QzFileAccess& operator=(const QzFileAccess&) = delete;

  // Opens for shared reading. The Win32 failure as an HRESULT.
  HRESULT Open(const wchar_t* path);
  void Close();
  bool IsOpen() const { return file_ != INVALID_HANDLE_VALUE; }
  int64_t Size() const { return size_; }
  HANDLE Handle() const { return file_; }
  // Exactly `bytes` at `offset`; QZ_E_MALFORMED when the file ends first.
  HRESULT ReadAt(int64_t offset, void* buffer, uint32_t bytes) const;
  // Whether [offset, offset + bytes) lies within the file.
  bool Holds(int64_t offset, int64_t bytes) const {
    return offset >= 0 && bytes >= 0 && offset <= size_ && bytes <= size_ - offset;
  }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  int64_t size_ = 0;
};

// Little- and big-endian fields of a byte buffer.
inline uint16_t QzLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t QzLe32(const uint8_t* p) {
  return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t QzLe64(const uint8_t* p) { return QzLe32(p) | (uint64_t(QzLe32(p + 4)) << 32); }
inline uint16_t QzBe16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t QzBe32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
// The big-endian 80-bit extended float of an AIFF sample rate; 0 for a
// negative, zero, infinite or unrepresentable one.
inline double QzBeExtended80(const uint8_t* p) {
  const int exponent = ((p[0] & 0x7F) << 8) | p[1];
  uint64_t mantissa = 0;
  for (int i = 0; i < 8; ++i) mantissa = (mantissa << 8) | p[2 + i];
  if ((p[0] & 0x80) || mantissa == 0 || exponent == 0x7FFF) return 0;
  const double value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
  return std::isfinite(value) ? value : 0;
}
constexpr uint32_t QzFourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
         (uint32_t(uint8_t(d)) << 24);
}
