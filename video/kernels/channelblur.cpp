/*
 * Blurs one channel of an image by lifting it into a separate plane, running a pass along the rows
 * and one along the columns, and writing it back. Splitting the Gaussian by axis makes the cost
 * per pixel grow with the sum of the two window widths instead of their product.
 * QzDibGaussianChannelBlur checks the input, clips the rectangle and prepares the weights;
 * BlurPlane then does the work for bytes or floats. The other channels are not written.
 */
#include "video/kernels/channelblur.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <type_traits>

#include "kernel/dib/qzdibrowloop.h"

namespace {

// Keeps the Gaussian's divisor above zero when ChannelBlur_Weights is given a size of 0 with a
// positive radius.
constexpr double kMinDeviation = 1e-3;
constexpr int32_t kBitsPerByte = 8;
constexpr int32_t kChannelBlurChannels = 4;
constexpr int32_t kHalfUnit = kChannelBlurOne / 2;
constexpr int32_t kWeightShift = 16;

// Rounds half up: 0.4 gives 0, 0.5 gives 1 and 2.5 gives 3. Negative sizes and NaN fail the
// comparison and give 0.
int32_t RadiusOf(double size) { return size > 0.0 ? static_cast<int32_t>(std::floor(size + 0.5)) : 0; }

// One pass along rows of the plane (w x h values, row stride w): out[x] = sum of w[k] in[x + k].
template <typename T, typename W, typename Acc>
void BlurRows(const T* in, T* out, int32_t w, int32_t h, const std::vector<W>& weights, int32_t r) {
  const W* wt = weights.data();
  QzDib_ForEachRow(h, [&](int32_t y) {
    const T* src = in + static_cast<size_t>(y) * w;
    T* dst = out + static_cast<size_t>(y) * w;
    for (int32_t x = 0; x < w; ++x) {
      Acc sum = 0;
      // Cuts the window at the row's ends, so that no value of a neighbouring row is read: at x =
      // 1 with r = 3 in a wide row, k runs from -1 to 3. The weights are not scaled up to make
      // good the loss, so values fade towards the border.
      const int32_t k0 = std::max(-r, -x);
      const int32_t k1 = std::min(r, w - 1 - x);
      for (int32_t k = k0; k <= k1; ++k) sum += static_cast<Acc>(wt[k + r]) * static_cast<Acc>(src[x + k]);
      if constexpr (std::is_integral_v<T>) {
        // Adds half a unit, then drops the 16 fraction bits. A full window of 255 sums to 255 x
        // 65,536 = 16,711,680, which fits 32 bits and comes out as 255 again.
        dst[x] = static_cast<T>((sum + kHalfUnit) >> kWeightShift);
      } else {
        dst[x] = static_cast<T>(sum);
      }
    }
  });
}

// One pass along columns: out[y][x] = sum of w[k] in[y + k][x], the inner loop over x.
template <typename T, typename W, typename Acc>
void BlurColumns(const T* in, T* out, int32_t w, int32_t h, const std::vector<W>& weights, int32_t r) {
  const W* wt = weights.data();
  // Gathers a whole output row at once, adding one weighted input row after another, so memory is
  // read along rows and not down columns.
  QzDib_ForEachRowWith(
      h, [&](int) { return std::vector<Acc>(static_cast<size_t>(w)); },
      [&](std::vector<Acc>& sums, int32_t y) {
        // The sums are reused between rows and still hold an earlier row's totals.
        std::fill(sums.begin(), sums.end(), Acc(0));
        Acc* s = sums.data();
        // The same cut as in BlurRows, here at the top and bottom of the plane.
        const int32_t k0 = std::max(-r, -y);
        const int32_t k1 = std::min(r, h - 1 - y);
        for (int32_t k = k0; k <= k1; ++k) {
          const Acc weight = static_cast<Acc>(wt[k + r]);
          const T* src = in + static_cast<size_t>(y + k) * w;
          for (int32_t x = 0; x < w; ++x) s[x] += weight * static_cast<Acc>(src[x]);
        }
        T* dst = out + static_cast<size_t>(y) * w;
        for (int32_t x = 0; x < w; ++x) {
          if constexpr (std::is_integral_v<T>) {
            dst[x] = static_cast<T>((s[x] + kHalfUnit) >> kWeightShift);
          } else {
            dst[x] = static_cast<T>(s[x]);
          }
        }
      });
}

template <typename T, typename W, typename Acc>
HRESULT BlurPlane(void* pixels, const BITMAPINFOHEADER* header, int32_t stride, const RECT& r, int32_t channel,
                  const std::vector<W>& wx, int32_t rx, const std::vector<W>& wy, int32_t ry) {
  const int32_t w = r.right - r.left;
  const int32_t h = r.bottom - r.top;
  const size_t n = static_cast<size_t>(w) * h;
  // One allocation holds two planes, the channel and the target of a pass, so there is a single
  // failure to handle and a single block to free. The image is untouched if it fails.
  T* plane = new (std::nothrow) T[n * 2];
  if (!plane) return E_OUTOFMEMORY;
  T* other = plane + n;
  for (int32_t y = 0; y < h; ++y) {
    const T* row = reinterpret_cast<const T*>(Dib_ShownRow(pixels, header, stride, r.top + y)) + r.left * kChannelBlurChannels;
    for (int32_t x = 0; x < w; ++x) plane[static_cast<size_t>(y) * w + x] = row[x * kChannelBlurChannels + channel];
  }
  // `result` names the plane with the latest values. A pass cannot work in place, because later
  // values still need their unblurred neighbours, so each one writes to `other` and the two are
  // swapped.
  T* result = plane;
  if (rx > 0) {
    BlurRows<T, W, Acc>(result, other, w, h, wx, rx);
    std::swap(result, other);
  }
  if (ry > 0) {
    BlurColumns<T, W, Acc>(result, other, w, h, wy, ry);
    std::swap(result, other);
  }
  for (int32_t y = 0; y < h; ++y) {
    T* row = reinterpret_cast<T*>(Dib_ShownRow(pixels, header, stride, r.top + y)) + r.left * kChannelBlurChannels;
    for (int32_t x = 0; x < w; ++x) row[x * kChannelBlurChannels + channel] = result[static_cast<size_t>(y) * w + x];
  }
  // `plane` was not part of the swaps and still points at the start of the block.
  delete[] plane;
  return S_OK;
}

std::vector<float> AsFloats(const std::vector<double>& weights) {
  return std::vector<float>(weights.begin(), weights.end());
}

}  // namespace

std::vector<double> ChannelBlur_Weights(double size, int32_t radius) {
  if (radius <= 0) return {1.0};
  const double deviation = std::max(size / 2.0, kMinDeviation);
  std::vector<double> weights(static_cast<size_t>(2 * radius + 1));
  double sum = 0.0;
  // With size 2 and radius 2 the deviation is 1 and the raw values are 0.135, 0.607, 1, 0.607,
  // 0.135. Divided by their sum of 2.484 they become about 0.054, 0.244, 0.403, 0.244, 0.054.
  for (int32_t k = -radius; k <= radius; ++k) {
    const double v = std::exp(-(static_cast<double>(k) * k) / (2.0 * deviation * deviation));
    weights[k + radius] = v;
    sum += v;
  }
  for (double& v : weights) v /= sum;
  return weights;
}

std::vector<int32_t> ChannelBlur_IntegerWeights(const std::vector<double>& weights) {
  std::vector<int32_t> out(weights.size());
  int32_t sum = 0;
  for (size_t i = 0; i < weights.size(); ++i) {
    out[i] = static_cast<int32_t>(std::floor(weights[i] * kChannelBlurOne + 0.5));
    sum += out[i];
  }
  // Without this, flat areas would drift in brightness. Three weights of 1/3 round to 21,845 each,
  // 65,535 in total, so the centre becomes 21,846.
  out[weights.size() / 2] += kChannelBlurOne - sum;
  return out;
}

int32_t Dib_RowBytes(const BITMAPINFOHEADER* header, int32_t stride) {
  if (stride > 0) return stride;
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, which gives 16
  // bytes. A negative stride ends up here too.
  return ((header->biWidth * header->biBitCount + 31) / 32) * 4;
}

BYTE* Dib_ShownRow(void* pixels, const BITMAPINFOHEADER* header, int32_t stride, int32_t y) {
  const int32_t rows = std::abs(header->biHeight);
  // A positive height means the bottom row is stored first: of 10 rows, shown row 0 is stored row
  // 9.
  const int32_t stored = header->biHeight > 0 ? rows - 1 - y : y;
  return static_cast<BYTE*>(pixels) + static_cast<ptrdiff_t>(stored) * Dib_RowBytes(header, stride);
}

HRESULT QzDibGaussianChannelBlur(void* pixels, const BITMAPINFOHEADER* header, int32_t stride, const RECT* rect,
                                 int32_t channel, double sizeX, double sizeY) {
  if (!pixels || !header) return E_POINTER;
  if (channel < 0 || channel >= kChannelBlurChannels) return E_INVALIDARG;
  const int32_t bits = header->biBitCount;
  // Accepts 32 and 128 bits a pixel, four channels of one byte or of one float.
  if (bits != 4 * kBitsPerByte && bits != 16 * kBitsPerByte) return E_INVALIDARG;
  RECT r{0, 0, header->biWidth, std::abs(header->biHeight)};
  if (rect) {
    r.left = std::max(r.left, rect->left);
    r.top = std::max(r.top, rect->top);
    r.right = std::min(r.right, rect->right);
    r.bottom = std::min(r.bottom, rect->bottom);
  }
  // A rectangle that misses the image is empty after clipping; that is a success with nothing
  // changed.
  if (r.right <= r.left || r.bottom <= r.top) return S_OK;
  const int32_t rx = RadiusOf(sizeX);
  const int32_t ry = RadiusOf(sizeY);
  if (rx == 0 && ry == 0) return S_OK;
  // An axis of radius 0 gets a single weight of 1, which BlurPlane does not use because it skips
  // that pass.
  const std::vector<double> wx = ChannelBlur_Weights(sizeX, rx);
  const std::vector<double> wy = ChannelBlur_Weights(sizeY, ry);
  if (bits == 4 * kBitsPerByte) {
    return BlurPlane<uint8_t, int32_t, int32_t>(pixels, header, stride, r, channel, ChannelBlur_IntegerWeights(wx), rx,
                                                ChannelBlur_IntegerWeights(wy), ry);
  }
  return BlurPlane<float, float, float>(pixels, header, stride, r, channel, AsFloats(wx), rx, AsFloats(wy), ry);
}
