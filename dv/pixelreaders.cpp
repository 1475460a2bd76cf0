/*
 * Converts the BGR pixels of one macroblock to luma blocks 0-3 and chroma blocks 4 (red
 * difference) and 5 (blue difference), in integer arithmetic. Luma is computed per pixel, chroma
 * from the channel sums of four pixels.
 */
#include "dv/pixelreaders.h"

namespace {

// Weights are scaled by 16384 and 2097152 is 128 x 16384, so the shift by 8 leaves 64 steps per
// level: black gives -8192, white 8126.
inline int32_t Luma(int b, int g, int r) { return (1867 * b + 9617 * g + 4898 * r - 2097152) >> 8; }
// The arguments are sums over four pixels, which the shift by 10 averages. The weights add up to
// 1, so a gray sum of at most 1020 shifts to exactly 0.
inline int32_t ChromaR(int sb, int sg, int sr) { return (8192 * sr - 6859 * sg - 1332 * sb) >> 10; }
inline int32_t ChromaB(int sb, int sg, int sr) { return (8192 * sb - 5427 * sg - 2764 * sr) >> 10; }

// One 16-pixel half line of a 525/60 macroblock: luma blocks yBlock and yBlock + 1,
// chroma columns chromaCol .. chromaCol + 3 of chroma row `row`.
template <int Bpp>
void ReadHalfLine411(const uint8_t* p, int32_t (*blk)[64], int yBlock, int chromaCol, int row) {
  for (int q = 0; q < 4; ++q) {
    int sb = 0, sg = 0, sr = 0;
    for (int j = 0; j < 4; ++j) {
      const int x = q * 4 + j;
      const uint8_t* px = p + x * Bpp;
      sb += px[0]; sg += px[1]; sr += px[2];
      blk[yBlock + x / 8][row * 8 + (x & 7)] = Luma(px[0], px[1], px[2]);
    }
    blk[4][row * 8 + chromaCol + q] = ChromaR(sb, sg, sr);
    blk[5][row * 8 + chromaCol + q] = ChromaB(sb, sg, sr);
  }
}

template <int Bpp>
void Read411(const uint8_t* src, DVMacroblockBuffer* mb, ptrdiff_t pitch, ptrdiff_t edgeStep) {
  for (int y = 0; y < 8; ++y) {
    const uint8_t* line = src + pitch * y;
    ReadHalfLine411<Bpp>(line, mb->block, 0, 0, y);
    // An edge step of 8 x pitch - 16 x Bpp puts this half eight lines below the first, turning 32
    // x 8 into 16 x 16.
    ReadHalfLine411<Bpp>(line + 16 * Bpp + edgeStep, mb->block, 2, 4, y);
  }
}

template <int Bpp>
void Read420(const uint8_t* src, DVMacroblockBuffer* mb, ptrdiff_t pitch) {
  for (int y = 0; y < 16; ++y) {
    const uint8_t* line = src + pitch * y;
    for (int x = 0; x < 16; ++x) {
      const uint8_t* px = line + x * Bpp;
      mb->block[2 * (y >> 3) + (x >> 3)][(y & 7) * 8 + (x & 7)] = Luma(px[0], px[1], px[2]);
    }
    if ((y & 3) < 2) {
      const uint8_t* line2 = line + 2 * pitch;
      const int row = 2 * (y >> 2) + (y & 1);
      for (int k = 0; k < 8; ++k) {
        const uint8_t* a = line + 2 * k * Bpp;
        const uint8_t* b = line2 + 2 * k * Bpp;
        const int sb = a[0] + a[Bpp] + b[0] + b[Bpp];
        const int sg = a[1] + a[Bpp + 1] + b[1] + b[Bpp + 1];
        const int sr = a[2] + a[Bpp + 2] + b[2] + b[Bpp + 2];
        mb->block[4][row * 8 + k] = ChromaR(sb, sg, sr);
        mb->block[5][row * 8 + k] = ChromaB(sb, sg, sr);
      }
    }
  }
}

}  // namespace

void DV_ReadMB411_24(const uint8_t* src, DVMacroblockBuffer* mb, ptrdiff_t pitch, ptrdiff_t edgeStep) {
  Read411<3>(src, mb, pitch, edgeStep);
}
void DV_ReadMB411_32(const uint8_t* src, DVMacroblockBuffer* mb, ptrdiff_t pitch, ptrdiff_t edgeStep) {
  Read411<4>(src, mb, pitch, edgeStep);
}
void DV_ReadMB420_24(const uint8_t* src, DVMacroblockBuffer* mb, ptrdiff_t pitch) { Read420<3>(src, mb, pitch); }
void DV_ReadMB420_32(const uint8_t* src, DVMacroblockBuffer* mb, ptrdiff_t pitch) { Read420<4>(src, mb, pitch); }
