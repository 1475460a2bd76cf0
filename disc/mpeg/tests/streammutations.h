// The seeded damage the readers' mutation tests do to a stream, and what a
// reader of the MPEG library may answer to it: success or one of the
// library's own statuses, never another error.
#pragma once

#include <windows.h>

#include <cstdint>
#include <random>
#include <vector>

#include "disc/mpeg/mpegstatus.h"

inline bool IsMpegLibraryStatus(HRESULT hr) {
  return hr == S_OK || hr == MPEG_E_END_OF_DATA || hr == MPEG_E_BAD_SYNTAX || hr == MPEG_E_NOT_FOUND;
}

struct StreamDamage {
  int kinds = 4;       // 0 truncate, 1 change bytes, 2 flip bits, 3 plant start codes
  int mostChanges = 8;
  uint8_t lowestCode = 0, codeRange = 0;  // a planted code's last byte: lowest + random % range (0: any)
};

// One damage, drawn from `random`, to a copy of `source` (not empty).
inline std::vector<uint8_t> DamagedCopy(std::mt19937& random, const std::vector<uint8_t>& source,
                                        const StreamDamage& d = {}) {
  std::vector<uint8_t> bytes = source;
  const int kind = int(random() % uint32_t(d.kinds));
  if (kind == 0) {
    bytes.resize(size_t(random()) % bytes.size());
    return bytes;
  }
  const int changes = 1 + int(random() % uint32_t(d.mostChanges));
  for (int c = 0; c < changes; ++c) {
    const size_t at = size_t(random()) % bytes.size();
    if (kind == 1) bytes[at] = uint8_t(random());
    if (kind == 2) bytes[at] ^= uint8_t(1u << (random() % 8));
    if (kind == 3 && at + 4 < bytes.size()) {
      const uint8_t code = d.codeRange ? uint8_t(d.lowestCode + random() % d.codeRange) : uint8_t(random());
      bytes[at] = 0, bytes[at + 1] = 0, bytes[at + 2] = 1, bytes[at + 3] = code;
    }
  }
  return bytes;
}
