// The CEA-708 codes both decoders act on, and how a character or an
// extended code is read from a record's data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "captions/tables/cc708tables.h"

namespace CCLib::cc708codes {

constexpr uint8_t kETX = 0x03, kBS = 0x08, kFF = 0x0C, kCR = 0x0D, kHCR = 0x0E, kP16 = 0x18;
constexpr uint8_t kCW0 = 0x80, kCW7 = 0x87, kCLW = 0x88, kDSW = 0x89, kHDW = 0x8A, kTGW = 0x8B, kDLW = 0x8C;
constexpr uint8_t kRST = 0x8F, kSPA = 0x90, kSPC = 0x91, kSPL = 0x92, kSWA = 0x97, kDF0 = 0x98, kDF7 = 0x9F;
constexpr uint16_t kExtendedBase = 0x1000;

inline bool IsPrintable(uint8_t code) { return (code >= 0x20 && code <= 0x7F) || code >= 0xA0; }

// The bytes an extended code after EXT1 takes (the code and its
// parameters) when it is a C2 or C3 code, not a G2 or G3 character.
inline size_t ExtendedControlBytes(uint8_t code) {
  if (code <= 0x07) return 1;
  if (code <= 0x0F) return 2;
  if (code <= 0x17) return 3;
  if (code <= 0x1F) return 4;
  if (code >= 0x80 && code <= 0x87) return 5;
  if (code >= 0x88 && code <= 0x8F) return 6;
  return code & 0x3F;  // 0x90-0x9F: variable length
}

// The character a code puts: G0 and G1 bytes, EXT1 with a G2 or G3 byte,
// P16 with two bytes. Returns the bytes taken (0: not a character, or cut
// short) and the character in `*ch`.
inline size_t ReadCharacter(const uint8_t* data, size_t i, size_t size, uint16_t* ch) {
  const uint8_t code = data[i];
  if (IsPrintable(code)) {
    *ch = CC708_CharToUnicode(code);
    return 1;
  }
  if (code == kCc708Ext1 && i + 1 < size && IsPrintable(data[i + 1])) {
    *ch = CC708_CharToUnicode(static_cast<uint16_t>(kExtendedBase + data[i + 1]));
    return 2;
  }
  if (code == kP16 && i + 2 < size) {
    const auto wide = static_cast<uint16_t>(data[i + 1] << 8 | data[i + 2]);
    *ch = CC708_CharToUnicode(wide);
    return 3;
  }
  return 0;
}

// The bytes a code other than a character takes with its parameters; 0 when
// they run past the data.
inline size_t ControlBytes(const uint8_t* data, size_t i, size_t size) {
  const uint8_t code = data[i];
  size_t bytes = 1;
  if (code == kCc708Ext1) {
    if (i + 1 >= size) return 0;
    bytes = 1 + ExtendedControlBytes(data[i + 1]);
  } else {
    bytes = 1 + static_cast<size_t>(CC708_ParameterLength(code));
  }
  return i + bytes <= size ? bytes : 0;
}

// The windows a window-list command's bitmap names.
inline bool Listed(uint8_t bitmap, int window) { return (bitmap >> window & 1) != 0; }

}  // namespace CCLib::cc708codes
