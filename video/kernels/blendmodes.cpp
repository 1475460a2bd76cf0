/*
 * Blends one premultiplied picture onto another, in 8-bit or float pixels, with a per-channel
 * blend function. The calls that take a mode look its function up with Blend_ForMode and pass it
 * to the matching "With" version, which does the work row by row. A row is brought to computer RGB
 * where needed, mixed by the alphas of both pictures, and written back over the destination. Rows
 * do not depend on one another, so the row loop may take them in any order.
 */
#include "video/kernels/blendmodes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kernel/dib/qzdibrowloop.h"
#include "kernel/dib/qzroundbyte.h"
#include "kernel/dib/qzvideolevels.h"

namespace {

constexpr int32_t kModeAdd = 1;
constexpr int32_t kModeSubtract = 2;
constexpr int32_t kModeMultiply = 3;
constexpr int kBytesPerPixel = 4;
constexpr int kAlpha = 3;
constexpr int kChannels = 4;

// The modes' blends of one computer-RGB channel (0 to 1) of the picture
// below and of the source.
double Add(double below, double source) { return std::min(1.0, below + source); }
// The order of the arguments matters here, unlike in the other two: 0.3 below and 0.5 source give
// 0, not 0.2.
double Subtract(double below, double source) { return std::max(0.0, below - source); }
double Multiply(double below, double source) { return below * source; }

// Straight (not premultiplied) colour of a row, alpha kept as it is.
void Unpremultiply(const BYTE* in, BYTE* out, int width) {
  for (int x = 0; x < width; ++x, in += kBytesPerPixel, out += kBytesPerPixel) {
    const int a = in[kAlpha];
    // Adding a / 2 rounds to nearest: 64 at alpha 128 gives (16320 + 64) / 128 = 128. The cap at
    // 255 catches colours larger than their alpha, and alpha 0 has no colour to recover.
    for (int i = 0; i < 3; ++i)
      out[i] = a == 0 ? 0 : a == 255 ? in[i] : static_cast<BYTE>(std::min(255, (in[i] * 255 + a / 2) / a));
    out[kAlpha] = in[kAlpha];
  }
}

BYTE ToByte(double v) { return QzRoundToByte(v * 255.0); }

}  // namespace

// The null for another mode is what Blend_IsSeparableMode tests and what the compositors turn into
// E_INVALIDARG.
QzOverlayBlend Blend_ForMode(int32_t mode) {
  switch (mode) {
    case kModeAdd: return &Add;
    case kModeSubtract: return &Subtract;
    case kModeMultiply: return &Multiply;
    default: return nullptr;
  }
}

bool Blend_IsSeparableMode(int32_t mode) { return Blend_ForMode(mode) != nullptr; }

HRESULT Blend_Composite(BYTE* dst, int dstStride, const BYTE* src, int srcStride, int width, int height,
                        int32_t mode, float level) {
  return Blend_CompositeWith(dst, dstStride, src, srcStride, width, height, Blend_ForMode(mode), level);
}

HRESULT Blend_CompositeFloat(float* dst, int dstStride, const float* src, int srcStride, int width, int height,
                             int32_t mode, float level, bool studio) {
  return Blend_CompositeFloatWith(dst, dstStride, src, srcStride, width, height, Blend_ForMode(mode), level, studio);
}

HRESULT Blend_CompositeWith(BYTE* dst, int dstStride, const BYTE* src, int srcStride, int width, int height,
                            QzOverlayBlend blend, float level) {
  if (!dst || !src || !blend) return E_INVALIDARG;
  // Written as a negated comparison so that a NaN level also ends here, with the destination
  // unchanged.
  if (width <= 0 || height <= 0 || !(level > 0.0f)) return S_OK;
  const double opacity = std::min(1.0, static_cast<double>(level));
  const size_t rowBytes = static_cast<size_t>(width) * kBytesPerPixel;
  // Working rows made by the factory below and reused from row to row. They carry nothing over,
  // because a row overwrites them completely before reading them.
  struct Scratch {
    std::vector<BYTE> below, source, blended;
    std::vector<float> alpha;
  };
  QzDib_ForEachRowWith(
      height,
      [&](int) {
        return Scratch{std::vector<BYTE>(rowBytes), std::vector<BYTE>(rowBytes), std::vector<BYTE>(rowBytes),
                       std::vector<float>(static_cast<size_t>(width))};
      },
      [&](Scratch& scratch, int y) {
        std::vector<BYTE>& below = scratch.below;
        std::vector<BYTE>& source = scratch.source;
        std::vector<BYTE>& blended = scratch.blended;
        std::vector<float>& alpha = scratch.alpha;
        BYTE* out = dst + static_cast<ptrdiff_t>(y) * dstStride;
        const BYTE* in = src + static_cast<ptrdiff_t>(y) * srcStride;
        // Alpha is divided out before the levels change: studio black is an offset above 0, which
        // would be subtracted wrongly from colours already scaled by alpha.
        Unpremultiply(out, below.data(), width);
        Unpremultiply(in, source.data(), width);
        QzLevels_StudioToFull(below.data(), 0, width, 1, kBytesPerPixel);
        QzLevels_StudioToFull(source.data(), 0, width, 1, kBytesPerPixel);
        for (int x = 0; x < width; ++x) {
          const BYTE* b = &below[static_cast<size_t>(x) * kBytesPerPixel];
          const BYTE* s = &source[static_cast<size_t>(x) * kBytesPerPixel];
          BYTE* o = &blended[static_cast<size_t>(x) * kBytesPerPixel];
          const double ab = b[kAlpha] / 255.0, as = s[kAlpha] / 255.0 * opacity;
          // Source-over coverage: two alphas of 0.5 give 0.5 + 0.5 - 0.25 = 0.75.
          const double ao = as + ab - as * ab;
          // Kept unrounded for the final multiplication; the alpha byte in `blended` has lost
          // precision by then.
          alpha[x] = static_cast<float>(ao);
          // The three terms weigh source alone, below alone, and both together. Example for
          // multiply at level 0.5 with opaque pixels, below 0.8 and source 0.5: 0 + 0.5 x 0.8 +
          // 0.5 x 0.4 = 0.6.
          for (int i = 0; i < 3; ++i) {
            const double cb = b[i] / 255.0, cs = s[i] / 255.0;
            // Where both are there the mode's colour; where one is alone, its own.
            const double premultiplied = as * (1.0 - ab) * cs + ab * (1.0 - as) * cb + as * ab * blend(cb, cs);
            // Back to straight colour, since the studio conversion after this loop needs it; the
            // test avoids dividing by zero where neither picture covers the pixel.
            o[i] = ao > 0.0 ? ToByte(premultiplied / ao) : 0;
          }
          o[kAlpha] = ToByte(ao);
        }
        QzLevels_FullToStudio(blended.data(), 0, width, 1, kBytesPerPixel);
        for (int x = 0; x < width; ++x) {
          const BYTE* o = &blended[static_cast<size_t>(x) * kBytesPerPixel];
          BYTE* d = out + static_cast<ptrdiff_t>(x) * kBytesPerPixel;
          const double ao = alpha[x];
          // Premultiplies again, now with studio colours, which is the form the destination had on
          // entry.
          for (int i = 0; i < 3; ++i) d[i] = ao > 0.0 ? ToByte(o[i] / 255.0 * ao) : 0;
          d[kAlpha] = o[kAlpha];
        }
      });
  return S_OK;
}

HRESULT Blend_CompositeFloatWith(float* dst, int dstStride, const float* src, int srcStride, int width, int height,
                                 QzOverlayBlend blend, float level, bool studio) {
  if (!dst || !src || !blend) return E_INVALIDARG;
  if (width <= 0 || height <= 0 || !(level > 0.0f)) return S_OK;
  const double opacity = std::min(1.0, static_cast<double>(level));
  const size_t rowFloats = static_cast<size_t>(width) * kChannels;
  struct Scratch {
    // No third row is needed as in the 8-bit version: the result replaces `below` channel by
    // channel, after that channel and the pixel's alpha have been read.
    std::vector<float> below, source;
  };
  QzDib_ForEachRowWith(
      height,
      [&](int) {
        return Scratch{std::vector<float>(rowFloats), std::vector<float>(rowFloats)};
      },
      [&](Scratch& scratch, int y) {
        std::vector<float>& below = scratch.below;
        std::vector<float>& source = scratch.source;
        // Strides count bytes, so the row is found on a BYTE pointer and only then seen as floats.
        float* out = reinterpret_cast<float*>(reinterpret_cast<BYTE*>(dst) + static_cast<ptrdiff_t>(y) * dstStride);
        const float* in =
            reinterpret_cast<const float*>(reinterpret_cast<const BYTE*>(src) + static_cast<ptrdiff_t>(y) * srcStride);
        std::copy(out, out + rowFloats, below.begin());
        std::copy(in, in + rowFloats, source.begin());
        // Studio-RGB pictures (video levels) blend as the user sees the colours.
        if (studio) {
          QzLevels_StudioToFullFloat(below.data(), width);
          QzLevels_StudioToFullFloat(source.data(), width);
        }
        for (int x = 0; x < width; ++x) {
          float* b = &below[static_cast<size_t>(x) * kChannels];
          const float* s = &source[static_cast<size_t>(x) * kChannels];
          // The level scales the source's coverage only. Its straight colour is found below with
          // its own alpha, so lowering the level fades the source without changing its colour.
          const double ab = b[kAlpha], as = s[kAlpha] * opacity;
          const double ao = as + ab - as * ab;
          for (int i = 0; i < 3; ++i) {
            // Straight colour of each (studio colours seen as the screen shows
            // them, inside computer RGB), then the same mix as the 8-bit pictures'.
            double cb = ab > 0.0 ? b[i] / ab : 0.0, cs = s[kAlpha] > 0.0f ? s[i] / s[kAlpha] : 0.0;
            // Only studio pictures are held to 0 to 1. Full-range colours may go above 1 into the
            // blend, though Add still caps its own result at 1.
            if (studio) cb = std::clamp(cb, 0.0, 1.0), cs = std::clamp(cs, 0.0, 1.0);
            // Stays premultiplied: the sum is not divided by the new alpha, unlike in the 8-bit
            // version, as nothing here goes through bytes.
            b[i] = static_cast<float>(as * (1.0 - ab) * cs + ab * (1.0 - as) * cb + as * ab * blend(cb, cs));
          }
          b[kAlpha] = static_cast<float>(ao);
        }
        // The row returns to video levels before it is copied out, so the destination keeps the
        // range it came with.
        if (studio) QzLevels_FullToStudioFloat(below.data(), width);
        std::copy(below.begin(), below.end(), out);
      });
  return S_OK;
}
