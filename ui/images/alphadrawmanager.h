// Draws 32-bit images with per-pixel alpha onto any device context, also where
// AlphaBlend cannot be used: the destination is read back, the image
// composited over it in memory and the result written. One scratch bitmap and
// one pixel buffer are kept and only grow.
#pragma once

#include <windows.h>

class CQzDib;

class CQzAlphaDrawManager {
 public:
  CQzAlphaDrawManager() = default;
  virtual ~CQzAlphaDrawManager();
  CQzAlphaDrawManager(const CQzAlphaDrawManager&) = delete;
  CQzAlphaDrawManager& operator=(const CQzAlphaDrawManager&) = delete;

  // E_INVALIDARG for a missing argument, an empty source, a destination of
  // another size or a pixel type other than 28 and 29; E_FAIL when GDI fails.
  HRESULT DrawPixels(HDC dc, const BITMAPINFOHEADER* header, const void* pixels, const RECT* srcRect,
                     const RECT* dstRect);
  HRESULT DrawPackedDib(HDC dc, const BITMAPINFOHEADER* packedHeader, const RECT* srcRect, const RECT* dstRect);
  // A section through AlphaBlend (sizes may differ), else the composite above.
  HRESULT DrawDib(HDC dc, const CQzDib* dib, const RECT* srcRect, const RECT* dstRect);

  int CapacityWidth() const { return capacityWidth_; }
  int CapacityHeight() const { return capacityHeight_; }

 private:
  HRESULT EnsureCapacity(HDC dc, int width, int height);
  void Release();

  void* buffer_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  int capacityWidth_ = 0;
  int capacityHeight_ = 0;
};

// The application's one manager (null until start-up makes it); returns the previous one.
CQzAlphaDrawManager* AlphaDrawManager_Install(CQzAlphaDrawManager* manager);
CQzAlphaDrawManager* AlphaDrawManager_Get();
