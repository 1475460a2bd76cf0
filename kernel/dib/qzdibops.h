// The kernel's operations on caller memory described by a bitmap header: pixel
// conversion, copying with scaling, filling, premultiplying, compositing,
// sub-pixel fetches and the HSL colour model. Rectangles count rows in memory
// order (row 0 is the first row in memory); a null rectangle is the whole
// image, a null pixel pointer the pixels behind a packed header and a stride of
// 0 the DWORD-aligned default.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZBGRA8 {
  BYTE b, g, r, a;
};

// Reads `count` pixels of a row of any pixel type from pixel `x` on as 8-bit
// BGRA (opaque for types without alpha). False for an unknown type.
bool QzPixel_ReadRow(int pixelType, const BITMAPINFOHEADER* header, const BYTE* row, int x, int count, QZBGRA8* out);
// Writes 8-bit BGRA pixels into a row of type 27, 28, 29 or 32. False for another type.
bool QzPixel_WriteRow(int pixelType, BYTE* row, int x, int count, const QZBGRA8* in);

// Copies srcRect into dstRect converting pixel types and scaling (nearest
// sample) when the sizes differ. Flag 0x20 asks for bilinear scaling. Pixels
// of the same layout copy unchanged; float pictures are converted and scaled
// in float, so nothing is lost between them. The two gammas are those the
// pixel values are encoded with (0: the 8-bit video gamma, 2.222); when they
// differ the premultiplied colour is re-encoded. E_INVALIDARG for missing
// headers or empty rectangles, E_NOTIMPL for a type it cannot read or write.
// With flag 0x1000000 the rectangles are 18.14 fixed point counted from the
// top row shown, and the copy is QzDibCopyFixedPoint's (kernel/dib/qzdibcopyfixed.h).
HRESULT QzDibCopy(const BITMAPINFOHEADER* dstHeader, void* dstPixels, const RECT* dstRect, int dstStride,
                  const BITMAPINFOHEADER* srcHeader, const void* srcPixels, const RECT* srcRect, int srcStride,
                  DWORD flags, double dstGamma, double srcGamma);
// Fills a rectangle with a colour of four floats (blue, green, red, alpha, 0 to 1).
HRESULT QzDibFillRect(const BITMAPINFOHEADER* header, void* pixels, const RECT* rect, int stride,
                      const float colour[4], DWORD mode);
// Multiplies the colour of each pixel by its alpha: bytesPerPixel 4 (8-bit BGRA) or 16 (floats).
HRESULT QzDibPremultiply(void* firstRow, const RECT* rect, int stride, const RECT* region, int bytesPerPixel);

// Parameters of a composition: size 16, version 4, opacity 0 to 1.
struct QZCOMPOSITEPARAMS {
  DWORD size;
  DWORD version;
  float opacity;
  DWORD reserved;
};
// Premultiplied source-over of srcRect onto dstRect (equal sizes, clipped to
// both images) with the parameters' opacity; 32-bit BGRA images or float
// images (both of one kind).
HRESULT QzDibComposite(const BITMAPINFOHEADER* dstHeader, void* dstPixels, const RECT* dstRect, int dstStride,
                       const BITMAPINFOHEADER* srcHeader, const void* srcPixels, const RECT* srcRect, int srcStride,
                       const QZCOMPOSITEPARAMS* params, int mode);
// Premultiplied source-over at full opacity.
HRESULT QzDibOver(const BITMAPINFOHEADER* dstHeader, void* dstPixels, const RECT* dstRect, int dstStride,
                  const BITMAPINFOHEADER* srcHeader, const void* srcPixels, const RECT* srcRect, int srcStride,
                  int mode);

// Bilinear fetch of a 32-bit pixel at a position in 14-bit fixed point (row 0
// the first row in memory), clamped to the width × height window.
void QzGetSubPixel32Safe(QZBGRA8* result, const BYTE* rows, int width, int height, int stride, int fixedX, int fixedY);

struct QZHSL {
  double hue, saturation, lightness;  // 0 to 1
};
// Hue, saturation and lightness of an 8-bit colour as its bytes stand (alpha ignored).
void QZRGBA_To_QZHSL(const QZBGRA8& colour, QZHSL* hsl);
// The 8-bit colour of an HSL colour with the alpha given.
void QZHSL_To_QZRGBA(const QZHSL& hsl, BYTE alpha, QZBGRA8* colour);
