/*
 * Turns the six blocks of a macroblock back into pixels at full or half size, repeating each
 * chroma sample over the pixels that share it, without interpolation. The loops only choose sample
 * indices; Put does the conversion and the opaque alpha byte.
 */
#include "dv/pixels.h"

namespace {

template <int Bpp>
inline void Put(uint8_t* p, int32_t y, int32_t cr, int32_t cb) {
  DV_YCrCbToBgr(y, cr, cb, p);
  if constexpr (Bpp == 4) p[3] = 255;
}

template <int Bpp>
void Write411(uint8_t* dst, const DVMacroblockBuffer* mb, int pitch, int edgeStep) {
  const auto& b = mb->block;
  for (int y = 0; y < 8; ++y) {
    uint8_t* line = dst + y * pitch;
    for (int h = 0; h < 2; ++h) {
      uint8_t* out = line + h * (16 * Bpp + edgeStep);
      for (int xx = 0; xx < 16; ++xx) {
        const int x = 16 * h + xx;
        // x counts across both halves, 0-31, even when the edge step moves the second one: x = 21
        // reads column 5 of block 2 and chroma column 5.
        Put<Bpp>(out + Bpp * xx, b[x >> 3][8 * y + (x & 7)], b[4][8 * y + (x >> 2)], b[5][8 * y + (x >> 2)]);
      }
    }
  }
}

template <int Bpp>
void PixelsWrite411H(uint8_t* dst, const DVMacroblockBuffer* mb, int pitch, int edgeStep) {
  const auto& b = mb->block;
  for (int y = 0; y < 4; ++y) {
    uint8_t* line = dst + y * pitch;
    for (int h = 0; h < 2; ++h) {
      uint8_t* out = line + h * (8 * Bpp + edgeStep);
      for (int xx = 0; xx < 8; ++xx) {
        const int x = 8 * h + xx;
        // Half size takes luma from the first four columns of the even rows, but chroma from all
        // eight columns: y = 3, x = 13 reads block 3 at 49 and chroma at 54.
        Put<Bpp>(out + Bpp * xx, b[x >> 2][16 * y + (x & 3)], b[4][16 * y + (x >> 1)], b[5][16 * y + (x >> 1)]);
      }
    }
  }
}

template <int Bpp>
void Write420(uint8_t* dst, const DVMacroblockBuffer* mb, int pitch) {
  const auto& b = mb->block;
  for (int y = 0; y < 16; ++y) {
    uint8_t* out = dst + y * pitch;
    const int crow = 2 * (y >> 2) + (y & 1);
    for (int x = 0; x < 16; ++x)
      Put<Bpp>(out + Bpp * x, b[2 * (y >> 3) + (x >> 3)][8 * (y & 7) + (x & 7)], b[4][8 * crow + (x >> 1)],
               b[5][8 * crow + (x >> 1)]);
  }
}

template <int Bpp>
void PixelsWrite420H(uint8_t* dst, const DVMacroblockBuffer* mb, int pitch) {
  const auto& b = mb->block;
  for (int y = 0; y < 8; ++y) {
    uint8_t* out = dst + y * pitch;
    const int crow = 2 * (y >> 1);
    for (int x = 0; x < 8; ++x)
      Put<Bpp>(out + Bpp * x, b[2 * (y >> 2) + (x >> 2)][8 * 2 * (y & 3) + (x & 3)], b[4][8 * crow + x],
               b[5][8 * crow + x]);
  }
}

}  // namespace

void DV_WriteMB411_24(uint8_t* d, const DVMacroblockBuffer* m, int p, int e) { Write411<3>(d, m, p, e); }
void DV_WriteMB411_32(uint8_t* d, const DVMacroblockBuffer* m, int p, int e) { Write411<4>(d, m, p, e); }
void DV_WriteMB411H_24(uint8_t* d, const DVMacroblockBuffer* m, int p, int e) { PixelsWrite411H<3>(d, m, p, e); }
void DV_WriteMB411H_32(uint8_t* d, const DVMacroblockBuffer* m, int p, int e) { PixelsWrite411H<4>(d, m, p, e); }
// The 625/50 members need no edge step, since their macroblocks are written as one square.
void DV_WriteMB420_24(uint8_t* d, const DVMacroblockBuffer* m, int p) { Write420<3>(d, m, p); }
void DV_WriteMB420_32(uint8_t* d, const DVMacroblockBuffer* m, int p) { Write420<4>(d, m, p); }
void DV_WriteMB420H_24(uint8_t* d, const DVMacroblockBuffer* m, int p) { PixelsWrite420H<3>(d, m, p); }
void DV_WriteMB420H_32(uint8_t* d, const DVMacroblockBuffer* m, int p) { PixelsWrite420H<4>(d, m, p); }
