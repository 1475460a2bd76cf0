// Converts decoded YCbCr pictures (4:2:0 planar or semi-planar, 4:2:2 packed,
// 4:1:1 planar) to 32-bit top-down BGRA with opaque alpha, in the RGB levels
// asked for: the engine's studio RGB (kernel/dib/qzvideolevels.h) or computer RGB. The
// matrix and the range come from the stream.
//
// Chroma is upsampled as ffmpeg's scaler does by default: chroma samples
// centred between the luma samples they cover (in both directions for 4:2:0,
// across for 4:2:2 and 4:1:1), interpolated by the separable four-tap cubic of
// parameter -0.6 (its "bicubic"), edges repeated.
#pragma once

#include <cstddef>
#include <cstdint>

enum class QzYuvMatrix { Bt601, Bt709 };
enum class QzYuvRange { Studio, Full };  // the stream's codes: 16-235/240 or 0-255
enum class QzRgbLevels { Studio, Full };  // the picture made: luma 16 as RGB 16, or as RGB 0

struct QzYuvConversion {
  QzYuvMatrix matrix = QzYuvMatrix::Bt601;
  QzYuvRange range = QzYuvRange::Studio;
  QzRgbLevels levels = QzRgbLevels::Studio;
};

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

void QzYuv420ToBgra(const QzYuv420Planes& planes, int width, int height, const QzYuvConversion& conversion,
                    uint8_t* bgra, ptrdiff_t bgraPitch);

// One 4:1:1 picture (each chroma sample across four pixels of its row), in
// planes of its own; its chroma sits at the middle of its four pixels.
struct QzYuv411Planes {
  const uint8_t* y = nullptr;
  ptrdiff_t yPitch = 0;
  const uint8_t* cb = nullptr;
  const uint8_t* cr = nullptr;
  ptrdiff_t chromaPitch = 0;
};

void QzYuv411ToBgra(const QzYuv411Planes& planes, int width, int height, const QzYuvConversion& conversion,
                    uint8_t* bgra, ptrdiff_t bgraPitch);

// Packed 4:2:2 in the byte order Y0 Cb Y1 Cr.
void QzYuy2ToBgra(const uint8_t* yuy2, ptrdiff_t pitch, int width, int height, const QzYuvConversion& conversion,
                  uint8_t* bgra, ptrdiff_t bgraPitch);

// The reference conversions, in floating point (the cubic's own weights, one
// rounding at the end): the converters above agree with them to within one
// code value in every channel.
void QzYuv420ToBgraReference(const QzYuv420Planes& planes, int width, int height, const QzYuvConversion& conversion,
                             uint8_t* bgra, ptrdiff_t bgraPitch);
void QzYuv411ToBgraReference(const QzYuv411Planes& planes, int width, int height, const QzYuvConversion& conversion,
                             uint8_t* bgra, ptrdiff_t bgraPitch);
// One pixel of a picture whose chroma is the same everywhere.
void QzYuvPixelToBgraReference(int y, int cb, int cr, const QzYuvConversion& conversion, uint8_t bgra[4]);

// The same pictures converted straight at a reduced size: width >> shift by
// height >> shift pixels (shift 1 to 3: half, quarter, eighth), each the
// average of the 2^shift by 2^shift luma samples it covers and of the chroma
// samples covering the same area (a box filter, chroma sited as above:
// centred between the luma samples it covers), converted once. Shift 0 is
// the full-size conversion.
void QzYuv420ToBgraReduced(const QzYuv420Planes& planes, int width, int height, int shift,
                           const QzYuvConversion& conversion, uint8_t* bgra, ptrdiff_t bgraPitch);
void QzYuy2ToBgraReduced(const uint8_t* yuy2, ptrdiff_t pitch, int width, int height, int shift,
                         const QzYuvConversion& conversion, uint8_t* bgra, ptrdiff_t bgraPitch);
// The reduced 4:2:0 conversion in floating point (averages and matrix in
// doubles, one rounding at the end): the converter agrees with it to within
// one code value.
void QzYuv420ToBgraReducedReference(const QzYuv420Planes& planes, int width, int height, int shift,
                                    const QzYuvConversion& conversion, uint8_t* bgra, ptrdiff_t bgraPitch);
// The deepest reduction the converters make.
constexpr int kQzYuvMaxReduceShift = 3;

// The converters' row loops in SSE2 (the default) or their plain versions:
// the same bytes either way. Returns the previous choice.
bool QzYuvToBgra_SetVectorRows(bool on);
