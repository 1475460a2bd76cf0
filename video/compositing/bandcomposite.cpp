#include "video/compositing/bandcomposite.h"

#include <algorithm>
#include <cstddef>

#include "kernel/dib/qzdibcompositelayers.h"
#include "kernel/dib/qzdibops.h"
#include "kernel/dib/qzdibrowloop.h"
#include "kernel/dib/qzpixeltype.h"

namespace {

// The frame's rows of one band, the share of rows a thread takes at a time.
constexpr int64_t kBandBytes = 128 * 1024;
constexpr int32_t kMostBandRows = 32;
constexpr float kOpacityScale = 256.0f;

// The row kernel's opacity of a level, as QzDibComposite rounds it.
unsigned RowOpacity(float level) {
  return static_cast<unsigned>(std::clamp(level, 0.0f, 1.0f) * kOpacityScale + 0.5f);
}

// The visible layers' rows at row y laid over the frame's row in one pass
// of the fused row kernel, up to kQzDibMostFusedLayers at a time: each pixel
// of the row is read (not at all over nothing) and written once, however
// many layers go over it. Over nothing (a cleared band) the row starts as
// transparent black and is written past the cache, never read in. The same
// operations in the same order as one composite row a layer, so the same
// bytes.
void LayersOverRow(BYTE* row, const BandLayer* layers, int32_t count, LONG y, int width, bool overNothing) {
  QzDibLayerRow rows[kQzDibMostFusedLayers];
  int n = 0;
  for (int32_t i = 0; i < count; ++i) {
    const BandLayer& layer = layers[i];
    if (!(layer.level > 0.0f)) continue;
    const int from = QzDib_DefaultStride(layer.header, layer.stride);
    rows[n++] = QzDibLayerRow{layer.pixels + static_cast<ptrdiff_t>(y) * from, RowOpacity(layer.level)};
    if (n == kQzDibMostFusedLayers) {
      QzDibCompositeLayersRow32(row, rows, n, width, overNothing);
      overNothing = false;
      n = 0;
    }
  }
  if (n > 0 || overNothing) QzDibCompositeLayersRow32(row, rows, n, width, overNothing);
}

// One band: the row kernel straight, since the whole-frame kernels open a
// parallel region of their own on every call, which a band's few rows
// cannot pay for.
void Band(BYTE* pixels, int stride, const BandLayer* layers, int32_t count, bool clear, const RECT& rows) {
  const int width = rows.right - rows.left;
  for (LONG y = rows.top; y < rows.bottom; ++y)
    LayersOverRow(pixels + static_cast<ptrdiff_t>(y) * stride, layers, count, y, width, clear);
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
  // A thread whose kernels get one processor (a render thread's share) runs
  // the bands itself, and so does a small frame: a parallel region of one
  // thread still makes and frees its team's semaphores, system calls at
  // every frame.
  auto composite = [&](int32_t b) {
    const RECT band{0, b * rows, width, std::min(height, (b + 1) * rows)};
    Band(pixels, stride, layers, count, clear, band);
  };
  if (QzDib_RowThreads(height) <= 1) {
    for (int32_t b = 0; b < bands; ++b) composite(b);
    return S_OK;
  }
#pragma omp parallel for schedule(static)
  for (int32_t b = 0; b < bands; ++b) composite(b);
  return S_OK;
}
