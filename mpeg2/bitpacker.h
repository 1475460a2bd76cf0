// A growing buffer written most significant bit first: the encoder's slices
// and headers are each packed into one and then joined (every slice starts on
// a byte boundary with its start code, so joining is a copy). Bits gather in
// a 64-bit register and leave it four bytes at a time.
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
    if (pending_ >= 32) {
      pending_ -= 32;
      const uint32_t word = uint32_t(accumulator_ >> pending_);
      if (storage_.size() < used_ + 4) Grow();
      uint8_t* at = storage_.data() + used_;
      at[0] = uint8_t(word >> 24), at[1] = uint8_t(word >> 16), at[2] = uint8_t(word >> 8), at[3] = uint8_t(word);
      used_ += 4;
    }
  }
  // Zero bits up to the next byte boundary; every whole byte is then in Data().
  void AlignWithZeros() {
    if (pending_ % 8) Put(0, 8 - pending_ % 8);
    while (pending_ >= 8) {
      pending_ -= 8;
      if (storage_.size() < used_ + 1) Grow();
      storage_[used_++] = uint8_t(accumulator_ >> pending_);
    }
  }
  void PutStartCode(uint8_t code) {
    AlignWithZeros();
    Put(0x000001u, 24);
    Put(code, 8);
  }
  // Bits written so far.
  uint64_t BitCount() const { return uint64_t(used_) * 8 + uint64_t(pending_); }
  // The bytes, once aligned.
  const uint8_t* Data() const { return storage_.data(); }
  size_t Size() const { return used_; }
  std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(storage_.begin(), storage_.begin() + ptrdiff_t(used_)); }
  void Clear() {
    used_ = 0;
    accumulator_ = 0;
    pending_ = 0;
  }

 private:
  void Grow() { storage_.resize(storage_.size() < kFirstBytes ? kFirstBytes : storage_.size() * 2); }

  static constexpr size_t kFirstBytes = 4096;
  std::vector<uint8_t> storage_;  // the bytes written are its first used_
  size_t used_ = 0;
  uint64_t accumulator_ = 0;
  int pending_ = 0;  // bits of the accumulator not yet in storage_
};
