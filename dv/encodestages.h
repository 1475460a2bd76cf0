// Stages of the DV video encoder after the forward transform: classification,
// choice of the quantisation numbers, quantisation and packing of a segment.
#pragma once
#include <cstdint>

namespace dvenc {

constexpr uint32_t kListEnd = 5462;      // run value that ends a classification list
constexpr uint32_t kQuantisedEnd = 64;   // run value that ends a quantised list
constexpr int kSegmentBitBudget = 2560;  // AC bits of a segment, end-of-block codes excluded
constexpr int kBlockBufferWords = 130;   // 520-byte block buffers of the codec context

struct RunAmp { uint32_t runArea; int32_t amp; };  // run in bits 15-0, area in bits 17-16

// Encoder work area (36,224 bytes, allocated with the codec context); the word at
// byte 33,368 belongs to the context and is never touched here.
struct EncoderArea {
  int32_t mergeScratch[384];        // 1,536 bytes: kernel 6's dequantised blocks
  RunAmp lists[30][66];             // header pair, up to 63 entries, end pair
  int32_t modes[30];                // mode words of the transforms, then classes
  int32_t listLength[30];           // entries between header and end
  int32_t estimate[5][16];
  int32_t cost[5][16];              // exact costs, -1 = not computed
  int32_t stats[30][12];            // 1,440 bytes, cleared before each segment
  int32_t qno[5];
};
static_assert(sizeof(EncoderArea) <= 33368, "encoder work area overlaps the context's word");

// How the transform of a kernel set leaves its coefficients.
struct CoefficientForm {
  const uint8_t* storage[2];  // per mode: storage index of each scan position
  bool weighted;              // amplitudes already weighted (no weighting in the classifier)
  int dcShift;                // DC = (coefficient + round) >> dcShift
  int acShift;                // weighted amplitude = (coefficient + round) >> acShift
  bool simdMask;              // find the non-zero amplitudes with SSE2
};
extern const CoefficientForm kNaturalForm;      // portable transforms
extern const CoefficientForm kSimdWeightedForm; // MMX order after the separate weighting pass
extern const CoefficientForm kSse2Form;         // weighted SSE2 transforms

// Separate weighting pass of the MMX sets over the 30 blocks (SIMD order).
void WeightBlocks_MMX(int32_t* blocks, const int32_t* modes);

}  // namespace dvenc

// blockIndex 0-5 within its macroblock (4 = Cr, 5 = Cb).
void DV_Classify(const int32_t* coefficients, int32_t* mode, int blockIndex, dvenc::RunAmp* list,
                 int32_t* listLength, const dvenc::CoefficientForm& form);
int DV_MacroblockBits(const dvenc::EncoderArea* area, int macroblock, int qno);
void DV_ChooseQuantisation(dvenc::EncoderArea* area);
// Writes the quantised lists of the 30 blocks into the block buffers (130 words each).
void DV_Quantise(const dvenc::EncoderArea* area, uint32_t* blockBuffers);
// Packs the 5 macroblocks into the 5 consecutive video blocks of the segment.
void DV_PackSegment(const uint32_t* blockBuffers, const uint32_t* qno, const uint32_t* sta, uint8_t* videoBlocks);
