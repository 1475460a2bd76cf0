/*
 * Turns a time into a list of weighted media frames and averages those frames in a float image.
 * The filter has to be set before Prepare, which sizes the image and builds the taps; then come
 * the Adds, and Finish divides by the weight that really arrived, so a frame that was not
 * delivered does not darken the result. Values are summed in the scale and channel order they come
 * in, so the frames of one average and its output must agree on both. A new record must be zeroed
 * before its first Prepare, which frees the image pointer it finds.
 */
#include "video/sources/frameaccumulator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "kernel/dib/qzdibrowloop.h"
#include "kernel/dib/qzpixeltype.h"

namespace {

constexpr double kUnitsPerSecond = 10000000.0;
// Absorbs rounding noise at frame borders: a window end of 3.00000001 frames still rounds up to 3,
// not 4.
constexpr double kFrameTolerance = 1.5e-8;
constexpr int64_t kStartSlack = 30;  // 100-ns units added to the window start for the first frame
constexpr int kGaussianSteps = 36;
// A finishing factor this close to 1 (1/510 either way) is left out.
constexpr double kFactorLow = 0.9980392156862745;
// At the value 255 a factor off by 1/510 moves the result by half a byte step.
constexpr double kFactorHigh = 1.0019607843137255;

bool IsTrailing(int32_t kind) { return kind >= kFilterTrailingGaussian && kind <= kFilterTrailingBox; }
// Relies on each trailing kind being its centred kind plus 3: 5 % 3 gives 2, the box.
int32_t Shape(int32_t kind) { return kind >= kFilterGaussian && kind <= kFilterTrailingBox ? kind % 3 : kFilterGaussian; }

double WindowStart(const FrameAccumulator* acc, int64_t time) {
  // The window's length beyond one frame. At 25 fps and 0.12 s it is 800000 units: a centred
  // window starts 400000 before the time, a trailing one 800000 before it, so that it ends one
  // frame after the time.
  const double spare = (acc->filterLength - 1.0 / acc->frameRate) * kUnitsPerSecond;
  return static_cast<double>(time) - (IsTrailing(acc->filterKind) ? spare : spare / 2.0);
}

double Gaussian(double x, double k) {
  // The middle of the window gives e = 0 and height 1; both ends give e = 2 or -2 and height
  // 1/256.
  const double e = (x / k - 0.5) * 4.0;
  return std::exp2(-2.0 * e * e);
}

struct FrameAccumulatorRows {
  const BYTE* pixels;
  ptrdiff_t stride;
  int height;
  bool bottomUp;
  const BYTE* row(int shown) const {
    // Maps a row counted from the top of the picture to its place in memory, so bottom-up and
    // top-down DIBs can be mixed in one average.
    return pixels + static_cast<ptrdiff_t>(bottomUp ? height - 1 - shown : shown) * stride;
  }
};

FrameAccumulatorRows FrameAccumulatorDescribe(const BITMAPINFOHEADER* header, const void* pixels, int32_t stride) {
  return FrameAccumulatorRows{static_cast<const BYTE*>(pixels ? pixels : QzDib_PackedBits(header)), QzDib_DefaultStride(header, stride),
              std::abs(header->biHeight), header->biHeight > 0};
}

bool KnownType(int32_t type) {
  return type == QZPIXEL_BGR24 || QzPixelType_IsBgra32(type) || type == QZPIXEL_RGBAFLOAT;
}

}  // namespace

double FilterKernel_Integral(int32_t kind, double a, double b, double k) {
  a = std::max(a, 0.0);
  b = std::min(b, k);
  // Written as negated comparisons so that NaN also ends in 0.
  if (!(b > a) || !(k > 0.0)) return 0.0;
  switch (Shape(kind)) {
    case kFilterBox:
      return b - a;
    case kFilterPyramid: {
      // The area from 0 to x under a triangle that reaches height 1 at k/2. For k = 4, area(2) is
      // 1 and area(4) is 2.
      const auto area = [k](double x) { return x <= k / 2 ? x * x / k : 2 * x - x * x / k - k / 2; };
      return area(b) - area(a);
    }
    default: {
      // The trapezoid rule: the two end values count half, the 35 between them fully.
      const double step = (b - a) / kGaussianSteps;
      double sum = (Gaussian(a, k) + Gaussian(b, k)) / 2.0;
      for (int i = 1; i < kGaussianSteps; ++i) sum += Gaussian(a + i * step, k);
      return sum * step;
    }
  }
}

void FrameAccumulator_SetFilter(FrameAccumulator* acc, int32_t kind, double length, double rate) {
  acc->frameRate = rate;
  acc->filterKind = kind;
  // The minimum of one frame keeps the spare length in WindowStart from going negative. Without a
  // positive rate the length is stored as given.
  acc->filterLength = rate > 0.0 ? std::max(length, 1.0 / rate) : length;
}

void FrameAccumulator_GetFrameRange(const FrameAccumulator* acc, int64_t time, int64_t* first, int64_t* end) {
  *first = *end = 0;
  // Without a positive rate the range stays empty, so no tap is built and Add finds no frame.
  if (!(acc->frameRate > 0.0)) return;
  const double start = WindowStart(acc, time);
  const double r = acc->frameRate;
  // The slack makes up for times cut to whole 100-ns units. At 30 fps frame 1 starts at 333333.3
  // units; a one-frame window at 333333 would floor to frame 0, but with 30 units added it gives
  // 1.
  const double a = (start + kStartSlack) * 1e-7 * r;
  const double b = (start + acc->filterLength * kUnitsPerSecond) * 1e-7 * r;
  *first = std::max<int64_t>(0, static_cast<int64_t>(std::floor(a + kFrameTolerance)));
  *end = std::max<int64_t>(0, static_cast<int64_t>(std::ceil(b - kFrameTolerance)));
}

void FrameAccumulator_BuildTaps(FrameAccumulator* acc, int64_t time, int64_t first, int64_t end) {
  const double length = acc->filterLength;
  // A trailing window covers just the first half of a kernel twice its length, so Gaussian and
  // pyramid weights rise towards the window's end.
  const double kernel = IsTrailing(acc->filterKind) ? 2.0 * length : length;
  const double d = WindowStart(acc, time) / kUnitsPerSecond;
  const double r = acc->frameRate;
  int count = 0;
  double sum = 0.0;
  for (int64_t n = first; n < end && count < kAccumulatorTaps; ++n, ++count) {
    const double from = std::clamp(static_cast<double>(n) / r - d, 0.0, length);
    const bool last = n + 1 == end || count + 1 == kAccumulatorTaps;
    // The last tap takes the rest of the window, so neither the tolerance nor the cut at 480 taps
    // leaves a part unweighted.
    const double to = last ? length : std::clamp(static_cast<double>(n + 1) / r - d, 0.0, length);
    FrameTap& tap = acc->taps[count];
    tap.weight = FilterKernel_Integral(acc->filterKind, from, to, kernel);
    tap.frameIndex = n;
    tap.timesAdded = 0;
    sum += tap.weight;
  }
  // With 25 fps, a centred 0.12 s window and a time of 0.04 s, frames 0 to 2 get 1/3 each from the
  // box and 2/9, 5/9, 2/9 from the pyramid.
  for (int i = 0; i < count; ++i) acc->taps[i].weight = sum > 0.0 ? acc->taps[i].weight / sum : 0.0;
  for (int i = count; i < kAccumulatorTaps; ++i) acc->taps[i] = FrameTap{0.0, -1, 0};
}

HRESULT FrameAccumulator_Prepare(FrameAccumulator* acc, const SIZE* size, int64_t time) {
  if (!size || size->cx <= 0 || size->cy <= 0) return E_INVALIDARG;
  // An image of the same size is kept with its old contents; the clear flag set below makes the
  // first Add wipe it.
  if (!acc->image || acc->width != size->cx || acc->height != size->cy) {
    std::free(acc->image);
    acc->image = static_cast<float*>(std::calloc(static_cast<size_t>(size->cx) * size->cy * 4, sizeof(float)));
    acc->width = acc->image ? size->cx : 0;
    acc->height = acc->image ? size->cy : 0;
    if (!acc->image) return E_OUTOFMEMORY;
  }
  int64_t first = 0, end = 0;
  FrameAccumulator_GetFrameRange(acc, time, &first, &end);
  FrameAccumulator_BuildTaps(acc, time, first, end);
  acc->clearBeforeAdd = 1;
  return S_OK;
}

HRESULT FrameAccumulator_Add(FrameAccumulator* acc, const BITMAPINFOHEADER* header, const void* pixels,
                             int32_t stride, int32_t pixelType, int64_t frameIndex) {
  if (!header || !acc->image || header->biWidth != acc->width || std::abs(header->biHeight) != acc->height ||
      !KnownType(pixelType))
    return E_UNEXPECTED;
  if (acc->clearBeforeAdd) {
    std::memset(acc->image, 0, static_cast<size_t>(acc->width) * acc->height * 4 * sizeof(float));
    acc->clearBeforeAdd = 0;
  }
  FrameTap* tap = nullptr;
  for (FrameTap& t : acc->taps) {
    // Taps are filled from the front, so the first empty one ends the search.
    if (t.frameIndex == -1) break;
    if (t.frameIndex == frameIndex) {
      tap = &t;
      break;
    }
  }
  if (!tap) return 1;
  // A frame without weight is accepted but not counted, as it adds nothing to the total in Finish.
  if (!(tap->weight > 0.0)) return S_OK;
  const float w = static_cast<float>(tap->weight);
  const FrameAccumulatorRows src = FrameAccumulatorDescribe(header, pixels, stride);
  const int width = acc->width;
  float* image = acc->image;
  // Each call writes just its own image row, so the rows do not depend on one another.
  QzDib_ForEachRow(acc->height, [&](int y) {
    float* out = image + static_cast<size_t>(y) * width * 4;
    const BYTE* in = src.row(y);
    if (pixelType == QZPIXEL_RGBAFLOAT) {
      const float* f = reinterpret_cast<const float*>(in);
      for (int i = 0; i < width * 4; ++i) out[i] += w * f[i];
    } else if (pixelType == QZPIXEL_BGR24) {
      for (int x = 0; x < width; ++x) {
        for (int c = 0; c < 3; ++c) out[4 * x + c] += w * in[3 * x + c];
        // 24-bit pixels have no alpha and are summed as opaque.
        out[4 * x + 3] += w * 255.0f;
      }
    } else {
      for (int i = 0; i < width * 4; ++i) out[i] += w * in[i];
    }
  });
  // A frame added twice weighs double in the sum, and this count lets Finish divide by that.
  tap->timesAdded += 1;
  return S_OK;
}

HRESULT FrameAccumulator_Finish(FrameAccumulator* acc, const BITMAPINFOHEADER* header, void* pixels, int32_t stride,
                                int32_t pixelType) {
  if (!acc->image || !header || header->biWidth != acc->width || std::abs(header->biHeight) != acc->height ||
      !KnownType(pixelType))
    return E_UNEXPECTED;
  double total = 0.0;
  for (const FrameTap& t : acc->taps) total += t.weight * t.timesAdded;
  if (!(total > 0.0)) return E_UNEXPECTED;
  // If one of three taps of 1/3 was not added, the total is 2/3 and the sum is multiplied by 1.5.
  const double factor = 1.0 / total;
  const bool scale = factor < kFactorLow || factor > kFactorHigh;
  const float f = static_cast<float>(factor);
  const FrameAccumulatorRows dst = FrameAccumulatorDescribe(header, pixels, stride);
  const int width = acc->width;
  const float* image = acc->image;
  QzDib_ForEachRow(acc->height, [&](int y) {
    const float* in = image + static_cast<size_t>(y) * width * 4;
    BYTE* out = const_cast<BYTE*>(dst.row(y));
    if (pixelType == QZPIXEL_RGBAFLOAT) {
      float* o = reinterpret_cast<float*>(out);
      // Float output is not clamped, so values outside the usual range survive.
      for (int i = 0; i < width * 4; ++i) o[i] = scale ? in[i] * f : in[i];
      return;
    }
    const int channels = pixelType == QZPIXEL_BGR24 ? 3 : 4;
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) {
        const double v = scale ? static_cast<double>(in[4 * x + c]) * factor : in[4 * x + c];
        // The small addition lifts a value such as 127.49999999, which float noise put just under
        // the half, to 128. The clamp then keeps the result within a byte.
        out[channels * x + c] = static_cast<BYTE>(std::clamp(std::lround(v + kFrameTolerance), 0L, 255L));
      }
  });
  return S_OK;
}

void FrameAccumulator_Clear(FrameAccumulator* acc) { std::memset(acc, 0, sizeof(*acc)); }

void FrameAccumulator_Free(FrameAccumulator* acc) {
  // Freeing a null image does nothing, and the zeroed record can be freed again or given a new
  // filter and prepared.
  std::free(acc->image);
  FrameAccumulator_Clear(acc);
}
