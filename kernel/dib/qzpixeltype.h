// Pixel types of packed bitmaps and the sizes, headers and blocks that go with
// them: the kernel's description of every bitmap the program handles.
#pragma once

#include <windows.h>

#include <cstdint>

// Pixel-type codes.
enum : int {
  QZPIXEL_NONE = 0,
  QZPIXEL_MONO1 = 16,       // 1-bit black and white
  QZPIXEL_GRAY2 = 18,
  QZPIXEL_GRAY4 = 19,
  QZPIXEL_GRAY8 = 20,
  QZPIXEL_GRAY16 = 21,
  QZPIXEL_GRAYFLOAT = 22,
  QZPIXEL_INDEXED4 = 23,
  QZPIXEL_INDEXED8 = 24,
  QZPIXEL_BGR555 = 25,
  QZPIXEL_BGR565 = 26,
  QZPIXEL_BGR24 = 27,
  QZPIXEL_BGRA32 = 28,      // BI_RGB
  QZPIXEL_BGRA32_MASKS = 29,  // the same bytes with BI_BITFIELDS masks behind the header
  QZPIXEL_BGR101010 = 30,
  QZPIXEL_RGBA64 = 31,
  QZPIXEL_RGBAFLOAT = 32,   // four floats per pixel
};

// Bits per pixel of a type; 0 for an unknown one.
int QzPixelType_Bits(int pixelType);
// True for 28 and 29 (32-bit BGRA).
inline bool QzPixelType_IsBgra32(int pixelType) { return pixelType == QZPIXEL_BGRA32 || pixelType == QZPIXEL_BGRA32_MASKS; }

// The pixel type of a header, 0 when none fits.
int QzGetPixelType(const BITMAPINFOHEADER* header);
// Bits of one channel as the pixel exchange reads it (the whole pixel for packed types).
int QzGetPixelBitsPerChannel(int pixelType);

// Header (with masks or colour table) and pixel bytes of a bitmap of that type
// and size; a negative height is a top-down bitmap. E_INVALIDARG for an unknown
// type, a width below 1 or a height of 0, E_OUTOFMEMORY when the size overflows.
HRESULT QzDibInfo(int pixelType, int width, int height, const RGBQUAD* colours, int colourCount,
                  BITMAPINFOHEADER* header, DWORD* headerBytes, DWORD* pixelBytes);
// Fills a BITMAPINFO with room for 256 colours: the header, then the masks
// (type 29) or the colour table.
HRESULT QzVideo_InitBitmapInfo(BITMAPINFO* info, int pixelType, int width, int height, const RGBQUAD* colours,
                               int colourCount);
// A packed bitmap (header, masks or colours, zeroed pixels) in one global block.
HRESULT QzDibAlloc(int pixelType, int width, int height, const RGBQUAD* colours, int colourCount,
                   BITMAPINFOHEADER** header);
// Frees a block from QzDibAlloc; S_FALSE for null.
HRESULT QzDibFree(BITMAPINFOHEADER* header, DWORD flags);

// Row stride: `stride` when not 0, else the DWORD-aligned row of the header.
int QzDib_DefaultStride(const BITMAPINFOHEADER* header, int stride);
// The pixels of a packed header: behind the masks or the colour table.
BYTE* QzDib_PackedBits(const BITMAPINFOHEADER* header);
