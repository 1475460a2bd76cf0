// DV frames in the DIF layout: block addresses, pack records, reading and
// writing of the non-video parts of a frame.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/results.h"

constexpr int DV_BLOCK_BYTES = 80;
constexpr int DV_SEQUENCE_BYTES = 12000;
constexpr int DV_BLOCKS_PER_SEQUENCE = 150;
constexpr int DV_SEQUENCES_525 = 10;
constexpr int DV_SEQUENCES_625 = 12;
constexpr int DV_FRAME_BYTES_525 = 120000;
constexpr int DV_FRAME_BYTES_625 = 144000;

// Pack headers.
constexpr uint8_t DV_PACK_TIMECODE = 0x13;
constexpr uint8_t DV_PACK_AAUX_SOURCE = 0x50;
constexpr uint8_t DV_PACK_AAUX_CONTROL = 0x51;
constexpr uint8_t DV_PACK_AAUX_RECDATE = 0x52;
constexpr uint8_t DV_PACK_AAUX_RECTIME = 0x53;
constexpr uint8_t DV_PACK_VAUX_SOURCE = 0x60;
constexpr uint8_t DV_PACK_VAUX_CONTROL = 0x61;
constexpr uint8_t DV_PACK_VAUX_RECDATE = 0x62;
constexpr uint8_t DV_PACK_VAUX_RECTIME = 0x63;
constexpr uint8_t DV_PACK_VAUX_EXTRA = 0x64;

// Pack data (PC1..PC4) as one little-endian value, PC1 in the low byte.
inline uint32_t DV_PackData(const uint8_t* pack) {
  return pack[1] | (uint32_t(pack[2]) << 8) | (uint32_t(pack[3]) << 16) | (uint32_t(pack[4]) << 24);
}
inline void DV_WritePack(uint8_t* pack, uint8_t header, uint32_t data) {
  pack[0] = header;
  pack[1] = uint8_t(data);
  pack[2] = uint8_t(data >> 8);
  pack[3] = uint8_t(data >> 16);
  pack[4] = uint8_t(data >> 24);
}

// Filled by DV_ReadFramePacks; a word of 0 means not found. 32 bytes.
struct DVFramePackInfo {
  uint32_t aauxSource1;   // first half
  uint32_t aauxControl1;
  uint32_t aauxSource2;   // second half
  uint32_t aauxControl2;
  uint32_t vauxSource;
  uint32_t vauxControl;
  uint32_t vauxExtra;     // pack 0x64
  uint32_t reserved;
};
static_assert(sizeof(DVFramePackInfo) == 32);

// The pack values a writer stamps into frames, with masks for in-place updates. 40 bytes.
struct DVPackSet {
  uint32_t sequences;         // 10 or 12
  uint32_t vauxSource;
  uint32_t vauxControl;
  uint32_t vauxExtra;         // 0 = none
  uint32_t aauxSource;
  uint32_t aauxControl;
  uint32_t vauxSourceMask;
  uint32_t vauxControlMask;
  uint32_t vauxExtraMask;     // 0 = do not write the pack
  uint32_t flags;             // bit 0: DSF (625/50)
};
static_assert(sizeof(DVPackSet) == 40);

inline uint8_t* DV_DifBlock(uint8_t* sequence, int n) { return sequence + DV_BLOCK_BYTES * n; }
inline const uint8_t* DV_DifBlock(const uint8_t* sequence, int n) { return sequence + DV_BLOCK_BYTES * n; }
uint8_t* DV_VauxBlock(uint8_t* sequence, int k);
const uint8_t* DV_VauxBlock(const uint8_t* sequence, int k);
uint8_t* DV_AudioBlock(uint8_t* sequence, int k);
const uint8_t* DV_AudioBlock(const uint8_t* sequence, int k);
// Video block v (0-134) of a sequence.
inline const uint8_t* DV_VideoBlock(const uint8_t* sequence, int v) {
  return sequence + 560 + 1280 * (v / 15) + 80 * (v % 15);
}

// Sequence count from the header of a frame's first block: 12 when DSF is set, else 10.
inline int DV_SequenceCount(const uint8_t* frame) { return (frame[3] & 0x80) ? 12 : 10; }
// True when the first block is the header block of sequence 0.
inline bool DV_IsDifHeader(const uint8_t* frame) {
  return (frame[0] & 0xE0) == 0 && (frame[1] & 0xF0) == 0 && frame[2] == 0;
}
// Checks that a buffer of size bytes holds one whole DV frame of the system its header names;
// S_OK, or DV_E_NOTDIF (not a DIF frame, or the size does not match).
HRESULT DV_CheckFrame(const void* frame, size_t size, bool* is625 = nullptr);

HRESULT DV_ReadFramePacks(const uint8_t* frame, DVFramePackInfo* out);
int DV_BuildFrameSkeleton(const DVPackSet* packs, uint8_t* frame);
DVPackSet* DV_InitPackSet(DVPackSet* out, int fieldMode, bool is625);
void DV_UpdateVauxPacks(const DVPackSet* packs, uint8_t* frame);
void DV_ReadPackSet(DVPackSet* out, const uint8_t* frame, bool is625);
HRESULT DV_ReadTimeCode(const uint8_t* frame, bool is525, uint32_t* out);
HRESULT DV_FindTimeCodeInSequence(bool is525, const uint8_t* sequence, int sequenceIndex, uint32_t* out);
