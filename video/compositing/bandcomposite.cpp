#include "video/compositing/bandcomposite.h"

#include <algorithm>

#include "kernel/dib/qzdibcompositerow.h"
#include "kernel/dib/qzdibops.h"
#include "kernel/dib/qzdibrowloop.h"
#include "kernel/dib/qzpixeltype.h"

namespace {

// The frame's rows of one band: small enough to stay in a core's cache with
// a band of each layer streaming past it.
constexpr int64_t kBandBytes = 128 * 1024;
constexpr int32_t kMostBandRows = 32;
constexpr float kTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr float kOpacityScale = 256.0f;

// The row kernel's opacity of a level, as QzDibComposite rounds it.
unsigned RowOpacity(float level) {
  return static_cast<unsigned>(std::clamp(level, 0.0f, 1.0f) * kOpacityScale + 0.5f);
}

// One band: the row kernel straight, since the whole-frame kernels open a
// parallel region of their own on every call, which a band's few rows
// cannot pay for.
HRESULT Band(const BITMAPINFOHEADER* frame, BYTE* pixels, int stride, const BandLayer* layers, int32_t count,
             bool clear, const RECT& rows) {
  const HRESULT hr = clear ? QzDibFillRect(frame, pixels, &rows, stride, kTransparent, 0) : S_OK;
  if (FAILED(hr)) return hr;
  const int width = rows.right - rows.left;
  for (int32_t i = 0; i < count; ++i) {
    const BandLayer& layer = layers[i];
    if (!(layer.level > 0.0f)) continue;
    const unsigned k = RowOpacity(layer.level);
    const int from = QzDib_DefaultStride(layer.header, layer.stride);
    for (LONG y = rows.top; y < rows.bottom; ++y)
      QzDibCompositeRow32(pixels + static_cast<ptrdiff_t>(y) * stride, layer.pixels + static_cast<ptrdiff_t>(y) * from,
                          width, k);
  }
  return S_OK;
}

}  // namespace

int32_t BandComposite_Rows(int64_t rowBytes) {
  if (rowBytes <= 0) return kMostBandRows;
  return static_cast<int32_t>(std::clamp<int64_t>(kBandBytes / rowBytes, 1, kMostBandRows));
}

bool BandComposite_Fits(const BITMAPINFOHEADER* frame, int32_t framePixelType, const BITMAPINFOHEADER* layer,
                        int32_t layerPixelType) {
  if (!frame || !layer || framePixelType != layerPixelType || !QzPixelType_IsBgra32(framePixelType)) return false;
  return frame->biWidth == layer->biWidth && frame->biHeight == layer->biHeight;
}

HRESULT BandComposite_Layers(const BITMAPINFOHEADER* frame, BYTE* pixels, int stride, const BandLayer* layers,
                             int32_t count, bool clear) {
  if (!frame || !pixels || (count > 0 && !layers)) return E_INVALIDARG;
  for (int32_t i = 0; i < count; ++i)
    if (!layers[i].header || !layers[i].pixels) return E_INVALIDARG;
  const int32_t width = frame->biWidth;
  const int32_t height = frame->biHeight < 0 ? -frame->biHeight : frame->biHeight;
  if (width <= 0 || height <= 0) return S_OK;
  stride = QzDib_DefaultStride(frame, stride);
  const int32_t rows = BandComposite_Rows(static_cast<int64_t>(stride < 0 ? -stride : stride));
  const int32_t bands = (height + rows - 1) / rows;
  HRESULT failure = S_OK;
  auto composite = [&](int32_t b) {
    const RECT band{0, b * rows, width, std::min(height, (b + 1) * rows)};
    const HRESULT hr = Band(frame, pixels, stride, layers, count, clear, band);
    if (FAILED(hr)) {
#pragma omp critical(band_composite_failure)
      if (SUCCEEDED(failure)) failure = hr;
    }
  };
  // A thread whose kernels get one processor (a render thread's share) runs
  // the bands itself, and so does a small frame: a parallel region of one
  // thread still makes and frees its team's semaphores, system calls at
  // every frame.
  if (QzDib_RowThreads(height) <= 1) {
    for (int32_t b = 0; b < bands; ++b) composite(b);
    return failure;
  }
#pragma omp parallel for schedule(static)
  for (int32_t b = 0; b < bands; ++b) composite(b);
  return failure;
}
