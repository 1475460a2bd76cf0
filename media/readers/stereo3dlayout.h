// The stereoscopic 3-D layout of a media, stream or project: a 14-byte record
// with a text form "mode:kind:byte0:byte1:value:swapped:flag".
#pragma once

#include <windows.h>

#include <cstdint>

#pragma pack(push, 2)
struct Stereo3DLayout {
  int32_t mode;      // 0: not stereoscopic
  int32_t kind;      // the layout kind (side by side, over-under, ...)
  int16_t value;
  uint8_t swapped;   // left and right exchanged
  uint8_t flag;
  uint8_t last[2];

  // Sets the mode and zeroes every other field.
  static void Init(Stereo3DLayout* layout, int32_t mode);
  static bool IsStereo(const Stereo3DLayout* layout) { return layout && layout->mode != 0; }
  // True when any field differs.
  static bool Differs(const Stereo3DLayout* a, const Stereo3DLayout* b);
  // Writes the text form; `capacity` characters, always terminated (32 always suffice).
  static void Format(const Stereo3DLayout* layout, wchar_t* text, int capacity);
  // Reads up to seven integers separated by ":" in the order Format writes;
  // missing numbers leave their fields unchanged. Stops at the terminator or at
  // the first character that continues no number. Returns the position after
  // the last character read.
  static const wchar_t* Parse(Stereo3DLayout* layout, const wchar_t* text);
};
#pragma pack(pop)
static_assert(sizeof(Stereo3DLayout) == 14, "stored stereoscopic layout is 14 bytes");

constexpr int kStereo3DLayoutTextChars = 96;
