#include "video/compositing/bandcomposite.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "kernel/dib/qzdibcompositerow.h"
#include "kernel/dib/qzdibops.h"
#include "kernel/dib/qzdibrowloop.h"
#include "kernel/dib/qzdibstreamrow.h"
#include "kernel/dib/qzpixeltype.h"

namespace {

// The frame's rows of one band: small enough to stay in a core's cache with
// a band of each layer streaming past it.
constexpr int64_t kBandBytes = 128 * 1024;
constexpr int32_t kMostBandRows = 32;
constexpr float kTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr float kOpacityScale = 256.0f;
constexpr size_t kBgraBytes = 4;

// The row kernel's opacity of a level, as QzDibComposite rounds it.
unsigned RowOpacity(float level) {
  return static_cast<unsigned>(std::clamp(level, 0.0f, 1.0f) * kOpacityScale + 0.5f);
}

// A cleared band's rows, each made in a row of its own that stays in the
// processor's cache (cleared, every layer laid over it) and then streamed to
// the frame past the cache: the frame's memory is written once and never read,
// where compositing in place reads each of its lines in before writing it.
// The same operations in the same order, so the same bytes.
struct RowScratch {
  std::unique_ptr<BYTE[]> pixels;
  explicit RowScratch(size_t bytes) : pixels(bytes > 0 ? new (std::nothrow) BYTE[bytes] : nullptr) {}
};

void LayersOverRow(BYTE* row, const BandLayer* layers, int32_t count, LONG y, int width) {
  for (int32_t i = 0; i < count; ++i) {
    const BandLayer& layer = layers[i];
    if (!(layer.level > 0.0f)) continue;
    const int from = QzDib_DefaultStride(layer.header, layer.stride);
    QzDibCompositeRow32(row, layer.pixels + static_cast<ptrdiff_t>(y) * from, width, RowOpacity(layer.level));
  }
}

// One band: the row kernel straight, since the whole-frame kernels open a
// parallel region of their own on every call, which a band's few rows
// cannot pay for. A cleared band goes through `scratch` when there is one.
HRESULT Band(const BITMAPINFOHEADER* frame, BYTE* pixels, int stride, const BandLayer* layers, int32_t count,
             bool clear, const RECT& rows, BYTE* scratch) {
  const int width = rows.right - rows.left;
  if (clear && scratch) {
    const size_t rowBytes = static_cast<size_t>(width) * kBgraBytes;
    for (LONG y = rows.top; y < rows.bottom; ++y) {
      std::memset(scratch, 0, rowBytes);  // transparent black
      LayersOverRow(scratch, layers, count, y, width);
      QzDibStreamRow(pixels + static_cast<ptrdiff_t>(y) * stride, scratch, rowBytes);
    }
    return S_OK;
  }
  const HRESULT hr = clear ? QzDibFillRect(frame, pixels, &rows, stride, kTransparent, 0) : S_OK;
  if (FAILED(hr)) return hr;
  for (LONG y = rows.top; y < rows.bottom; ++y)
    LayersOverRow(pixels + static_cast<ptrdiff_t>(y) * stride, layers, count, y, width);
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
  const size_t scratchBytes = clear ? static_cast<size_t>(width) * kBgraBytes : 0;
  auto composite = [&](int32_t b, BYTE* scratch) {
    const RECT band{0, b * rows, width, std::min(height, (b + 1) * rows)};
    const HRESULT hr = Band(frame, pixels, stride, layers, count, clear, band, scratch);
    if (FAILED(hr)) {
#pragma omp critical(band_composite_failure)
      if (SUCCEEDED(failure)) failure = hr;
    }
  };
  // A thread whose kernels get one processor (a render thread's share) runs
  // the bands itself, and so does a small frame: a parallel region of one
  // thread still makes and frees its team's semaphores, system calls at
  // every frame. Each thread has its own scratch row (none when memory is
  // short: the band is cleared and composited in place).
  if (QzDib_RowThreads(height) <= 1) {
    const RowScratch scratch(scratchBytes);
    for (int32_t b = 0; b < bands; ++b) composite(b, scratch.pixels.get());
    return failure;
  }
#pragma omp parallel
  {
    const RowScratch scratch(scratchBytes);
#pragma omp for schedule(static)
    for (int32_t b = 0; b < bands; ++b) composite(b, scratch.pixels.get());
  }
  return failure;
}
