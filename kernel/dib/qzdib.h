// Device-independent bitmaps held as DIB sections, so GDI can draw into them.
#pragma once

#include <windows.h>

struct QZDIB {
  BITMAPINFOHEADER header;  // biHeight negative: rows top-down
  void* bits;
  int stride;               // bytes per row
  HBITMAP bitmap;
  HDC dc;                   // memory DC with the bitmap selected while GDI draws
  HGDIOBJ previous;
  int gdiDepth;
};

// The description of a top-down (first row first) uncompressed DIB of
// 24 or 32 bits per pixel, for CreateDIBSection and GetDIBits.
inline BITMAPINFO QzDib_TopDownInfo(int width, int height, int bitsPerPixel = 32) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// A zeroed top-down DIB of 24 or 32 bits per pixel.
HRESULT QzDib_Create(int width, int height, int bitsPerPixel, QZDIB** dib);
// Frees the DIB (its GDI drawing ended, kernel/ui/qzdibgdi.h).
void QzDib_Destroy(QZDIB* dib);
int QzDib_Width(const QZDIB* dib);
int QzDib_Height(const QZDIB* dib);
// A new DIB of the same size and pixel type holding the same pixels.
HRESULT QzDib_Copy(const QZDIB* source, QZDIB** copy);
// Pixel address (no bounds check).
inline BYTE* QzDib_Pixel(const QZDIB* dib, int x, int y) {
  return static_cast<BYTE*>(dib->bits) + static_cast<size_t>(y) * dib->stride + x * (dib->header.biBitCount / 8);
}

// GDI drawing into the DIB (the device context in `dc`) is the UI side's:
// kernel/ui/qzdibgdi.h. Every drawing ends before the DIB is destroyed.

enum QZIMAGEKIND { QZIMAGE_JPEG = 0, QZIMAGE_PNG = 1 };
// Decodes an image resource (type "JPEG"/"JPG" or "PNG") of `module` into a
// 32-bit DIB (PNG keeps its alpha; JPEG is opaque). QZ_E_SYSOBJECT for another kind.
HRESULT QzDib_LoadFromResource(HMODULE module, UINT id, int kind, QZDIB** dib);
// Decodes an image held in memory (any format the system's codecs read).
HRESULT QzDib_LoadFromMemory(const void* data, DWORD size, QZDIB** dib);
