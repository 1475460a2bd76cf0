// Drawing a processed frame into the preview object's output rectangle: the
// frame stretched by DrawDib, or (the default) resampled here to the
// rectangle's size and drawn at 1:1; then the grid and safe-area guides.
// A shorter output of interlaced video is resampled from one field: every
// other line of a landscape frame, every other column of a portrait one
// (video shot on its side, whose lines are the picture's columns).
// The VMR-9 mode pushes the frame to its DirectShow graph; where that graph
// cannot be built or run it draws as the resampled mode does. The Direct3D
// mode draws as the resampled mode does. The engine's frames are studio RGB;
// the screen shows them made computer RGB, laid over black, as a render to a
// computer-RGB file holds them (kernel/dib/qzvideolevels.h).
#include <algorithm>
#include <cmath>
#include <new>

#include "framework/appprefs.h"
#include "kernel/dib/qzdibops.h"
#include "kernel/dib/qzdibcopyfixed.h"
#include "kernel/dib/qzvideolevels.h"
#include "preview/previewobject/previewobject.h"
#include "preview/previewobject/previewprefs.h"
#include "preview/previewobject/previewsurface.h"
#include "video/buffers/imagebuffer.h"
#include "video/buffers/imagebufferpool.h"

namespace {

constexpr int32_t kPreviewDisplayPixelBgra = 28;
constexpr COLORREF kGuideColour = RGB(192, 192, 192);

int32_t NaturalStride(const BITMAPINFOHEADER* h) {
  return static_cast<int32_t>(((uint32_t(h->biBitCount) * uint32_t(h->biWidth) + 31u) / 32u) * 4u);
}

constexpr int32_t kBytesPerPixel32 = 4;

// Every other column of a 32-bit picture (the first, third, ...) into
// `half`, a picture of half the width and the same rows.
void CopyEveryOtherColumn(const BITMAPINFOHEADER& src, const BYTE* pixels, int32_t stride, CImageBuffer* half) {
  const int rows = std::abs(src.biHeight), width = half->GetWidth();
  const int32_t halfStride = half->GetStride(0) ? half->GetStride(0) : width * kBytesPerPixel32;
  BYTE* out = half->GetData(0);
  for (int y = 0; y < rows; ++y) {
    const auto* from = reinterpret_cast<const uint32_t*>(pixels + ptrdiff_t(y) * stride);
    auto* to = reinterpret_cast<uint32_t*>(out + ptrdiff_t(y) * halfStride);
    for (int x = 0; x < width; ++x) to[x] = from[2 * x];
  }
}

void ToScreen(CImageBuffer* picture, int32_t sourceBits) {
  const int w = picture->GetWidth();
  PreviewDisplay_ToScreen(picture->GetData(0), picture->GetStride(0) ? picture->GetStride(0) : w * 4, w,
                          std::abs(picture->GetHeight()), sourceBits);
}

void DrawGrid(HDC dc, const RECT& r, int32_t columns, int32_t rows) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  for (int i = 1; i < columns; ++i) {
    const int x = r.left + MulDiv(w, i, columns);
    MoveToEx(dc, x, r.top, nullptr);
    LineTo(dc, x, r.bottom);
  }
  for (int j = 1; j < rows; ++j) {
    const int y = r.top + MulDiv(h, j, rows);
    MoveToEx(dc, r.left, y, nullptr);
    LineTo(dc, r.right, y);
  }
}

void DrawSafeAreas(HDC dc, const RECT& r, double inner, double outer) {
  HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  const int w = r.right - r.left, h = r.bottom - r.top;
  for (double m : {inner, outer}) {
    const int dx = static_cast<int>(std::lround(m * w / 2.0)), dy = static_cast<int>(std::lround(m * h / 2.0));
    Rectangle(dc, r.left + dx - 1, r.top + dy, r.right - dx + 1, r.bottom - dy);
    Rectangle(dc, r.left + dx, r.top + dy - 1, r.right - dx, r.bottom - dy + 1);
  }
  SelectObject(dc, brush);
}

}  // namespace

void PreviewDisplay_ToScreen(BYTE* bgra, int32_t stride, int32_t width, int32_t height, int32_t sourceBits) {
  if (!bgra) return;
  if (sourceBits == 32)
    QzLevels_StudioToScreen(bgra, stride, width, height);
  else
    QzLevels_StudioToFull(bgra, stride, width, height, 4);
}

HRESULT CQzAXVideoPreview2::DrawFrame(const BITMAPINFOHEADER* header, const BYTE* pixels, int32_t stride,
                                      bool studioLevels) {
  if (!header || !pixels) return E_POINTER;
  EnterCriticalSection(&lock_);
  const int32_t grid = overlays_.grid, safe = overlays_.safeAreas;
  const int32_t fieldWord = sourceMode_.load() == 0 && mediaExtensionValid_ ? mediaExtension_.fieldWord
                                                                            : extension_.fieldWord;
  const RECT rect = outputRect_;
  LeaveCriticalSection(&lock_);
  if (!window_ || !drawDib_) return E_FAIL;
  const int ow = rect.right - rect.left, oh = rect.bottom - rect.top;
  if (ow <= 0 || oh <= 0) return S_OK;
  const int32_t fw = header->biWidth, fh = std::abs(header->biHeight);
  if (stride == 0) stride = NaturalStride(header);
  int32_t mode = g_previewPrefs.displayMode;
  const bool resampling = mode != kPreviewDisplayVmr9 && mode != kPreviewDisplayDrawDib && pool_ &&
                          !(fw == ow && fh == oh && stride == NaturalStride(header));
  // What is not resampled here is made computer RGB in a copy of its own;
  // the resampled picture is made so after the resampling, at the output's size.
  CImageBuffer* screen = nullptr;
  if (studioLevels && !resampling && pool_) {
    screen = pool_->Acquire(fw, fh, kPreviewDisplayPixelBgra, 0.0, 0);
    BYTE* copy = screen ? screen->GetData(0) : nullptr;
    if (!copy) {
      if (screen) pool_->Release(screen);
      return E_OUTOFMEMORY;
    }
    const int32_t copyStride = screen->GetStride(0) ? screen->GetStride(0) : fw * 4;
    const HRESULT copied =
        QzDibCopy(screen->GetHeader(), copy, nullptr, copyStride, header, pixels, nullptr, stride, 0, 0.0, 0.0);
    if (FAILED(copied)) {
      pool_->Release(screen);
      return copied;
    }
    ToScreen(screen, header->biBitCount);
    header = screen->GetHeader();
    pixels = copy;
    stride = copyStride;
    studioLevels = false;
  }
  const HRESULT drawn = DrawPicture(header, pixels, stride, studioLevels, mode, rect, fieldWord, grid, safe);
  if (screen) pool_->Release(screen);
  return drawn;
}

HRESULT CQzAXVideoPreview2::DrawPicture(const BITMAPINFOHEADER* header, const BYTE* pixels, int32_t stride,
                                        bool studioLevels, int32_t mode, const RECT& rect, int32_t fieldWord,
                                        int32_t grid, int32_t safe) {
  HWND window = window_;
  if (!window || !drawDib_) return E_FAIL;
  const int ow = rect.right - rect.left, oh = rect.bottom - rect.top;
  if (ow <= 0 || oh <= 0) return S_FALSE;  // no picture: the window shows its own fill
  const int32_t fw = header->biWidth, fh = std::abs(header->biHeight);
  if (mode == kPreviewDisplayVmr9) {
    const HRESULT shown = PresentVmr(header, pixels, stride, rect);
    if (shown == S_OK || shown == S_FALSE) return S_OK;  // S_FALSE: the previous picture stays
  } else if (vmr_) {
    vmr_.reset();
  }
  if (mode != kPreviewDisplayDrawDib) mode = kPreviewDisplayResampled;

  // The picture to hand DrawDib: the frame itself, or its resampled copy.
  const BITMAPINFOHEADER* drawHeader = header;
  const BYTE* drawBits = pixels;
  CImageBuffer* scaled = nullptr;
  HRESULT hr = S_OK;
  const bool exact = fw == ow && fh == oh;
  if (stride != NaturalStride(header) && !(mode == kPreviewDisplayResampled && pool_)) return E_INVALIDARG;
  if (mode == kPreviewDisplayResampled && (!exact || stride != NaturalStride(header)) && pool_) {
    scaled = pool_->Acquire(ow, oh, kPreviewDisplayPixelBgra, 0.0, 0);
    if (!scaled) return E_OUTOFMEMORY;
    BYTE* dst = scaled->GetData(0);
    if (!dst) {
      pool_->Release(scaled);
      return E_OUTOFMEMORY;
    }
    // A shorter output of interlaced video uses one field: every other line,
    // or of a portrait frame every other column.
    BITMAPINFOHEADER src = *header;
    const BYTE* srcPixels = pixels;
    int32_t srcStride = stride;
    CImageBuffer* field = nullptr;
    if (fieldWord != 0 && oh < fh && fw >= fh) {
      src.biHeight = (header->biHeight > 0 ? 1 : -1) * (fh / 2);
      srcStride = stride * 2;
    } else if (fieldWord != 0 && oh < fh && fw > 1 && header->biBitCount == 32) {
      field = pool_->Acquire(fw / 2, fh, kPreviewDisplayPixelBgra, 0.0, 0);
      if (!field || !field->GetData(0)) {
        if (field) pool_->Release(field);
        pool_->Release(scaled);
        return E_OUTOFMEMORY;
      }
      CopyEveryOtherColumn(*header, pixels, stride, field);
      // The columns keep the frame's rows in memory order, so its orientation.
      src = *field->GetHeader();
      src.biHeight = header->biHeight > 0 ? fh : -fh;
      srcPixels = field->GetData(0);
      srcStride = field->GetStride(0) ? field->GetStride(0) : field->GetWidth() * kBytesPerPixel32;
    }
    const RECT dstRect{0, 0, ow * QZDIB_FIXED_ONE, oh * QZDIB_FIXED_ONE};
    const RECT srcRect{0, 0, src.biWidth * QZDIB_FIXED_ONE, std::abs(src.biHeight) * QZDIB_FIXED_ONE};
    hr = QzDibCopyFixedPoint(scaled->GetHeader(), dst, &dstRect, scaled->GetStride(0), &src, srcPixels, &srcRect,
                             srcStride, QZDIBCOPY_FIXEDPOINT | QZDIBCOPY_FILTER_BILINEAR, 0.0, 0.0);
    if (field) pool_->Release(field);
    if (SUCCEEDED(hr) && studioLevels) ToScreen(scaled, header->biBitCount);
    drawHeader = scaled->GetHeader();
    drawBits = dst;
  }
  if (SUCCEEDED(hr)) {
    HDRAWDIB dib = drawDib_;
    hr = PreviewSurface_Draw(window, rect, [&](HDC dc) -> HRESULT {
      BITMAPINFOHEADER h = *drawHeader;
      if (!DrawDibDraw(dib, dc, rect.left, rect.top, ow, oh, &h, const_cast<BYTE*>(drawBits), 0, 0, h.biWidth,
                       std::abs(h.biHeight), 0))
        return E_FAIL;
      if (grid || safe) {
        HPEN pen = CreatePen(PS_SOLID, 1, kGuideColour);
        HGDIOBJ old = SelectObject(dc, pen);
        if (grid) DrawGrid(dc, rect, std::max(1, g_appPrefs.video.gridColumns), std::max(1, g_appPrefs.video.gridRows));
        if (safe) DrawSafeAreas(dc, rect, g_appPrefs.general.actionSafe, g_appPrefs.general.titleSafe);
        SelectObject(dc, old);
        DeleteObject(pen);
      }
      return S_OK;
    });
  }
  if (scaled) pool_->Release(scaled);
  return hr;
}

HRESULT CQzAXVideoPreview2::PresentVmr(const BITMAPINFOHEADER* header, const BYTE* pixels, int32_t stride,
                                       const RECT& rect) {
  if (header->biBitCount != 32) return E_INVALIDARG;
  if (!vmr_) {
    vmr_.reset(new (std::nothrow) VMRGraph());
    if (!vmr_) return E_OUTOFMEMORY;
    HRESULT hr = vmr_->Build(window_);
    if (FAILED(hr)) return hr;
    vmrWindow_ = window_;
  }
  if (FAILED(vmr_->Status())) return vmr_->Status();
  if (window_ != vmrWindow_) {
    vmrWindow_ = window_;
    vmr_->SetWindow(window_);
  }
  if (!EqualRect(&rect, &vmrRect_)) {
    vmrRect_ = rect;
    vmr_->SetOutputRect(rect);
  }
  if (!vmr_->Running()) {
    HRESULT hr = vmr_->SetFormat(header->biWidth, std::abs(header->biHeight));
    if (SUCCEEDED(hr)) hr = vmr_->Run();
    if (FAILED(hr)) {
      vmr_->Teardown(hr);
      return hr;
    }
  }
  return vmr_->Present(header, pixels, stride);
}

HRESULT CQzAXVideoPreview2::VmrStatus(LONG* delivered) {
  if (delivered) *delivered = vmr_ ? vmr_->Delivered() : 0;
  return vmr_ ? vmr_->Status() : E_PENDING;
}
