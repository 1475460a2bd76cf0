/*
 * Reports whether a frame has any pixel below full alpha and, as a separate step, composes a frame
 * over studio black into a packed buffer.
 */
#include "preview/scopes/scopeblack.h"

#include "kernel/dib/qzvideolevels.h"

namespace {

constexpr int kOpaque = 255;

const uint8_t* FrameRow(const ScopeFrame& f, int32_t y) {
  return f.pixels + static_cast<intptr_t>(y) * (f.stride ? f.stride : f.width * 4);
}

}  // namespace

bool ScopeFrame_HasUncovered(const ScopeFrame& frame) {
  for (int32_t y = 0; y < frame.height; ++y) {
    const uint8_t* row = FrameRow(frame, y);
    for (int32_t x = 0; x < frame.width; ++x)
      if (row[x * 4 + 3] != kOpaque) return true;
  }
  return false;
}

void ScopeFrame_OverStudioBlack(const ScopeFrame& frame, uint8_t* out) {
  for (int32_t y = 0; y < frame.height; ++y) {
    const uint8_t* row = FrameRow(frame, y);
    uint8_t* dst = out + static_cast<size_t>(y) * frame.width * 4;
    for (int32_t x = 0; x < frame.width; ++x) {
      const uint8_t* p = row + x * 4;
      // Adding half the divisor rounds to nearest: alpha 128 gives (127 * 16 + 127) / 255 = 8.
      const int black = ((kOpaque - p[3]) * kQzStudioBlack + kOpaque / 2) / kOpaque;
      for (int c = 0; c < 3; ++c) {
        // Colours are already premultiplied, so black is simply added; the cap stops a colour
        // brighter than its alpha allows from wrapping.
        const int v = p[c] + black;
        dst[x * 4 + c] = static_cast<uint8_t>(v > kOpaque ? kOpaque : v);
      }
      dst[x * 4 + 3] = p[3];
    }
  }
}
