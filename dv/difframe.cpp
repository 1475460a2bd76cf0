/*
 * Reads, builds and patches the non-video parts of DIF frames held in caller-owned buffers. The
 * main VAUX and AAUX packs change place between even and odd sequences, so readers and writers use
 * the same position rules. DV_InitPackSet supplies default pack values, DV_BuildFrameSkeleton
 * stamps them into a new frame, and DV_UpdateVauxPacks later changes masked bits in place. In the
 * other direction, DV_ReadFramePacks checks block IDs as it collects packs, while DV_ReadPackSet
 * relies on the caller to name the system. No state is kept between calls.
 */
#include "dv/difframe.h"

#include <cstring>

namespace {

// Pack position p (0-14) of a VAUX block.
inline uint8_t* VauxPack(uint8_t* block, int p) { return block + 3 + 5 * p; }
inline const uint8_t* VauxPack(const uint8_t* block, int p) { return block + 3 + 5 * p; }

// The VAUX block carrying the main packs of sequence i, and the first pack position in it.
inline int MainVauxBlock(int i) { return (i & 1) ? 0 : 2; }
// Even sequences start at pack 9 of block 2, byte 240 + 160 + 3 + 45 = 448 of the sequence; odd
// ones at pack 0 of block 0, byte 243. The extra pack sits four positions further on, at 13 or 4,
// still within 0-14.
inline int MainVauxPack(int i) { return (i & 1) ? 0 : 9; }

// The section is the top three bits of byte 0, so 0x5F gives 2 (VAUX) and 0x7F gives 3 (audio);
// the low bits are ignored.
inline bool BlockIdIs(const uint8_t* b, int section, int sequence, int number) {
  return (b[0] >> 5) == section && (b[1] >> 4) == sequence && b[2] == number;
}

inline void WriteId(uint8_t* b, uint8_t type, int sequence, int number) {
  b[0] = type;
  b[1] = uint8_t(16 * sequence + 7);
  b[2] = uint8_t(number);
}

// Indexed by sync block 0-11 across both subcode blocks. DV_FindTimeCodeInSequence searches
// exactly the slots that hold 0x13 here, so the tables and its loop bounds must change together.
const uint8_t kSubcodeHeadersFirst[12] = {0xFF, 0xFF, 0xFF, 0x13, 0x13, 0x13, 0xFF, 0xFF, 0xFF, 0x13, 0x13, 0x13};
const uint8_t kSubcodeHeadersSecond[12] = {0xFF, 0xFF, 0xFF, 0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x13, 0xFF, 0xFF};
constexpr uint32_t kSkeletonTimeCode = 0xC08080C0;  // 00:00:00:00 with the flag bits set

}  // namespace

uint8_t* DV_VauxBlock(uint8_t* sequence, int k) { return (k < 0 || k > 2) ? nullptr : sequence + 240 + 80 * k; }
const uint8_t* DV_VauxBlock(const uint8_t* sequence, int k) {
  return (k < 0 || k > 2) ? nullptr : sequence + 240 + 80 * k;
}
// Six blocks (480 bytes) come first, then groups of 16 blocks, one audio and 15 video: k = 8
// starts at 480 + 10240 = 10720.
uint8_t* DV_AudioBlock(uint8_t* sequence, int k) { return (k < 0 || k > 8) ? nullptr : sequence + 480 + 1280 * k; }
const uint8_t* DV_AudioBlock(const uint8_t* sequence, int k) {
  return (k < 0 || k > 8) ? nullptr : sequence + 480 + 1280 * k;
}

HRESULT DV_CheckFrame(const void* frame, size_t size, bool* is625) {
  // The size test must come first, because the header checks below read bytes 0 to 3.
  if (!frame || size < DV_BLOCK_BYTES) return DV_E_NOTDIF;
  auto* f = static_cast<const uint8_t*>(frame);
  if (!DV_IsDifHeader(f)) return DV_E_NOTDIF;
  int n = DV_SequenceCount(f);
  if (size != size_t(n) * DV_SEQUENCE_BYTES) return DV_E_NOTDIF;
  if (is625) *is625 = n == 12;
  return S_OK;
}

HRESULT DV_ReadFramePacks(const uint8_t* frame, DVFramePackInfo* out) {
  std::memset(out, 0, sizeof(*out));
  if (!DV_IsDifHeader(frame)) return DV_E_NOTDIF;
  const int n = DV_SequenceCount(frame);
  int found = 0;
  for (int i = 0; i < n; ++i) {
    const uint8_t* seq = frame + i * DV_SEQUENCE_BYTES;
    const bool even = (i & 1) == 0;
    const int vb = MainVauxBlock(i), vp = MainVauxPack(i);
    const uint8_t* vaux = DV_VauxBlock(seq, vb);
    // A wrong VAUX ID rejects the whole frame, though out may already hold packs from earlier
    // sequences. A wrong audio ID only ends the scan, and the packs found so far decide the
    // result.
    if (!BlockIdIs(vaux, 2, i, vb)) return DV_E_NOTDIF;
    const int k0 = even ? 3 : 0;
    const uint8_t* a0 = DV_AudioBlock(seq, k0);
    const uint8_t* a1 = DV_AudioBlock(seq, k0 + 1);
    if (!BlockIdIs(a0, 3, i, k0) || !BlockIdIs(a1, 3, i, k0 + 1)) break;
    const uint8_t* p = VauxPack(vaux, vp);
    // The first value found is kept; later sequences only fill words that are still 0.
    if (!out->vauxSource && p[0] == DV_PACK_VAUX_SOURCE) { out->vauxSource = DV_PackData(p); ++found; }
    p = VauxPack(vaux, vp + 1);
    if (!out->vauxControl && p[0] == DV_PACK_VAUX_CONTROL) { out->vauxControl = DV_PackData(p); ++found; }
    p = VauxPack(vaux, vp + 4);
    if (!out->vauxExtra && p[0] == DV_PACK_VAUX_EXTRA) { out->vauxExtra = DV_PackData(p); ++found; }
    const bool first = i < n / 2;
    uint32_t& src = first ? out->aauxSource1 : out->aauxSource2;
    uint32_t& ctl = first ? out->aauxControl1 : out->aauxControl2;
    if (!src && a0[3] == DV_PACK_AAUX_SOURCE) { src = DV_PackData(a0 + 3); ++found; }
    if (!ctl && a1[3] == DV_PACK_AAUX_CONTROL) { ctl = DV_PackData(a1 + 3); ++found; }
    if (found >= 7) break;
  }
  // The extra pack is optional and must not stand in for a required one: all six plus the extra
  // give 7 - 1 = 6 and S_OK, five plus the extra give 5 and S_FALSE.
  if (out->vauxExtra) --found;
  return found >= 6 ? S_OK : S_FALSE;
}

// The buffer must hold packs->sequences x 12000 bytes. Video blocks get only their three ID bytes;
// the rest of each keeps its previous content.
int DV_BuildFrameSkeleton(const DVPackSet* packs, uint8_t* frame) {
  const int n = int(packs->sequences);
  bool first = true, even = true;
  for (int i = 0; i < n; ++i, even = !even) {
    if (i == n / 2) first = false;
    uint8_t* seq = frame + i * DV_SEQUENCE_BYTES;
    // Covers the header, subcode and VAUX blocks, so every pack not written below reads as an
    // empty one with header 0xFF.
    std::memset(seq, 0xFF, 480);
    // Header.
    WriteId(seq, 0x1F, i, 0);
    seq[3] = uint8_t(0x3F | ((packs->flags & 1) << 7));
    seq[4] = 0x68;
    seq[5] = seq[6] = seq[7] = 0x78;
    // Subcode: six sync blocks per block.
    const uint8_t* headers = first ? kSubcodeHeadersFirst : kSubcodeHeadersSecond;
    for (int sb = 0; sb < 2; ++sb) {
      uint8_t* b = DV_DifBlock(seq, 1 + sb);
      WriteId(b, 0x3F, i, sb);
      for (int jj = 0; jj < 6; ++jj) {
        const int j = 6 * sb + jj;
        uint8_t* s = b + 3 + 8 * jj;
        const bool plain = j == 0 || j == 6 || j == 11;
        // In the first half this gives 0x8F for sync blocks 0, 6 and 11 and 0xFF for the others;
        // in the second half 0x0F and 0x7F.
        s[0] = uint8_t((first ? 0x80 : 0) | (plain ? 0x00 : 0x70) | 0x0F);
        s[1] = uint8_t(0xF0 + j);
        s[2] = 0xFF;
        DV_WritePack(s + 3, headers[j], headers[j] == DV_PACK_TIMECODE ? kSkeletonTimeCode : 0xFFFFFFFF);
      }
    }
    // VAUX.
    for (int k = 0; k < 3; ++k) WriteId(DV_VauxBlock(seq, k), 0x5F, i, k);
    uint8_t* vaux = DV_VauxBlock(seq, MainVauxBlock(i));
    const int vp = MainVauxPack(i);
    DV_WritePack(VauxPack(vaux, vp), DV_PACK_VAUX_SOURCE, packs->vauxSource);
    DV_WritePack(VauxPack(vaux, vp + 1), DV_PACK_VAUX_CONTROL, packs->vauxControl);
    if (packs->vauxExtra) DV_WritePack(VauxPack(vaux, vp + 4), DV_PACK_VAUX_EXTRA, packs->vauxExtra);
    // Audio and video blocks.
    const int kSource = even ? 3 : 0;
    for (int k = 0; k < 9; ++k) {
      uint8_t* a = DV_AudioBlock(seq, k);
      WriteId(a, 0x7F, i, k);
      if (k == kSource)
        DV_WritePack(a + 3, DV_PACK_AAUX_SOURCE, packs->aauxSource);
      else if (k == kSource + 1)
        DV_WritePack(a + 3, DV_PACK_AAUX_CONTROL, packs->aauxControl);
      else
        DV_WritePack(a + 3, 0xFF, 0xFFFFFFFF);
      std::memset(a + 8, 0, 72);
      for (int v = 0; v < 15; ++v) WriteId(a + 80 * (1 + v), 0x9F, i, 15 * k + v);
    }
  }
  return n;
}

DVPackSet* DV_InitPackSet(DVPackSet* out, int fieldMode, bool is625) {
  std::memset(out, 0, sizeof(*out));
  out->sequences = is625 ? 12 : 10;
  out->vauxSource = is625 ? 0xFFE0FFFF : 0xFFC0FFFF;
  // fieldMode 0 and 1 each clear one bit of the 0xFC used for any other value: 0x08 and 0x40.
  uint32_t pc3 = fieldMode == 0 ? 0xF4 : fieldMode == 1 ? 0xBC : 0xFC;
  if (is625) pc3 |= 1;
  out->vauxControl = 0x3F | (0xC8u << 8) | (pc3 << 16) | (0xFFu << 24);
  // Selects bits 3, 4 and 6 of PC3, which include both bits that fieldMode changes. The other
  // masks stay 0, so by default an update alters only these control bits.
  out->vauxControlMask = 0x00580000;
  out->aauxSource = 0xC0C01F40;
  out->aauxControl = 0xFFA0FF3F;
  return out;
}

void DV_UpdateVauxPacks(const DVPackSet* packs, uint8_t* frame) {
  const int n = int(packs->sequences);
  auto merge = [](uint8_t* p, uint8_t header, uint32_t value, uint32_t mask) {
    // Bits outside the mask survive: PC3 0xFC with value 0xF4 and mask 0x58 gives 0xA4 | 0x50 =
    // 0xF4. The header is written even when the mask is 0.
    DV_WritePack(p, header, (DV_PackData(p) & ~mask) | (value & mask));
  };
  for (int i = 0; i < n; ++i) {
    uint8_t* vaux = DV_VauxBlock(frame + i * DV_SEQUENCE_BYTES, MainVauxBlock(i));
    const int vp = MainVauxPack(i);
    merge(VauxPack(vaux, vp), DV_PACK_VAUX_SOURCE, packs->vauxSource, packs->vauxSourceMask);
    merge(VauxPack(vaux, vp + 1), DV_PACK_VAUX_CONTROL, packs->vauxControl, packs->vauxControlMask);
    if (packs->vauxExtraMask)
      merge(VauxPack(vaux, vp + 4), DV_PACK_VAUX_EXTRA, packs->vauxExtra, packs->vauxExtraMask);
  }
}

// Unlike DV_ReadFramePacks, the last sequence holding a pack wins, and no block ID is checked, so
// the frame must be at least as long as is625 implies. The masks stay 0.
void DV_ReadPackSet(DVPackSet* out, const uint8_t* frame, bool is625) {
  std::memset(out, 0, sizeof(*out));
  out->sequences = is625 ? 12 : 10;
  const int n = int(out->sequences);
  for (int i = 0; i < n; ++i) {
    const uint8_t* seq = frame + i * DV_SEQUENCE_BYTES;
    out->flags = (seq[3] >> 7) & 1;
    const uint8_t* vaux = DV_VauxBlock(seq, MainVauxBlock(i));
    const int vp = MainVauxPack(i);
    const uint8_t* p = VauxPack(vaux, vp);
    if (p[0] == DV_PACK_VAUX_SOURCE) out->vauxSource = DV_PackData(p);
    p = VauxPack(vaux, vp + 1);
    if (p[0] == DV_PACK_VAUX_CONTROL) out->vauxControl = DV_PackData(p);
    p = VauxPack(vaux, vp + 4);
    if (p[0] == DV_PACK_VAUX_EXTRA) out->vauxExtra = DV_PackData(p);
    const int k0 = (i & 1) ? 0 : 3;
    const uint8_t* a = DV_AudioBlock(seq, k0);
    if (a[3] == DV_PACK_AAUX_SOURCE) out->aauxSource = DV_PackData(a + 3);
    a = DV_AudioBlock(seq, k0 + 1);
    if (a[3] == DV_PACK_AAUX_CONTROL) out->aauxControl = DV_PackData(a + 3);
  }
}

HRESULT DV_FindTimeCodeInSequence(bool is525, const uint8_t* sequence, int sequenceIndex, uint32_t* out) {
  const bool first = sequenceIndex < (is525 ? 5 : 6);
  // First-half sequences are searched at sync blocks 3-5 of each subcode block, second-half ones
  // only at 3.
  const int last = first ? 5 : 3;
  for (int sb = 0; sb < 2; ++sb) {
    const uint8_t* b = DV_DifBlock(sequence, 1 + sb);
    for (int jj = 3; jj <= last; ++jj) {
      const uint8_t* pack = b + 3 + 8 * jj + 3;
      if (pack[0] == DV_PACK_TIMECODE) {
        *out = DV_PackData(pack);
        return S_OK;
      }
    }
  }
  return DV_E_NOTFOUND;
}

HRESULT DV_ReadTimeCode(const uint8_t* frame, bool is525, uint32_t* out) {
  const int n = is525 ? 10 : 12;
  for (int i = 0; i < n; ++i)
    if (DV_FindTimeCodeInSequence(is525, frame + i * DV_SEQUENCE_BYTES, i, out) == S_OK) return S_OK;
  return DV_E_NOTFOUND;
}
