/*
 * Rewrites a FourCC in place when it is one of a few case-sensitive aliases; null and unlisted
 * codes are left alone.
 */
#include "video/fourccalias.h"

#include <cstdint>

namespace {

// Packs the first letter into the low byte, so 'I', '4', '2', '0' gives 0x30323449, which a
// little-endian DWORD spells in reading order in memory.
constexpr DWORD FourCCAlias_Code(char a, char b, char c, char d) {
  return static_cast<DWORD>(static_cast<uint8_t>(a)) | static_cast<DWORD>(static_cast<uint8_t>(b)) << 8 |
         static_cast<DWORD>(static_cast<uint8_t>(c)) << 16 | static_cast<DWORD>(static_cast<uint8_t>(d)) << 24;
}

}  // namespace

void VideoFourCC_Normalize(DWORD* fourCC) {
  if (!fourCC) return;
  constexpr auto code = &FourCCAlias_Code;
  const DWORD c = *fourCC;
  if (c == code('V', '2', '1', '0')) *fourCC = code('v', '2', '1', '0');
  else if (c == code('V', '4', '2', '2') || c == code('Y', 'U', 'Y', '2') || c == code('Y', 'U', 'N', 'V'))
    *fourCC = code('Y', 'U', 'Y', 'V');
  else if (c == code('Y', '4', '2', '2') || c == code('H', 'D', 'Y', 'C') || c == code('U', 'Y', 'N', 'V') ||
           c == code('2', 'v', 'u', 'y'))
    *fourCC = code('U', 'Y', 'V', 'Y');
  else if (c == code('I', 'Y', 'U', 'V'))
    *fourCC = code('I', '4', '2', '0');
}
