// Content keys made from small numbers, for the pool's tests.
#pragma once

#include <cstdint>

#include "video/sha1hash.h"

namespace video_test {

// A key over the bytes of `value`, finalised unless asked to stay open.
inline IHash* KeyOf(uint32_t value, bool finalise = true) {
  IHash* key = IHash_CreateSHA1();
  key->AddBytes(&value, sizeof(value));
  if (finalise) key->GetDigest(nullptr);
  return key;
}

class ScopedKey {
 public:
  explicit ScopedKey(uint32_t value, bool finalise = true) : key_(KeyOf(value, finalise)) {}
  ~ScopedKey() { key_->Release(); }
  ScopedKey(const ScopedKey&) = delete;
  ScopedKey& operator=(const ScopedKey&) = delete;
  IHash* get() const { return key_; }
  operator IHash*() const { return key_; }

 private:
  IHash* key_;
};

}  // namespace video_test
