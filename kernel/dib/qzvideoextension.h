// tQZVIDEOEXTENSION, the 64-byte companion of a BITMAPINFOHEADER: frame rate,
// pixel aspect ratio and field word of a video format.
#pragma once

#include <cstdint>

#pragma pack(push, 4)
struct tQZVIDEOEXTENSION {
  uint32_t size;        // 64
  int32_t reserved1;    // -1
  uint32_t reserved2;   // 0
  int32_t fieldWord;
  double frameRate;
  double pixelAspect;
  double reserved3;
  uint8_t reserved[24];
};
#pragma pack(pop)
static_assert(sizeof(tQZVIDEOEXTENSION) == 64, "stored companion record");
