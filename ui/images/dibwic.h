// Image decoding into CQzDib through the Windows Imaging Component: the
// process-wide imaging factory, image information and loading from files and
// memory, and the pixel-format and container tables.
#pragma once

#include <windows.h>
#include <wincodec.h>

#include "ui/images/dib.h"

struct QZIMG_INFO {
  UINT width;
  UINT height;
  int pixelType;      // 0 when the format has no pixel type
  int containerKind;  // QZIMGKIND_*, 0 unknown
};

enum : int {
  QZIMGKIND_BMP = 1,
  QZIMGKIND_PNG = 2,
  QZIMGKIND_ICO = 3,
  QZIMGKIND_JPEG = 4,
  QZIMGKIND_GIF = 5,
  QZIMGKIND_TIFF = 6,
  QZIMGKIND_WMP = 7,
};

HRESULT QzInitWIC();
void QzDeInitWIC();
HRESULT QzGetImageInfoFromDisk(const wchar_t* path, QZIMG_INFO* info);
HRESULT QzGetImageInfoFromMemory(const void* data, UINT size, QZIMG_INFO* info);
// Frame 0 of the image, as a bottom-up DIB of type 27 or 28.
HRESULT QzLoadDibFromDisk(const wchar_t* path, CQzPtr<CQzDib>* dib);
HRESULT QzLoadDibFromMemory(const void* data, UINT size, CQzPtr<CQzDib>* dib);
// 1 ".png", 2 ".jpg"/".jpeg", 3 ".bmp", else 0 (case-insensitive).
int ImageKindFromFileName(const wchar_t* name);

// Pixel type and bits per pixel of a WIC format (0 and 0 when not listed).
int Wic_PixelTypeFromFormat(REFGUID format, UINT* bitsPerPixel);
GUID Wic_FormatFromPixelType(int pixelType, UINT bitsPerPixel);
int Wic_ContainerKindFromGuid(REFGUID container);
GUID Wic_ContainerGuidFromKind(int kind);
// Swaps rows i and height - 1 - i.
HRESULT Dib_FlipRowsInPlace(CQzDib* dib);
