// Constant tables of the DV video encoder: weights, scans, areas,
// quantisation shifts, code lengths and the variable-length codes.
#pragma once
#include <cstdint>

namespace dvenc {

// Forward weights by raster position, per DCT mode (0 = 8-8, 1 = 2-4-8).
extern const int32_t kForwardWeight[2][64];
// Scan order (scan index -> raster position) and area numbers by raster position.
extern const uint8_t kScan[2][64];
extern const uint8_t kArea[2][64];
// Quantisation shift by QNO, class and area.
extern const uint8_t kQuantShift[16][4][4];
// Bits spent on a (run, amplitude) pair: run 0-15 (15 = 15 or more), amplitude 0-31 (31 = 31 or more).
extern const uint8_t kCodeLength[16][32];
// Largest amplitude that has a code of its own after run r (r = 0-14), 0 for longer runs.
extern const uint8_t kMaxAmplitude[16];

// Code of a (run, amplitude) pair that has one, sign bit excluded: code bits in the low `len` bits.
struct VlcCode { uint16_t code; uint8_t len; };
struct RunAmpCodeTable { VlcCode byRunAmp[15][256]; };
extern const RunAmpCodeTable kRunAmpCodes;
// Valid when amplitude <= kMaxAmplitude[run]; inline, as the packer asks for every entry.
inline const VlcCode& RunAmpCode(int run, int amplitude) { return kRunAmpCodes.byRunAmp[run][amplitude]; }
// Zero-run code for the pair (run, 0).
VlcCode ZeroRunCode(int run);

inline int CodeLengthFor(uint32_t run, uint32_t amplitude) {
  return kCodeLength[run > 15 ? 15 : run][amplitude > 31 ? 31 : amplitude];
}

}  // namespace dvenc
