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

// Pixel aspect ratios of standard-definition video as sampled at 13.5 MHz:
// 720 x 480 (525/60) and 720 x 576 (625/50) frames, 4:3 and 16:9. DV, the
// project presets and the render templates all use these, so that a clip, a
// project and a template of one system agree exactly.
constexpr double kQzPixelAspect525 = 10.0 / 11.0;
constexpr double kQzPixelAspect525Wide = 40.0 / 33.0;
constexpr double kQzPixelAspect625 = 59.0 / 54.0;
constexpr double kQzPixelAspect625Wide = 118.0 / 81.0;

// The display aspect a file stores for a frame: 4:3 or 16:9 when the frame's
// width times its pixel aspect over its height lies within 3% of one of them
// (the 13.5 MHz ratios give 1.364 and 1.366 for 4:3), else false.
inline bool QzVideo_NominalDisplayAspect(double width, double height, double pixelAspect, uint16_t* numerator,
                                         uint16_t* denominator) {
  if (!(width > 0) || !(height > 0) || !(pixelAspect > 0)) return false;
  const double display = width * pixelAspect / height;
  struct Nominal {
    uint16_t n, d;
  };
  constexpr Nominal kNominal[] = {{4, 3}, {16, 9}};
  constexpr double kTolerance = 0.03;
  for (const Nominal& a : kNominal) {
    const double ratio = display / (double(a.n) / a.d);
    if (ratio > 1.0 - kTolerance && ratio < 1.0 + kTolerance) {
      *numerator = a.n, *denominator = a.d;
      return true;
    }
  }
  return false;
}
