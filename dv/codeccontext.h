// The work context of every DV kernel call and the process-wide kernel table.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

// Pixel-domain or coefficient form of one macroblock: six blocks of 64 values in
// block order Y0, Y1, Y2, Y3, Cr, Cb, row by row. 1,536 bytes, 16-byte aligned.
struct alignas(16) DVMacroblockBuffer {
  int32_t block[6][64];
};
static_assert(sizeof(DVMacroblockBuffer) == 1536);

// Run/amplitude form of one decoded DCT block.
constexpr int32_t DV_EOB_RUN = 5462;
struct DVBlockBuffer {
  uint32_t modeClass;       // bit 2 DCT mode (2-4-8), bits 1-0 class
  uint32_t dc;              // the 9-bit DC field as read
  int32_t entry[64][2];     // (run, amplitude) in scan order, ended by (5462, 0) or a pending entry
};
static_assert(sizeof(DVBlockBuffer) == 520);

// One macroblock of the segment being worked on.
struct DVMacroblockDesc {
  uint32_t sta;             // error status nibble
  uint32_t qno;             // quantisation number
  DVBlockBuffer* blocks[6];
  uint32_t state[10];       // decoder state
};

struct DVEncoderArea;

struct alignas(64) DVCodecContext {
  DVMacroblockBuffer work[5];     // samples and coefficients of the segment's macroblocks
  DVMacroblockDesc mb[5];
  uint8_t segmentState[512];      // list of unfinished blocks and the spare-bit pool
  DVBlockBuffer blocks[30];       // six per macroblock
  uint32_t blockModes[30];        // per block of the segment: DCT mode bit (0 or 4)
  uint32_t qnoScaled[5];          // per macroblock: QNO x 64
  uint8_t* encoderArea;           // DV_ENCODER_AREA_BYTES, or null
};

constexpr size_t DV_ENCODER_AREA_BYTES = 36224;
constexpr size_t DV_ENCODER_AREA_SELF = 33368;  // holds the address of the area's offset 1,536

// Every kernel: (context, DV frame, pixels, stride in bytes). Decode kernels read the frame
// and write the pixels, encode kernels the reverse; a negative stride is a bottom-up bitmap.
using DVKernel = void (*)(DVCodecContext* ctx, uint8_t* frame, uint8_t* pixels, int stride);

enum DVKernelSlot {
  DV_SLOT_ENCODE525_24 = 0,
  DV_SLOT_ENCODE525_32 = 1,
  DV_SLOT_DECODE525_24 = 2,
  DV_SLOT_DECODE525_32 = 3,
  DV_SLOT_DECODE525H_24 = 4,
  DV_SLOT_DECODE525H_32 = 5,
  DV_SLOT_MERGEFIELDS525 = 6,
  DV_SLOT_ENCODE625_24 = 7,
  DV_SLOT_ENCODE625_32 = 8,
  DV_SLOT_DECODE625_24 = 9,
  DV_SLOT_DECODE625_32 = 10,
  DV_SLOT_DECODE625H_24 = 11,
  DV_SLOT_DECODE625H_32 = 12,
  DV_KERNEL_SLOTS = 13
};

using DVKernelTable = std::atomic<DVKernel>[DV_KERNEL_SLOTS];
extern DVKernelTable DVCodec_Kernels;

// The kernel sets; a slot a set does not replace is filled as the selection rules say.
enum DVKernelSetId { DV_SET_PORTABLE = 0, DV_SET_MMX = 1, DV_SET_XMMX = 2, DV_SET_SSE2 = 3 };

// The kernels of one set, by slot (the encode-side slots 0, 1, 6, 7, 8 come from the encoder).
struct DVKernelSet {
  DVKernel slot[DV_KERNEL_SLOTS];
};
const DVKernelSet& DV_DecodeKernelSet(DVKernelSetId set);
// Encode-side kernels of a set (slots 0, 1, 6, 7, 8; the others null).
const DVKernelSet& DV_EncodeKernelSet(DVKernelSetId set);

HRESULT DVCodec_Create(DVCodecContext** out, int withEncoderArea);
void DVCodec_Destroy(DVCodecContext* ctx);
HRESULT DVCodec_AllocEncoderArea(DVCodecContext* ctx);
void DVCodec_FreeEncoderArea(DVCodecContext* ctx);
void DVCodec_InitContext(DVCodecContext* ctx);
void DVCodec_SelectKernels();

// The table a feature word selects, written into table (for tests and diagnostics).
void DVCodec_FillKernelTable(DWORD features, DVKernel table[DV_KERNEL_SLOTS]);
// The kernel set of each slot that a feature word selects.
void DVCodec_SelectedSets(DWORD features, DVKernelSetId sets[DV_KERNEL_SLOTS]);
