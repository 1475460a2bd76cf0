// CQzDib: the toolkit's reference-counted bitmap, either a packed memory DIB
// (header, masks or colours and pixels in one kernel block) or a GDI DIB
// section; and the helpers every DIB routine uses to find a packed DIB's
// pixels and row stride.
#pragma once

#include <windows.h>
#include <vfw.h>

#include "framework/dibdrawmode.h"
#include "framework/refbase.h"
#include "kernel/base/qzrefcounted.h"

// Row stride: `stride` when not 0, else the DWORD-aligned row of the header.
int Dib_GetStride(const BITMAPINFOHEADER* header, int stride = 0);
// The pixels behind a packed header.
BYTE* Dib_GetBits(const BITMAPINFOHEADER* header);
inline BYTE* Dib_GetBitsOrDefault(const BITMAPINFOHEADER* header, void* pixels) {
  return pixels ? static_cast<BYTE*>(pixels) : Dib_GetBits(header);
}

// Frame rate, field order and pixel aspect of a picture taken from video, as
// the bitmap holds them in memory (the stored 64-byte companion record is the
// kernel's tQZVIDEOEXTENSION, kernel/dib/qzvideoextension.h).
struct DibVideoInfo {
  double frameRate;
  DWORD fields;
  double pixelAspect;
};
void DibVideoInfo_Init(DibVideoInfo* extension);

// How CQzDib::Draw reaches the screen is the program-wide draw mode the
// preferences set (framework/dibdrawmode.h).
// A memory DC compatible with `dc`, kept until a DC of another target is asked for.
HDC DibDCCache_Get(HDC dc);
// Deletes the cached memory DC.
void DibDCCache_Free();

// Flags of CQzDib::CopyFrom as the toolkit passes them.
constexpr DWORD kDibCopyFlags = 0x23;

// Counted with the kernel's base, starting at 0: the first holder adds the
// first reference.
class CQzDib : protected QzRefCounted {
 public:
  LONG AddRef() { return static_cast<LONG>(Add()); }
  LONG Release() { return static_cast<LONG>(Drop()); }
  using QzRefCounted::RefCount;

  // A new object holding an image (a DIB section when dc is given), with a
  // reference count of 0; null when allocation or the image failed.
  static CQzDib* Create(int pixelType, int width, int height, const RGBQUAD* colours = nullptr, int colourCount = 0,
                        HDC dc = nullptr, UINT usage = DIB_RGB_COLORS, HANDLE section = nullptr, DWORD offset = 0);

  CQzDib();
  ~CQzDib() override;

  HRESULT Init(int pixelType, int width, int height, const RGBQUAD* colours = nullptr, int colourCount = 0,
               HDC dc = nullptr, UINT usage = DIB_RGB_COLORS, HANDLE section = nullptr, DWORD offset = 0);
  // A packed image; an existing block large enough is kept (its pixels too).
  HRESULT Allocate(int pixelType, int width, int height, const RGBQUAD* colours = nullptr, int colourCount = 0);
  HRESULT CreateSection(const BITMAPINFO* info, HDC dc, UINT usage, HANDLE section, DWORD offset);
  HRESULT InitFromHeader(const BITMAPINFO* info);
  HRESULT CreateSectionFromHeader(const BITMAPINFO* info, HDC dc, UINT usage, HANDLE section, DWORD offset);
  // Keeps the image when it already has the type and size; E_NOTIMPL for a section.
  HRESULT EnsureFormat(int pixelType, int width, int height);
  HRESULT Free();
  // Frees the current image and takes a packed block made by QzDibAlloc (or
  // null); the capacity becomes the block's header and pixel bytes, 0 for none.
  void AttachHeader(BITMAPINFOHEADER* header);

  bool HasImage() const { return header_ != nullptr; }
  bool IsSection() const { return bitmap_ != nullptr; }
  BITMAPINFOHEADER* Header() const { return header_; }
  HBITMAP Bitmap() const { return bitmap_; }
  BYTE* GetBits() const;
  int GetPixelType() const;
  DWORD GetCapacity() const { return capacity_; }
  int Width() const { return header_ ? header_->biWidth : 0; }
  int Height() const { return header_ ? (header_->biHeight < 0 ? -header_->biHeight : header_->biHeight) : 0; }
  int Stride() const { return header_ ? Dib_GetStride(header_) : 0; }
  DWORD GetImageSize() const;
  // The first byte of the top image row of a bottom-up DIB.
  BYTE* GetTopRow() const;
  RECT GetRect() const;
  void ResolveSizes(int* w1, int* h1, int* w2, int* h2) const;
  DibVideoInfo& VideoInfo() { return video_; }

  HRESULT Premultiply();
  // colour is one 32-bit BGRA pixel; rect null: the whole image.
  HRESULT Fill(DWORD colour, const RECT* rect = nullptr);
  HRESULT CopyFrom(const CQzDib* source, const RECT* dstRect = nullptr, const RECT* srcRect = nullptr,
                   DWORD flags = kDibCopyFlags);
  HRESULT CompositeFrom(const CQzDib* source, const RECT* dstRect, const RECT* srcRect, BOOL flipSource,
                        int compositeMode, float opacity);
  HRESULT CopyField(const CQzDib* source, BOOL secondField, const RECT* dstRect, const RECT* srcRect);
  HRESULT AlphaBlendTo(HDC dc, int xDst, int yDst, int wDst, int hDst, int xSrc, int ySrc, int wSrc, int hSrc,
                       BYTE alpha) const;
  // Draws through DrawDib, StretchDIBits or a scratch DIB by the draw mode; the
  // result of the GDI call as it stands (0 for nothing drawn).
  int Draw(HDRAWDIB drawDib, HDC dc, int xDst, int yDst, int wDst, int hDst, int xSrc, int ySrc, int wSrc,
           int hSrc, CQzDib* scratch = nullptr) const;

 private:
  BITMAPINFOHEADER* header_ = nullptr;
  DibVideoInfo video_{};
  HBITMAP bitmap_ = nullptr;
  BYTE* pixels_ = nullptr;
  DWORD capacity_ = 0;
};

// Reference counts read back: the count through an interlocked add of 0, and whether it is exactly 1.
inline LONG Dib_GetRefCount(const CQzDib* dib) { return dib ? dib->RefCount() : 0; }
inline bool Dib_IsUnique(const CQzDib* dib) { return Dib_GetRefCount(dib) == 1; }

// A 32-bit DIB of source where the 1-bit mask's bit differs from
// transparentBit, transparent black where it equals it.
HRESULT Dib_CreateMasked(const CQzDib* source, const CQzDib* mask, CQzPtr<CQzDib>* result, int transparentBit);
