/*
 * Tells whether a DIB's compression is one of the four accepted values.
 */
#include "video/output/dibcompression.h"

#include <cstdint>

namespace {

// The first character lands in the lowest byte, as FOURCC codes do: Q, Z, G, S gives 0x53475A51.
constexpr DWORD DibCompression_Code(char a, char b, char c, char d) {
  return static_cast<DWORD>(static_cast<uint8_t>(a)) | static_cast<DWORD>(static_cast<uint8_t>(b)) << 8 |
         static_cast<DWORD>(static_cast<uint8_t>(c)) << 16 | static_cast<DWORD>(static_cast<uint8_t>(d)) << 24;
}

}  // namespace

int DibCompression_IsUnsupported(DWORD compression) {
  const bool taken = compression == BI_RGB || compression == BI_BITFIELDS ||
                     compression == DibCompression_Code('Q', 'Z', 'G', 'S') ||
                     compression == DibCompression_Code('Q', 'Z', 'D', 'B');
  return taken ? 0 : 1;
}
