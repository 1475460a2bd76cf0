/*
 * Composites 32-bit images over what a device context already shows. DrawDib tries AlphaBlend for
 * sections and otherwise joins DrawPackedDib in calling DrawPixels, which copies the destination
 * area into the scratch bitmap, reads its rows into the buffer, blends the image over them with
 * QzDibOver and sends the result back the same way. The bitmap and the buffer are shared by all
 * calls on one manager and sized together by EnsureCapacity.
 */
#include "ui/images/alphadrawmanager.h"

#include <algorithm>

#include "kernel/dib/qzdibops.h"
#include "kernel/dib/qzpixeltype.h"
#include "kernel/base/qzservice.h"
#include "ui/images/dib.h"

namespace {

constexpr int kOverMode = 4;
constexpr BYTE kAlphaDrawManagerOpaque = 255;
QzService<CQzAlphaDrawManager> g_manager;  // none until start-up makes it

// BITMAPINFO has room for one colour only; this gives its header a full table of 256.
struct AlphaDrawManagerFullInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colours[256];
};

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

}  // namespace

CQzAlphaDrawManager* AlphaDrawManager_Install(CQzAlphaDrawManager* manager) { return g_manager.Install(manager); }

CQzAlphaDrawManager* AlphaDrawManager_Get() { return g_manager.Installed(); }

CQzAlphaDrawManager::~CQzAlphaDrawManager() { Release(); }

// The capacities are left as they are, so that EnsureCapacity can rebuild at the largest size
// asked for so far.
void CQzAlphaDrawManager::Release() {
  if (bitmap_) DeleteObject(bitmap_);
  if (buffer_) GlobalFree(buffer_);
  bitmap_ = nullptr;
  buffer_ = nullptr;
}

// Width and height grow separately: after 100 x 50, a request for 40 x 80 makes a scratch of 100 x
// 80, which then serves both.
HRESULT CQzAlphaDrawManager::EnsureCapacity(HDC dc, int width, int height) {
  if (bitmap_ && buffer_ && capacityWidth_ >= width && capacityHeight_ >= height) return S_OK;
  Release();
  capacityWidth_ = std::max(capacityWidth_, width);
  capacityHeight_ = std::max(capacityHeight_, height);
  // The bitmap must be made for the target dc; a fresh memory DC holds a monochrome bitmap and
  // would give a monochrome scratch.
  bitmap_ = CreateCompatibleBitmap(dc, capacityWidth_, capacityHeight_);
  if (!bitmap_) return E_FAIL;
  // Fixed memory, so the handle is the pointer itself and buffer_ is used without locking. Each
  // pixel takes 4 bytes.
  buffer_ = GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(capacityWidth_) * capacityHeight_ * 4);
  if (!buffer_) {
    Release();
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT CQzAlphaDrawManager::DrawPixels(HDC dc, const BITMAPINFOHEADER* header, const void* pixels,
                                        const RECT* srcRect, const RECT* dstRect) {
  if (!dc || !header || !srcRect || !dstRect) return E_INVALIDARG;
  const int w = Width(*srcRect), h = Height(*srcRect);
  if (w <= 0 || h <= 0 || Width(*dstRect) != w || Height(*dstRect) != h) return E_INVALIDARG;
  if (!QzPixelType_IsBgra32(QzGetPixelType(header))) return E_INVALIDARG;

  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return E_FAIL;
  HRESULT hr = EnsureCapacity(dc, w, h);
  AlphaDrawManagerFullInfo info{};
  if (SUCCEEDED(hr)) {
    HGDIOBJ old = SelectObject(memory, bitmap_);
    if (!BitBlt(memory, 0, 0, w, h, dc, dstRect->left, dstRect->top, SRCCOPY)) hr = E_FAIL;
    // GetDIBits and SetDIBits need a bitmap that is not selected into a DC, so it is taken out
    // here and selected again only for the final BitBlt.
    SelectObject(memory, old);
  }
  // The bitmap may be larger than the area: GetDIBits and SetDIBits see it
  // whole (bitmapInfo) and move the h scan lines at its top, the last h of a
  // bottom-up bitmap; the buffer holds those rows at the bitmap's full width
  // (bufferInfo), and the image is composited over its first w columns.
  AlphaDrawManagerFullInfo bitmapInfo{};
  if (SUCCEEDED(hr))
    hr = QzVideo_InitBitmapInfo(reinterpret_cast<BITMAPINFO*>(&bitmapInfo), QZPIXEL_BGRA32, capacityWidth_,
                                capacityHeight_, nullptr, 0);
  if (SUCCEEDED(hr))
    hr = QzVideo_InitBitmapInfo(reinterpret_cast<BITMAPINFO*>(&info), QZPIXEL_BGRA32, capacityWidth_, h, nullptr, 0);
  const UINT firstRow = static_cast<UINT>(capacityHeight_ - h);
  const RECT area{0, 0, w, h};
  if (SUCCEEDED(hr) && GetDIBits(memory, bitmap_, firstRow, static_cast<UINT>(h), buffer_,
                                 reinterpret_cast<BITMAPINFO*>(&bitmapInfo), DIB_RGB_COLORS) != h)
    hr = E_FAIL;
  if (SUCCEEDED(hr))
    hr = QzDibOver(&info.header, buffer_, &area, 0, header, pixels ? pixels : Dib_GetBits(header), srcRect, 0,
                   kOverMode);
  if (SUCCEEDED(hr) && SetDIBits(memory, bitmap_, firstRow, static_cast<UINT>(h), buffer_,
                                 reinterpret_cast<BITMAPINFO*>(&bitmapInfo), DIB_RGB_COLORS) != h)
    hr = E_FAIL;
  if (SUCCEEDED(hr)) {
    HGDIOBJ old = SelectObject(memory, bitmap_);
    if (!BitBlt(dc, dstRect->left, dstRect->top, w, h, memory, 0, 0, SRCCOPY)) hr = E_FAIL;
    SelectObject(memory, old);
  }
  DeleteDC(memory);
  return hr;
}

HRESULT CQzAlphaDrawManager::DrawPackedDib(HDC dc, const BITMAPINFOHEADER* packedHeader, const RECT* srcRect,
                                           const RECT* dstRect) {
  if (!packedHeader) return E_INVALIDARG;
  return DrawPixels(dc, packedHeader, Dib_GetBits(packedHeader), srcRect, dstRect);
}

HRESULT CQzAlphaDrawManager::DrawDib(HDC dc, const CQzDib* dib, const RECT* srcRect, const RECT* dstRect) {
  if (!dc || !dib || !dib->HasImage() || !srcRect || !dstRect) return E_INVALIDARG;
  if (dib->IsSection()) {
    HDC memory = CreateCompatibleDC(dc);
    if (memory) {
      HGDIOBJ old = SelectObject(memory, dib->Bitmap());
      // AC_SRC_ALPHA expects colours already multiplied by their alpha; the constant 255 adds no
      // further fading.
      const BLENDFUNCTION blend{AC_SRC_OVER, 0, kAlphaDrawManagerOpaque, AC_SRC_ALPHA};
      const BOOL done = AlphaBlend(dc, dstRect->left, dstRect->top, Width(*dstRect), Height(*dstRect), memory,
                                   srcRect->left, srcRect->top, Width(*srcRect), Height(*srcRect), blend);
      SelectObject(memory, old);
      DeleteDC(memory);
      if (done) return S_OK;
    }
  }
  // Reached for a packed image and for a section that AlphaBlend refused. This way cannot scale,
  // so rectangles of different sizes give E_INVALIDARG here.
  return DrawPixels(dc, dib->Header(), dib->GetBits(), srcRect, dstRect);
}
