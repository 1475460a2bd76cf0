// The one levels rule of the engine's 8-bit pictures: the engine composites in
// studio RGB, the RGB the DV codec's decoder gives (BT.601 at unit gain, so
// luma 16 is RGB 16 and luma 235 is RGB 235, the colour differences added at
// their own size). Every reader lands its pictures in it: YCbCr sources
// through their own conversion (kernel/fileio/systemdecoders/yuvtobgra.h),
// computer RGB (stills, uncompressed files) through QzLevels_FullToStudio.
// Every writer of a format that holds computer RGB or full-range YCbCr
// (uncompressed RGB, JPEG, PNG) stores QzLevels_StudioToFull of it, so that
// any decoder reads back the picture the source held; DV is written from
// studio RGB as it is.
//
// The two conversions are exact inverses in real numbers. Studio to full
// expands luma by 255/219 and the colour differences by 255/224:
//   full = 255/224 (studio - 16) + (255/219 - 255/224) (luma(studio) - 16)
// where luma is the BT.601 weighting of R, G and B; greys map 16..235 to
// 0..255. Full to studio is its inverse:
//   studio = 16 + 224/255 full + (219/255 - 224/255) luma(full).
// Alpha (the fourth byte of 32-bit pixels) passes unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kQzStudioBlack = 16;
constexpr int kQzStudioWhite = 235;

// In place over `height` rows of `width` pixels of 3 (BGR) or 4 (BGRA) bytes,
// `pitch` bytes apart (negative for bottom-up walks). Fixed point; each
// channel within one code value of the reference below.
void QzLevels_StudioToFull(uint8_t* pixels, ptrdiff_t pitch, int width, int height, int bytesPerPixel);
void QzLevels_FullToStudio(uint8_t* pixels, ptrdiff_t pitch, int width, int height, int bytesPerPixel);

// The reference conversions of one B, G, R pixel, in floating point, rounded
// to nearest and clamped to 0..255.
void QzLevels_StudioToFullReference(const uint8_t in[3], uint8_t out[3]);
void QzLevels_FullToStudioReference(const uint8_t in[3], uint8_t out[3]);

// A colour the user chose (computer RGB: B, G, R from 0 to 1, as a colour
// picker shows them on the screen) in the engine's studio RGB, by the same
// rule as QzLevels_FullToStudio: white becomes 235/255 and black 16/255.
// `studio` may be `full`.
void QzLevels_FullToStudioColour(const float full[3], float studio[3]);

// Premultiplied 32-bit BGRA rows laid over opaque studio black into 24-bit BGR
// rows: colour + (1 - alpha) x 16, so that what nothing covers, and what fades
// out, ends at studio black (luma 16) rather than below it.
void QzLevels_OverStudioBlack(const uint8_t* bgra, ptrdiff_t bgraPitch, uint8_t* bgr, ptrdiff_t bgrPitch, int width,
                              int height);
// Its plain and SSSE3 rows (QzLevels_OverStudioBlack runs the fastest the
// processor has): the same bytes.
void QzLevels_OverStudioBlackPlain(const uint8_t* bgra, ptrdiff_t bgraPitch, uint8_t* bgr, ptrdiff_t bgrPitch,
                                   int width, int height);
void QzLevels_OverStudioBlackSsse3(const uint8_t* bgra, ptrdiff_t bgraPitch, uint8_t* bgr, ptrdiff_t bgrPitch,
                                   int width, int height);
// The reference of one pixel, in floating point, rounded to nearest.
void QzLevels_OverStudioBlackReference(const uint8_t bgra[4], uint8_t bgr[3]);

// What the screen shows of premultiplied 32-bit BGRA rows in studio RGB, in
// place: the pixels laid over studio black and made computer RGB, opaque
// (alpha 255). The preview and a copied frame show the picture a render to a
// computer-RGB file would hold.
void QzLevels_StudioToScreen(uint8_t* bgra, ptrdiff_t pitch, int width, int height);
// Its plain and SSE4.1 rows (QzLevels_StudioToScreen runs the fastest the
// processor has): the same bytes.
void QzLevels_StudioToScreenPlain(uint8_t* bgra, ptrdiff_t pitch, int width, int height);
void QzLevels_StudioToScreenSse41(uint8_t* bgra, ptrdiff_t pitch, int width, int height);
// The reference of one pixel: QzLevels_OverStudioBlackReference, then
// QzLevels_StudioToFullReference.
void QzLevels_StudioToScreenReference(const uint8_t bgra[4], uint8_t bgr[3]);

// The same two rules on premultiplied BGRA floats (0..1 for 0..255), in
// place over `count` pixels: black is studio black times the pixel's alpha, so
// a transparent pixel stays 0. A floating-point full-range project composites
// in computer RGB: its pictures carry its compositing gamma, and QzDibCopy
// expands a picture of gamma 0 (studio RGB) copied into one of a gamma and
// compresses one copied back.
void QzLevels_StudioToFullFloat(float* bgra, int count);
void QzLevels_FullToStudioFloat(float* bgra, int count);
