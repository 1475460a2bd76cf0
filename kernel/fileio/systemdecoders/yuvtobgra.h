// Converts decoded YCbCr pictures (4:2:0 planar or semi-planar, 4:2:2 packed)
// to 32-bit top-down BGRA with opaque alpha. Chroma is replicated over the
// pixels it covers; the matrix and the range come from the stream.
#pragma once

#include <cstddef>
#include <cstdint>

enum class QzYuvMatrix { Bt601, Bt709 };
enum class QzYuvRange { Studio, Full };  // 16-235/240 or 0-255

// One 4:2:0 picture. NV12 keeps Cb and Cr interleaved (chromaStep 2, cr = cb + 1);
// I420 and YV12 keep them in planes of their own (chromaStep 1).
struct QzYuv420Planes {
  const uint8_t* y = nullptr;
  ptrdiff_t yPitch = 0;
  const uint8_t* cb = nullptr;
  const uint8_t* cr = nullptr;
  ptrdiff_t chromaPitch = 0;
  int chromaStep = 1;
};

void QzYuv420ToBgra(const QzYuv420Planes& planes, int width, int height, QzYuvMatrix matrix, QzYuvRange range,
                    uint8_t* bgra, ptrdiff_t bgraPitch);

// Packed 4:2:2 in the byte order Y0 Cb Y1 Cr.
void QzYuy2ToBgra(const uint8_t* yuy2, ptrdiff_t pitch, int width, int height, QzYuvMatrix matrix,
                  QzYuvRange range, uint8_t* bgra, ptrdiff_t bgraPitch);

// The reference conversion of one pixel, in floating point, rounded to nearest:
// the converters above must agree with it to within one code value.
void QzYuvPixelToBgraReference(int y, int cb, int cr, QzYuvMatrix matrix, QzYuvRange range, uint8_t bgra[4]);
