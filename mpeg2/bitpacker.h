// A growing buffer written most significant bit first: the encoder's slices
// and headers are each packed into one and then joined (every slice starts on
// a byte boundary with its start code, so joining is a copy).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Mpeg2BitPacker {
 public:
  // Appends the low `count` bits of `value` (count 1 to 32).
  void Put(uint32_t value, int count) {
    accumulator_ = (accumulator_ << count) | (uint64_t(value) & ((uint64_t(1) << count) - 1));
    pending_ += count;
    while (pending_ >= 8) {
      pending_ -= 8;
      bytes_.push_back(uint8_t(accumulator_ >> pending_));
    }
  }
  // Zero bits up to the next byte boundary.
  void AlignWithZeros() {
    if (pending_ > 0) Put(0, 8 - pending_);
  }
  void PutStartCode(uint8_t code) {
    AlignWithZeros();
    Put(0x000001u, 24);
    Put(code, 8);
  }
  // Bits written so far.
  uint64_t BitCount() const { return uint64_t(bytes_.size()) * 8 + uint64_t(pending_); }
  // The bytes, once aligned.
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  void Clear() {
    bytes_.clear();
    accumulator_ = 0;
    pending_ = 0;
  }
  void Reserve(size_t bytes) { bytes_.reserve(bytes); }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t accumulator_ = 0;
  int pending_ = 0;  // bits of the accumulator not yet in bytes_
};
