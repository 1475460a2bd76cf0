// In-memory streams for record tests.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <ole2.h>

#include <cstdint>
#include <cstring>
#include <vector>

// Owns one reference to a COM stream over global memory. Creation is not checked, so a test relies
// on it having worked.
class MemoryStream {
 public:
  // TRUE hands the memory block to the stream, which frees it on its last release.
  MemoryStream() { CreateStreamOnHGlobal(nullptr, TRUE, &stream_); }
  explicit MemoryStream(const std::vector<uint8_t>& bytes) : MemoryStream() {
    ULONG put = 0;
    if (!bytes.empty()) stream_->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &put);
    // Writing leaves the position at the end; a reader must start at byte 0.
    Rewind();
  }
  ~MemoryStream() {
    if (stream_) stream_->Release();
  }
  // A copy would release the same reference twice.
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  // Borrowed: no reference is added, so the pointer must not outlive this object.
  IStream* get() const { return stream_; }
  void Rewind() {
    LARGE_INTEGER zero{};
    stream_->Seek(zero, STREAM_SEEK_SET, nullptr);
  }
  int64_t Position() const {
    LARGE_INTEGER zero{};
    ULARGE_INTEGER pos{};
    stream_->Seek(zero, STREAM_SEEK_CUR, &pos);
    return static_cast<int64_t>(pos.QuadPart);
  }
  std::vector<uint8_t> Bytes() const {
    STATSTG stat{};
    stream_->Stat(&stat, STATFLAG_NONAME);
    // The length comes from the stream, since the memory block may be larger. The position stays
    // where it was.
    std::vector<uint8_t> out(static_cast<size_t>(stat.cbSize.QuadPart));
    HGLOBAL global = nullptr;
    GetHGlobalFromStream(stream_, &global);
    if (!out.empty()) {
      void* data = GlobalLock(global);
      std::memcpy(out.data(), data, out.size());
      GlobalUnlock(global);
    }
    return out;
  }

 private:
  IStream* stream_ = nullptr;
};

// Little-endian byte builder for hand-made fixtures.
class Bytes {
 public:
  Bytes& u32(uint32_t v) { return raw(&v, 4); }
  Bytes& i32(int32_t v) { return raw(&v, 4); }
  Bytes& i64(int64_t v) { return raw(&v, 8); }
  Bytes& f32(float v) { return raw(&v, 4); }
  Bytes& f64(double v) { return raw(&v, 8); }
  Bytes& zeros(size_t n) {
    data_.insert(data_.end(), n, 0);
    return *this;
  }
  Bytes& raw(const void* p, size_t n) {
    // Copies the value as it lies in memory, which is little-endian on Windows.
    data_.insert(data_.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    return *this;
  }
  const std::vector<uint8_t>& data() const { return data_; }

 private:
  std::vector<uint8_t> data_;
};
