/*
 * Draws a byte pair as a line-21 waveform into one video line and reads such a pair back out of a
 * line. BuildTemplate draws the constant part and fixes where the data starts; EncodePair then
 * overwrites just the data pixels, so one template serves many pairs. DecodeLine21 shares no state
 * with the encoder: it finds the clock run-in by its edges and takes the later sampling points
 * from them.
 */
#include "captions/line21/line21waveform.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kBitPixels = 27;       // 25 at the level, 2 of transition
constexpr int kLevelPixels = 25;
constexpr int kRunInCycles = 7;
constexpr int kRunInLowPixels = 6;
constexpr int kRunInHighPixels = 11;
constexpr int kBlankBeforeRunIn = 6;
constexpr int kStartBitsLowPixels = 47;
constexpr int kStartBitHighPixels = 26;
constexpr int kDataStartFromLeadIn = 270;
constexpr int kMaxLeadIn = 100;
// The two pixels between bits, for (previous, next) = (0,0) (0,1) (1,0) (1,1).
constexpr uint8_t kTransition[4][2] = {{16, 16}, {44, 98}, {99, 43}, {126, 126}};

// Decoder thresholds and positions, relative to the first rising edge E and
// the seventh run-in cycle's rising edge S.
constexpr uint8_t kHighAbove = 70;
constexpr uint8_t kDataOneAbove = 71;
constexpr int kEdgeSearchFirst = 10, kEdgeSearchLast = 34;
constexpr int kCycleHighAt = 7, kCycleLowAt = 20;
constexpr int kSeventhEdgeFirst = 155, kSeventhEdgeLast = 167, kSeventhEdgeFallback = 169;
constexpr int kStartBitZero1 = 28, kStartBitZero2 = 55, kStartBitOne = 82;
constexpr int kFirstDataSample = 109;
constexpr int kDataBits = 16;

uint8_t Luma(const uint8_t* line, int pixel) {
  return pixel >= 0 && pixel < kLine21Pixels ? line[2 * pixel + 1] : kLine21Low;
}
bool High(const uint8_t* line, int pixel) { return Luma(line, pixel) > kHighAbove; }

}  // namespace

namespace CCLib {

void CaptionFrameState::Init() {
  leadIn_ = kLine21DefaultLeadIn;
  dataStart_ = 0;
  built_ = false;
  for (int x = 0; x < kLine21Pixels; ++x) {
    line_[2 * x] = kLine21Chroma;
    line_[2 * x + 1] = kLine21Low;
  }
}

void CaptionFrameState::BuildTemplate(int leadIn) {
  leadIn_ = std::clamp(leadIn, 0, kMaxLeadIn);
  for (int x = 0; x < kLine21Pixels; ++x) {
    line_[2 * x] = kLine21Chroma;
    line_[2 * x + 1] = kLine21Low;
  }
  // Each cycle adds 27 pixels (6 + 2 + 11 + 2 + 6), so with the default lead-in of 7 the run-in
  // covers pixels 13 to 201.
  int x = leadIn_ + kBlankBeforeRunIn;
  for (int cycle = 0; cycle < kRunInCycles; ++cycle) {
    x += kRunInLowPixels;
    SetLuma(x++, kTransition[1][0]);
    SetLuma(x++, kTransition[1][1]);
    for (int i = 0; i < kRunInHighPixels; ++i) SetLuma(x++, kLine21High);
    SetLuma(x++, kTransition[2][0]);
    SetLuma(x++, kTransition[2][1]);
    x += kRunInLowPixels;
  }
  x += kStartBitsLowPixels;
  SetLuma(x++, kTransition[1][0]);
  SetLuma(x++, kTransition[1][1]);
  for (int i = 0; i < kStartBitHighPixels; ++i) SetLuma(x++, kLine21High);
  // 195 + 47 + 2 + 26 pixels after the lead-in: with 7 that is 277, the pixel right after the
  // start bit's high run.
  dataStart_ = leadIn_ + kDataStartFromLeadIn;
  built_ = true;
}

void CaptionFrameState::EncodePair(uint8_t first, uint8_t second) {
  if (!built_) BuildTemplate(kLine21DefaultLeadIn);
  const uint16_t bits = static_cast<uint16_t>(first | second << 8);
  // From the high last start bit into bit 0.
  const int bit0 = bits & 1;
  // The last high pixel of the start bit belongs to this transition, which depends on the first
  // data bit and so is redrawn for each pair.
  SetLuma(dataStart_ - 1, kTransition[2 + bit0][0]);
  SetLuma(dataStart_, kTransition[2 + bit0][1]);
  int x = dataStart_ + 1;
  for (int k = 0; k < kDataBits; ++k) {
    const int bit = (bits >> k) & 1;
    for (int i = 0; i < kLevelPixels; ++i) SetLuma(x++, bit ? kLine21High : kLine21Low);
    // After the sixteenth bit the level falls back to blank, as if a 0 followed.
    const int next = k + 1 < kDataBits ? (bits >> (k + 1)) & 1 : 0;
    SetLuma(x++, kTransition[bit * 2 + next][0]);
    SetLuma(x++, kTransition[bit * 2 + next][1]);
  }
}

HRESULT DecodeLine21(const uint8_t* line, uint8_t* first, uint8_t* second) {
  if (first) *first = kLine21NullByte;
  if (second) *second = kLine21NullByte;
  if (!line || !first || !second) return E_INVALIDARG;
  int e = -1;
  // With the default lead-in, transition pixels 19 and 20 hold 44 and 98, so the edge is found at
  // 19.
  for (int x = kEdgeSearchFirst; x <= kEdgeSearchLast && e < 0; ++x) {
    if (!High(line, x) && High(line, x + 1)) e = x;
  }
  if (e < 0) return S_FALSE;
  for (int i = 0; i < kRunInCycles; ++i) {
    if (!High(line, e + kCycleHighAt + kBitPixels * i) || High(line, e + kCycleLowAt + kBitPixels * i)) return S_FALSE;
  }
  int s = e + kSeventhEdgeFallback;
  // Nominally the seventh edge lies 6 * 27 = 162 after the first. Counting the data positions from
  // this nearer edge keeps a small error in the bit width from adding up over the run-in.
  for (int i = kSeventhEdgeFirst; i <= kSeventhEdgeLast; i += 2) {
    if (!High(line, e + i) && High(line, e + i + 1)) {
      s = e + i;
      break;
    }
    if (!High(line, e + i + 1) && High(line, e + i + 2)) {
      s = e + i + 1;
      break;
    }
  }
  if (Luma(line, s + kStartBitZero1) > kHighAbove || Luma(line, s + kStartBitZero2) > kHighAbove ||
      !High(line, s + kStartBitOne)) {
    return S_FALSE;
  }
  uint16_t bits = 0;
  for (int k = 0; k < kDataBits; ++k) {
    // Sampled mid-bit: for a first edge at 19, S is 181 and bit 0 is read at 290, the centre of
    // its level pixels 278 to 302.
    if (Luma(line, s + kFirstDataSample + kBitPixels * k) > kDataOneAbove) bits |= static_cast<uint16_t>(1u << k);
  }
  *first = static_cast<uint8_t>(bits);
  *second = static_cast<uint8_t>(bits >> 8);
  return S_OK;
}

}  // namespace CCLib
