#include "dv/decode.h"

#include <cstring>

#include "dv/difframe.h"
#include "dv/vlc.h"

namespace {

inline uint32_t Peek32(const uint8_t* buf, int bitpos) {
  uint64_t v;
  std::memcpy(&v, buf + (bitpos >> 3), 8);
  v = __builtin_bswap64(v);
  return uint32_t((v << (bitpos & 7)) >> 32);
}

inline uint32_t TopBits(int n) { return n ? ~0u << (32 - n) : 0u; }

// Appends count bits of src from bit spos to a zero-filled bit buffer of dlen bits.
void AppendBits(uint8_t* dst, int& dlen, const uint8_t* src, int spos, int count) {
  while (count > 0) {
    const int k = count < 24 ? count : 24;
    const uint32_t v = (Peek32(src, spos) & TopBits(k)) >> (dlen & 7);
    uint8_t* d = dst + (dlen >> 3);
    d[0] |= uint8_t(v >> 24);
    d[1] |= uint8_t(v >> 16);
    d[2] |= uint8_t(v >> 8);
    d[3] |= uint8_t(v);
    dlen += k;
    spos += k;
    count -= k;
  }
}

// Decoding state of one block between passes.
struct BlockState {
  DVBlockBuffer* buf;
  int count;      // codes decoded
  uint32_t pend;  // unread bits of an incomplete code, left-aligned
  int plen;
};

inline void EndBlock(BlockState& b) {
  b.buf->entry[b.count][0] = DV_EOB_RUN;
  b.buf->entry[b.count][1] = 0;
}

inline void MarkPending(BlockState& b) {
  b.buf->entry[b.count][0] = int32_t(b.pend);
  b.buf->entry[b.count][1] = (b.count << 16) | b.plen;
}

enum { kDone = 0, kRanOut = 1, kOverflow = 2 };

// Continues block b from its pending bits followed by pool bits [pos, len).
int Continue(BlockState& b, const uint8_t* pool, int& pos, int len) {
  const int avail = b.plen + len - pos;
  int p = 0;
  for (;;) {
    const uint32_t w =
        p >= b.plen ? Peek32(pool, pos + p - b.plen) : (b.pend << p) | (Peek32(pool, pos) >> (b.plen - p));
    const DVVlcPrefix e = DV_VlcPrefix[w >> 24];
    if (p + e.length > avail) {
      b.pend = w & TopBits(avail - p);
      b.plen = avail - p;
      pos = len;
      return kRanOut;
    }
    const int sym = int(w >> (32 - e.length)) + e.base;
    p += e.length;
    if (sym == DV_VLC_EOB || b.count >= 63) {
      pos += p - b.plen;
      b.plen = 0;
      EndBlock(b);
      return sym == DV_VLC_EOB ? kDone : kOverflow;
    }
    const DVRunAmp ra = DV_VlcSymbols[sym];
    b.buf->entry[b.count][0] = ra.run;
    b.buf->entry[b.count][1] = ra.amp;
    ++b.count;
  }
}

constexpr int kAreaStart[6] = {4 * 8, 18 * 8, 32 * 8, 46 * 8, 60 * 8, 70 * 8};
constexpr int kAreaBits[6] = {112, 112, 112, 112, 80, 80};

}  // namespace

void DV_DecodeSegment(const uint8_t* videoBlocks, DVMacroblockDesc* mb) {
  // Five blocks copied with padding, so that reads past the last block stay inside.
  alignas(16) uint8_t seg[5 * 80 + 16];
  std::memcpy(seg, videoBlocks, 5 * 80);
  std::memset(seg + 400, 0, 16);
  alignas(16) uint8_t mbPool[5][80];
  alignas(16) uint8_t segPool[5 * 80 + 16];
  std::memset(mbPool, 0, sizeof(mbPool));
  std::memset(segPool, 0, sizeof(segPool));
  int mbPoolLen[5] = {0, 0, 0, 0, 0};
  BlockState st[30];
  int segList[30];
  int segCount = 0;
  bool overflow = false;
  int segPoolLen = 0;

  for (int m = 0; m < 5; ++m) {
    const uint8_t* blk = seg + 80 * m;
    mb[m].sta = blk[3] >> 4;
    mb[m].qno = blk[3] & 15;
    int unfinished[6];
    int nUnfinished = 0;
    // Pass 1: each block from its own bits.
    for (int k = 0; k < 6; ++k) {
      BlockState& b = st[6 * m + k];
      b.buf = mb[m].blocks[k];
      b.count = 0;
      b.plen = 0;
      b.pend = 0;
      int pos = 640 * m + kAreaStart[k];
      const int end = pos + kAreaBits[k];
      const uint32_t hdr = Peek32(seg, pos) >> 20;
      b.buf->dc = hdr >> 3;
      b.buf->modeClass = ((hdr >> 2) & 1) * 4 + (hdr & 3);
      pos += 12;
      for (;;) {
        const uint32_t w = Peek32(seg, pos);
        const DVVlcPrefix e = DV_VlcPrefix[w >> 24];
        if (pos + e.length > end) {
          b.plen = end - pos;
          b.pend = w & TopBits(b.plen);
          MarkPending(b);
          unfinished[nUnfinished++] = 6 * m + k;
          break;
        }
        const int sym = int(w >> (32 - e.length)) + e.base;
        pos += e.length;
        if (sym == DV_VLC_EOB) {
          EndBlock(b);
          AppendBits(mbPool[m], mbPoolLen[m], seg, pos, end - pos);
          break;
        }
        const DVRunAmp ra = DV_VlcSymbols[sym];
        b.buf->entry[b.count][0] = ra.run;
        b.buf->entry[b.count][1] = ra.amp;
        ++b.count;
      }
    }
    // Pass 2: unfinished blocks from the macroblock's spare bits.
    int pos = 0;
    int u = 0;
    for (; u < nUnfinished; ++u) {
      BlockState& b = st[unfinished[u]];
      const int r = Continue(b, mbPool[m], pos, mbPoolLen[m]);
      if (r == kRanOut) {
        MarkPending(b);
        segList[segCount++] = unfinished[u];
      } else if (r == kOverflow) {
        overflow = true;
        ++u;
        break;
      }
    }
    for (; u < nUnfinished; ++u) segList[segCount++] = unfinished[u];
    AppendBits(segPool, segPoolLen, mbPool[m], pos, mbPoolLen[m] - pos);
  }

  // Pass 3: what is left, from the segment's spare bits.
  if (!overflow) {
    int pos = 0;
    for (int i = 0; i < segCount; ++i) {
      BlockState& b = st[segList[i]];
      const int r = Continue(b, segPool, pos, segPoolLen);
      if (r == kOverflow) break;
      if (r == kRanOut) MarkPending(b);
    }
  }
  // Blocks still unfinished end here with what they have; ending a finished block again
  // rewrites the same end entry.
  for (int i = 0; i < segCount; ++i) EndBlock(st[segList[i]]);
}
