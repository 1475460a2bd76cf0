// The size words of a stored record in a project file, for the tables that
// set each of them to 0, 1, the bytes that remain plus one and 0xFFFFFFFF:
// the 8-byte size of the record and of every chunk and list inside it, and in
// each plain chunk its leading 4-byte words (where the records keep their own
// sizes and counts).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "kernel/fileio/qzriff64.h"

namespace test_mutation {

// A size word to try and the bytes its record can hold from where it counts.
struct SizeWord {
  size_t at;
  int width;       // 8: a chunk's size; 4: a word of a record's own
  uint64_t room;   // the bytes from where the size counts to the end of what holds it
};

inline bool IsListAt(const std::vector<uint8_t>& bytes, size_t at) {
  return at + kRiff64HeaderSize <= bytes.size() && std::memcmp(bytes.data() + at, &kRiff64ListGuid, sizeof(GUID)) == 0;
}

inline uint64_t SizeAt(const std::vector<uint8_t>& bytes, size_t at) {
  uint64_t size = 0;
  std::memcpy(&size, bytes.data() + at + sizeof(GUID), 8);
  return size;
}

// The size words of the record that starts at `start` and ends at `end`
// inside what ends at `outerEnd`, and of every chunk inside it; in each plain
// chunk its first `leafWords` 4-byte words.
inline void CollectSizeWords(const std::vector<uint8_t>& bytes, size_t start, size_t end, size_t outerEnd,
                             size_t leafWords, std::vector<SizeWord>* words) {
  words->push_back({start + sizeof(GUID), 8, outerEnd - start});
  const bool list = IsListAt(bytes, start);
  const size_t body = start + kRiff64HeaderSize + (list ? sizeof(GUID) : 0);
  if (list) {
    for (size_t at = body; at + kRiff64HeaderSize <= end;) {
      const uint64_t size = SizeAt(bytes, at);
      if (size < kRiff64HeaderSize || at + size > end) break;
      CollectSizeWords(bytes, at, at + static_cast<size_t>(size), end, leafWords, words);
      at += static_cast<size_t>(Riff64_Padded(static_cast<int64_t>(size)));
    }
    return;
  }
  size_t tried = 0;
  for (size_t at = body; at + 4 <= end && tried < leafWords; at += 4, ++tried)
    words->push_back({at, 4, end - at - 4});
}

}  // namespace test_mutation
