/*
 * Encodes a whole RGB picture into a DV frame, segment by segment. EncodeFrame first lays down the
 * skeleton, then for each segment has MacroblockPosition locate five scattered macroblocks, reads
 * them into the work buffers, and passes them through transform, classification, quantisation and
 * packing in EncodeTransformedSegment. An EncodeSet supplies the readers and transforms for one
 * instruction set, together with the form the classifier needs for their output. The buffers in
 * EncodeTargets are reused for every segment, so calls running at the same time need separate
 * targets.
 */
#include "dv/encodeframe.h"

#include <cstring>

#include "dv/forwarddct.h"
#include "dv/pixelreaders.h"
#include "kernel/base/qzcpu.h"

namespace dvenc {
namespace {

// The first two tables are indexed by the macroblock's number in the segment, kBase525 by the
// resulting column. The five macroblocks thus come from different rows and columns of the picture.
constexpr int kRowOffset[5] = {2, 6, 8, 0, 4};
constexpr int kColumn[5] = {2, 1, 3, 0, 4};
constexpr int kBase525[5] = {0, 128, 288, 416, 576};

// A prefetch the optimiser keeps (it drops the built-in one here, as no load uses it).
inline void Prefetch(const uint8_t* p) { asm volatile("prefetcht0 %0" : : "m"(*p)); }

inline void PutPack(uint8_t* p, uint8_t header, uint32_t data) {
  p[0] = header;
  p[1] = uint8_t(data);
  p[2] = uint8_t(data >> 8);
  p[3] = uint8_t(data >> 16);
  p[4] = uint8_t(data >> 24);
}

}  // namespace

void MacroblockPosition(int s, int k, int i, bool is625, int* x, int* y) {
  const int n = is625 ? 12 : 10;
  const int row = (s + kRowOffset[i]) % n;
  const int col = kColumn[i];
  int xk, yk;
  if (is625) {
    xk = 16 * (k / 3);
    // Macroblocks run down one strip of three and up the next. With s = 0, k = 4, i = 0: row 2,
    // column 2, xk = 16, yk = 16 x (2 - 1) = 16, so x = 304 and y = 112.
    yk = (k / 3) % 2 == 0 ? 16 * (k % 3) : 16 * (2 - k % 3);
    *x = 144 * col + xk;
  } else {
    if (col % 2 == 0) {
      if (k >= 24) {
        // Even columns are four and a half macroblocks wide. In columns 0 and 2 the last three
        // fill the upper 24 lines of a strip whose lower 24 belong to k = 0-2 of the next column.
        // In column 4 only 16 pixels remain (704-719), so these macroblocks are 16 x 16 instead of
        // 32 x 8.
        xk = 128;
        yk = col == 4 ? 16 * (k - 24) : 8 * (k - 24);
      } else {
        const int c = k / 6, j = k % 6;
        xk = 32 * c;
        yk = c % 2 == 0 ? 8 * j : 8 * (5 - j);
      }
    } else {
      if (k < 3) {
        xk = 0;
        yk = 24 + 8 * k;
      } else {
        const int c = (k - 3) / 6 + 1, j = (k - 3) % 6;
        xk = 32 * c;
        yk = c % 2 == 0 ? 8 * j : 8 * (5 - j);
      }
    }
    *x = kBase525[col] + xk;
  }
  *y = 48 * row + yk;
}

// The layout matches DV_BuildFrameSkeleton, with fixed pack values. Audio samples are zeroed, and
// video blocks get only their IDs, since EncodeFrame fills in the rest.
void WriteEncodedFrameSkeleton(uint8_t* frame, bool is625) {
  static const uint8_t kFirstHalf[12] = {0xFF, 0xFF, 0xFF, 0x13, 0x13, 0x13, 0xFF, 0xFF, 0xFF, 0x13, 0x13, 0x13};
  static const uint8_t kSecondHalf[12] = {0xFF, 0xFF, 0xFF, 0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x13, 0xFF, 0xFF};
  const int n = is625 ? 12 : 10;
  const uint32_t vauxSource = is625 ? 0xFFE0FFFF : 0xFFC0FFFF;
  const uint32_t vauxControl = is625 ? 0xFFFDC83F : 0xFFFCC83F;
  const uint32_t aauxSource = is625 ? 0xC0E01F40 : 0xC0C01F40;
  const uint32_t aauxControl = 0xFFA0FF3F;
  for (int i = 0; i < n; ++i) {
    uint8_t* seq = frame + 12000 * i;
    const bool firstHalf = i < n / 2, even = (i & 1) == 0;
    const uint8_t id1 = uint8_t(16 * i + 7);
    std::memset(seq, 0xFF, 480);
    seq[0] = 0x1F; seq[1] = id1; seq[2] = 0;
    seq[3] = uint8_t(0x3F | (is625 ? 0x80 : 0));
    seq[4] = 0x68; seq[5] = seq[6] = seq[7] = 0x78;
    for (int b = 0; b < 2; ++b) {
      uint8_t* sc = seq + 80 * (1 + b);
      sc[0] = 0x3F; sc[1] = id1; sc[2] = uint8_t(b);
      for (int q = 0; q < 6; ++q) {
        const int j = 6 * b + q;
        uint8_t* sync = sc + 3 + 8 * q;
        sync[0] = uint8_t((firstHalf ? 0x80 : 0) | ((j == 0 || j == 6 || j == 11) ? 0 : 0x70) | 0x0F);
        sync[1] = uint8_t(0xF0 + j);
        sync[2] = 0xFF;
        const uint8_t h = (firstHalf ? kFirstHalf : kSecondHalf)[j];
        PutPack(sync + 3, h, h == 0x13 ? 0xC08080C0 : 0xFFFFFFFF);
      }
    }
    for (int k = 0; k < 3; ++k) {
      uint8_t* va = seq + 240 + 80 * k;
      va[0] = 0x5F; va[1] = id1; va[2] = uint8_t(k);
    }
    // Byte 448 of an even sequence, byte 243 of an odd one; the control pack follows five bytes
    // later.
    uint8_t* mainPack = even ? seq + 240 + 160 + 3 + 5 * 9 : seq + 240 + 3;
    PutPack(mainPack, 0x60, vauxSource);
    PutPack(mainPack + 5, 0x61, vauxControl);
    for (int g = 0; g < 9; ++g) {
      uint8_t* au = seq + 480 + 1280 * g;
      au[0] = 0x7F; au[1] = id1; au[2] = uint8_t(g);
      const int srcBlock = even ? 3 : 0;
      if (g == srcBlock) PutPack(au + 3, 0x50, aauxSource);
      else if (g == srcBlock + 1) PutPack(au + 3, 0x51, aauxControl);
      else PutPack(au + 3, 0xFF, 0xFFFFFFFF);
      std::memset(au + 8, 0, 72);
      for (int v = 0; v < 15; ++v) {
        uint8_t* vb = au + 80 * (1 + v);
        vb[0] = 0x9F; vb[1] = id1; vb[2] = uint8_t(15 * g + v);
      }
    }
  }
}

// Pass rowsDone as true only when the row pass has already run on these blocks. The step order is
// fixed, as each step works on what the one before left in the blocks or the area.
void EncodeTransformedSegment(const EncodeSet& set, const EncodeTargets& t, uint8_t* videoBlocks, bool rowsDone) {
  int32_t* blocks = t.work[0].block[0];
  EncoderArea* area = t.area;
  if (!rowsDone) set.rows(blocks);
  set.columns(blocks, area->modes);
  if (set.weight) set.weight(blocks, area->modes);
  // The 30 blocks are addressed as one run of 64 coefficients each, so the five work entries must
  // lie back to back in memory.
  for (int b = 0; b < 30; ++b)
    DV_Classify(blocks + 64 * b, &area->modes[b], b % 6, area->lists[b], &area->listLength[b], *set.form);
  DV_ChooseQuantisation(area);
  DV_Quantise(area, t.blockBuffers);
  uint32_t qno[5], sta[5];
  for (int mb = 0; mb < 5; ++mb) {
    uint32_t* d = t.descriptors + t.descriptorWords * mb;
    // Word 1 of each descriptor receives the chosen quantisation number; word 0 is passed on to
    // the packer as it stands.
    d[1] = uint32_t(area->qno[mb]);
    qno[mb] = d[1];
    sta[mb] = d[0];
  }
  DV_PackSegment(t.blockBuffers, qno, sta, videoBlocks);
}

void EncodeFrame(const EncodeSet& set, const EncodeTargets& t, uint8_t* frame, const uint8_t* src,
                 ptrdiff_t stride, bool is625, int bpp) {
  const int rows = is625 ? 576 : 480;
  const int n = is625 ? 12 : 10;
  // With a negative stride src is the lowest address of the buffer, and the top line is the last
  // one in memory: a stride of -2160 with 480 rows moves src forward by 2160 x 479 bytes.
  if (stride < 0) src += -stride * (rows - 1);
  WriteEncodedFrameSkeleton(frame, is625);
  const Reader411 r411 = bpp == 3 ? set.read411_24 : set.read411_32;
  const Reader420 r420 = bpp == 3 ? set.read420_24 : set.read420_32;
  const ptrdiff_t edge = stride * 8 - 16 * bpp;
  // The macroblocks of a segment lie far apart in the picture: while one segment is
  // encoded, the lines of the next one are fetched into the cache.
  const auto prefetchSegment = [&](int s, int k) {
    for (int i = 0; i < 5; ++i) {
      int x, y;
      MacroblockPosition(s, k, i, is625, &x, &y);
      const uint8_t* p = src + stride * y + ptrdiff_t(bpp) * x;
      const bool square = is625 || (i == 4 && k >= 24);
      const int lines = square ? 16 : 8, bytes = (square ? 16 : 32) * bpp;
      for (int l = 0; l < lines; ++l) {
        const uintptr_t first = reinterpret_cast<uintptr_t>(p + stride * l);
        // Rounding down to a 64-byte boundary catches a row that straddles cache lines: 48 bytes
        // starting 48 past a boundary touch two.
        for (uintptr_t a = first & ~uintptr_t(63); a < first + bytes; a += 64)
          Prefetch(reinterpret_cast<const uint8_t*>(a));
      }
    }
  };
  prefetchSegment(0, 0);
  for (int s = 0; s < n; ++s) {
    uint8_t* seq = frame + 12000 * s;
    for (int g = 0; g < 9; ++g) {
      for (int tt = 0; tt < 3; ++tt) {
        const int k = 3 * g + tt;
        std::memset(t.area->stats, 0, sizeof(t.area->stats));
        for (int i = 0; i < 5; ++i) {
          int x, y;
          MacroblockPosition(s, k, i, is625, &x, &y);
          const uint8_t* p = src + stride * y + ptrdiff_t(bpp) * x;
          if (is625) r420(p, &t.work[i], stride);
          else r411(p, &t.work[i], stride, (i == 4 && k >= 24) ? edge : 0);
        }
        // Issued after the current segment is read and before it is encoded, so the fetches can
        // proceed during the computation. After segment 26 the next one is segment 0 of the
        // following sequence.
        if (k < 26) prefetchSegment(s, k + 1);
        else if (s + 1 < n) prefetchSegment(s + 1, 0);
        uint8_t* vb = seq + 560 + 1280 * g + 400 * tt;
        EncodeTransformedSegment(set, t, vb, false);
        // The IDs are written after packing, so they hold whatever the packer leaves in the first
        // three bytes of each block.
        for (int i = 0; i < 5; ++i) {
          vb[80 * i] = 0x9F;
          vb[80 * i + 1] = uint8_t(16 * s + 7);
          vb[80 * i + 2] = uint8_t(15 * g + 5 * tt + i);
        }
      }
    }
  }
}

// In each set the transforms, the weight step and the form belong together, because the classifier
// reads coefficients according to the form. A null weight makes EncodeTransformedSegment skip that
// step.
const EncodeSet kPortableSet = {DV_ReadMB411_24, DV_ReadMB411_32, DV_ReadMB420_24, DV_ReadMB420_32,
                                DV_ForwardDctRows, DV_ForwardDctColumns, nullptr, &kNaturalForm};
const EncodeSet kMmxSet = {DV_ReadMB411_24_MMX, DV_ReadMB411_32_MMX, DV_ReadMB420_24_MMX, DV_ReadMB420_32_MMX,
                           DV_ForwardDctRows_MMX, DV_ForwardDctColumns_MMX, WeightBlocks_MMX, &kSimdWeightedForm};
const EncodeSet kXmmxSet = {DV_ReadMB411_24_XMMX, DV_ReadMB411_32_XMMX, DV_ReadMB420_24_MMX, DV_ReadMB420_32_MMX,
                            DV_ForwardDctRows_XMMX, DV_ForwardDctColumns_XMMX, WeightBlocks_MMX, &kSimdWeightedForm};
const EncodeSet kSse2Set = {DV_ReadMB411_24_SSE2, DV_ReadMB411_32_SSE2, DV_ReadMB420_24_SSE2, DV_ReadMB420_32_SSE2,
                            DV_ForwardDctRowsWeighted_SSE2, DV_ForwardDctColumnsWeighted_SSE2, nullptr, &kSse2Form};
const EncodeSet kAvx2Set = {DV_ReadMB411_24_AVX2, DV_ReadMB411_32_AVX2, DV_ReadMB420_24_AVX2, DV_ReadMB420_32_AVX2,
                            DV_ForwardDctRowsWeighted_AVX2, DV_ForwardDctColumnsWeighted_SSE2, nullptr, &kSse2Form};

const EncodeSet& WidestSse2Set() {
  // The processor is queried once, on the first call. SSE2 is assumed rather than tested, so
  // callers need a processor that has it.
  static const bool avx2 = (QzGetCPUSupport(QZCPU_AVX2) & QZCPU_AVX2) != 0;
  return avx2 ? kAvx2Set : kSse2Set;
}

}  // namespace dvenc
