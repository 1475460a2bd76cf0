/*
 * Implements a bitmap object that holds its pixels in one of two ways: a packed global block with
 * header, colour table and pixels together, or a GDI section with a separate copy of its header.
 * bitmap_ tells them apart, and Allocate, CreateSection and Free keep header_, bitmap_, pixels_
 * and capacity_ in step. The copying, filling and compositing methods work on either through
 * GetBits and Stride, while AlphaBlendTo needs a section and borrows the cached memory DC. Draw
 * picks a GDI or DrawDib route by pixel type, draw mode and zoom.
 */
#include "ui/images/dib.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "kernel/dib/qzdibops.h"
#include "kernel/dib/qzpixeltype.h"

namespace {

constexpr DWORD kHalftone = 0x1000;  // DDF_HALFTONE
constexpr int kMaxTableColours = 256;
constexpr int kMinScratchZoom = 2;

// One memory DC, kept with the DC it was made for, so that repeated blends to the same target need
// not create another.
struct DcCache {
  HDC memory = nullptr;
  HDC target = nullptr;
} g_dcCache;

struct FullInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colours[kMaxTableColours];
};

}  // namespace

int Dib_GetStride(const BITMAPINFOHEADER* header, int stride) { return QzDib_DefaultStride(header, stride); }
BYTE* Dib_GetBits(const BITMAPINFOHEADER* header) { return header ? QzDib_PackedBits(header) : nullptr; }

void DibVideoInfo_Init(DibVideoInfo* extension) {
  extension->frameRate = 0.0;
  extension->fields = 0;
  extension->pixelAspect = 1.0;
}


// The cache keeps ownership: callers must not delete the result, and a call with a different or
// null dc deletes the one handed out before. They must also select their bitmap out again before
// returning.
HDC DibDCCache_Get(HDC dc) {
  if (dc && g_dcCache.memory && g_dcCache.target == dc) return g_dcCache.memory;
  DibDCCache_Free();
  g_dcCache.memory = CreateCompatibleDC(dc);
  g_dcCache.target = g_dcCache.memory ? dc : nullptr;
  return g_dcCache.memory;
}

void DibDCCache_Free() {
  if (g_dcCache.memory) DeleteDC(g_dcCache.memory);
  g_dcCache = DcCache{};
}

// Returns null both when memory runs out and when Init fails, so the reason is lost; call Init on
// an existing object when the HRESULT matters.
CQzDib* CQzDib::Create(int pixelType, int width, int height, const RGBQUAD* colours, int colourCount, HDC dc,
                       UINT usage, HANDLE section, DWORD offset) {
  auto* dib = new (std::nothrow) CQzDib();
  if (!dib) return nullptr;
  if (FAILED(dib->Init(pixelType, width, height, colours, colourCount, dc, usage, section, offset))) {
    delete dib;
    return nullptr;
  }
  DibVideoInfo_Init(&dib->video_);
  return dib;
}

CQzDib::CQzDib() : QzRefCounted(0) { DibVideoInfo_Init(&video_); }

CQzDib::~CQzDib() { Free(); }

// The dc decides the storage: without one the image becomes a packed block, with one a section. On
// the section way the old image is freed first, so a failure leaves the object empty.
HRESULT CQzDib::Init(int pixelType, int width, int height, const RGBQUAD* colours, int colourCount, HDC dc,
                     UINT usage, HANDLE section, DWORD offset) {
  DibVideoInfo_Init(&video_);
  if (!dc) return Allocate(pixelType, width, height, colours, colourCount);
  Free();
  FullInfo info{};
  HRESULT hr = QzVideo_InitBitmapInfo(reinterpret_cast<BITMAPINFO*>(&info), pixelType, width, height, colours,
                                      colourCount);
  if (FAILED(hr)) return hr;
  return CreateSection(reinterpret_cast<BITMAPINFO*>(&info), dc, usage, section, offset);
}

HRESULT CQzDib::Allocate(int pixelType, int width, int height, const RGBQUAD* colours, int colourCount) {
  BITMAPINFOHEADER filled;
  DWORD headerBytes = 0, pixelBytes = 0;
  const HRESULT info = QzDibInfo(pixelType, width, height, colours, colourCount, &filled, &headerBytes, &pixelBytes);
  // Only a packed block can be reused, never a section. A block made for 100 x 100 at 32 bits has
  // 40000 pixel bytes and takes a later 50 x 50 image (10000) in place; capacity_ keeps the old
  // figure, so the image can grow back without a new allocation.
  if (SUCCEEDED(info) && header_ && !bitmap_ && capacity_ >= headerBytes + pixelBytes) {
    // Rewrite header and table in place; the block and its pixel bytes stay.
    FullInfo fresh{};
    // Built aside first, so that a failure leaves the present header untouched.
    HRESULT hr = QzVideo_InitBitmapInfo(reinterpret_cast<BITMAPINFO*>(&fresh), pixelType, width, height, colours,
                                        colourCount);
    if (FAILED(hr)) return hr;
    std::memcpy(header_, &fresh, headerBytes);
    return S_OK;
  }
  Free();
  // A format that QzDibInfo rejects still costs the old image, since Free has run by now.
  if (FAILED(info)) return info;
  BITMAPINFOHEADER* block = nullptr;
  HRESULT hr = QzDibAlloc(pixelType, width, height, colours, colourCount, &block);
  if (FAILED(hr)) return hr;
  header_ = block;
  capacity_ = headerBytes + pixelBytes;
  return S_OK;
}

HRESULT CQzDib::CreateSection(const BITMAPINFO* info, HDC dc, UINT usage, HANDLE section, DWORD offset) {
  if (!info) return E_INVALIDARG;
  // Formats below 16 bits are refused when they name a colour count, because just the bare header
  // is copied below and a table would be lost.
  if (info->bmiHeader.biClrUsed != 0 && info->bmiHeader.biBitCount < 16) return E_NOTIMPL;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, info, usage, &bits, section, offset);
  if (!bitmap) return E_FAIL;
  // The header block stays locked for as long as the section lives; Free finds its handle again
  // from the pointer with GlobalHandle.
  auto* copy = static_cast<BITMAPINFOHEADER*>(GlobalLock(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER))));
  if (!copy) {
    DeleteObject(bitmap);
    return E_OUTOFMEMORY;
  }
  *copy = info->bmiHeader;
  // The old image goes only after everything new has succeeded, and after `info` was copied, which
  // may point at the old header. Free also sets capacity_ to 0, which keeps Allocate from reusing
  // a section.
  Free();
  header_ = copy;
  bitmap_ = bitmap;
  pixels_ = static_cast<BYTE*>(bits);
  return S_OK;
}

HRESULT CQzDib::InitFromHeader(const BITMAPINFO* info) {
  if (!info) return E_INVALIDARG;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  int count = static_cast<int>(h.biClrUsed);
  // A count of 0 at 8 bits or less means a full table: 2 colours at 1 bit, 16 at 4, 256 at 8. Only
  // the format and the colours are taken over, not the pixels.
  if (count == 0 && h.biBitCount <= 8) count = 1 << h.biBitCount;
  DibVideoInfo_Init(&video_);
  return Allocate(QzGetPixelType(&h), h.biWidth, h.biHeight, count ? info->bmiColors : nullptr, count);
}

HRESULT CQzDib::CreateSectionFromHeader(const BITMAPINFO* info, HDC dc, UINT usage, HANDLE section, DWORD offset) {
  if (!info || info->bmiHeader.biBitCount < 24 || info->bmiHeader.biClrUsed != 0) return E_UNEXPECTED;
  return CreateSection(info, dc, usage, section, offset);
}

// A match leaves the pixels as they are. The sign of the asked height is dropped before comparing,
// so -480 is met by an image whose Height() is 480. Sections are refused, even when they would
// match.
HRESULT CQzDib::EnsureFormat(int pixelType, int width, int height) {
  if (bitmap_) return E_NOTIMPL;
  if (header_ && header_->biWidth == width && Height() == (height < 0 ? -height : height) && GetPixelType() == pixelType)
    return S_OK;
  return Allocate(pixelType, width, height);
}

// A section's pixels belong to the bitmap and go with it, leaving the header block to unlock and
// free; a packed image is one block. All fields are cleared even if QzDibFree fails, so a second
// call does nothing.
HRESULT CQzDib::Free() {
  HRESULT hr = S_OK;
  if (bitmap_) {
    DeleteObject(bitmap_);
    if (header_) {
      HGLOBAL block = GlobalHandle(header_);
      GlobalUnlock(block);
      GlobalFree(block);
    }
  } else if (header_) {
    hr = QzDibFree(header_, 0);
  }
  header_ = nullptr;
  bitmap_ = nullptr;
  pixels_ = nullptr;
  capacity_ = 0;
  return hr;
}

// Takes ownership: the block is later released with QzDibFree, so it must suit that call, and it
// must not be the header this object already holds, which is freed first. If its size cannot be
// worked out, capacity_ stays 0 and Allocate will replace the block instead of reusing it.
void CQzDib::AttachHeader(BITMAPINFOHEADER* header) {
  Free();
  header_ = header;
  if (!header_) return;
  BITMAPINFOHEADER info{};
  DWORD headerBytes = 0, pixelBytes = 0;
  const int colourCount = header_->biBitCount <= 8 ? static_cast<int>(header_->biClrUsed) : 0;
  if (SUCCEEDED(QzDibInfo(GetPixelType(), header_->biWidth, header_->biHeight, nullptr, colourCount, &info,
                          &headerBytes, &pixelBytes)))
    capacity_ = headerBytes + pixelBytes;
}

// pixels_ is set for sections only. In a packed block the pixels begin after the colour table, so
// their place is worked out anew from the current header.
BYTE* CQzDib::GetBits() const { return pixels_ ? pixels_ : Dib_GetBits(header_); }
int CQzDib::GetPixelType() const { return QzGetPixelType(header_); }
DWORD CQzDib::GetImageSize() const { return static_cast<DWORD>(Height()) * static_cast<DWORD>(Stride()); }

// In a bottom-up image the top row is the last in memory: with 100 rows of 400 bytes it starts at
// byte 39600.
BYTE* CQzDib::GetTopRow() const {
  if (!header_) return nullptr;
  return GetBits() + static_cast<ptrdiff_t>(Height() - 1) * Stride();
}

RECT CQzDib::GetRect() const { return RECT{0, 0, Width(), Height()}; }

// A negative size stands for the whole image's width or height, whatever the source offset is; 0
// stays 0, and null pointers are skipped.
void CQzDib::ResolveSizes(int* w1, int* h1, int* w2, int* h2) const {
  if (w1 && *w1 < 0) *w1 = Width();
  if (w2 && *w2 < 0) *w2 = Width();
  if (h1 && *h1 < 0) *h1 = Height();
  if (h2 && *h2 < 0) *h2 = Height();
}

HRESULT CQzDib::Premultiply() {
  const int type = GetPixelType();
  int bytes = 0;
  // Bytes per pixel: four channels of one byte, or four floats.
  if (QzPixelType_IsBgra32(type)) bytes = 4;
  else if (type == QZPIXEL_RGBAFLOAT) bytes = 16;
  else return E_INVALIDARG;
  // Rows walked from the top row down with the negated stride: row r is memory row height - 1 - r.
  const RECT rect = GetRect();
  return QzDibPremultiply(GetTopRow(), &rect, -Stride(), &rect, bytes);
}

HRESULT CQzDib::Fill(DWORD colour, const RECT* rect) {
  if (!header_) return E_FAIL;
  if (QzPixelType_IsBgra32(GetPixelType()) && !rect) {
    auto* p = reinterpret_cast<DWORD*>(GetBits());
    // Packed 32-bit rows have no padding: width × height pixels in a row.
    std::fill(p, p + static_cast<size_t>(Width()) * Height(), colour);
    return S_OK;
  }
  constexpr float kByte = 1.0f / 255.0f;
  // The channels go from the low byte up: 0xFF804020 gives about 0.125, 0.251, 0.502 and 1.0,
  // which is blue, green, red and alpha in a BGRA pixel.
  const float floats[4] = {(colour & 0xFF) * kByte, ((colour >> 8) & 0xFF) * kByte, ((colour >> 16) & 0xFF) * kByte,
                           (colour >> 24) * kByte};
  return QzDibFillRect(header_, GetBits(), rect, 0, floats, 3);
}

HRESULT CQzDib::CopyFrom(const CQzDib* source, const RECT* dstRect, const RECT* srcRect, DWORD flags) {
  if (!source || !header_ || !source->header_) return E_FAIL;
  const BITMAPINFOHEADER& a = *header_;
  const BITMAPINFOHEADER& b = *source->header_;
  // Equal headers and no rectangles allow one block copy. biHeight is compared with its sign,
  // since images of opposite row order would come out upside down.
  if (!dstRect && !srcRect && a.biWidth == b.biWidth && a.biHeight == b.biHeight && a.biPlanes == b.biPlanes &&
      a.biBitCount == b.biBitCount && a.biCompression == b.biCompression && a.biSizeImage == b.biSizeImage) {
    std::memcpy(GetBits(), source->GetBits(), GetImageSize());
    return S_OK;
  }
  return QzDibCopy(header_, GetBits(), dstRect, 0, source->header_, source->GetBits(), srcRect, 0, flags, 0, 0);
}

HRESULT CQzDib::CompositeFrom(const CQzDib* source, const RECT* dstRect, const RECT* srcRect, BOOL flipSource,
                              int compositeMode, float opacity) {
  if (!source || !header_ || !source->header_) return E_FAIL;
  if (!QzPixelType_IsBgra32(GetPixelType()) || !QzPixelType_IsBgra32(source->GetPixelType())) return E_FAIL;
  const QZCOMPOSITEPARAMS params{16, 4, opacity, 0};
  // To flip, reading starts at the top row and steps backwards with a negative stride, so no
  // turned copy of the source is needed.
  const BYTE* pixels = flipSource ? source->GetTopRow() : source->GetBits();
  const int stride = flipSource ? -source->Stride() : source->Stride();
  return QzDibComposite(header_, GetBits(), dstRect, 0, source->header_, pixels, srcRect, stride, &params,
                        compositeMode);
}

// Copies every other row and leaves the rows between untouched, so two calls with different
// sources can weave two fields into one image. Rows are counted in memory order from the top value
// of each rectangle.
HRESULT CQzDib::CopyField(const CQzDib* source, BOOL secondField, const RECT* dstRect, const RECT* srcRect) {
  if (!source || !header_ || !source->header_) return E_FAIL;
  if (!QzPixelType_IsBgra32(GetPixelType()) || !QzPixelType_IsBgra32(source->GetPixelType())) return E_FAIL;
  const RECT d = dstRect ? *dstRect : GetRect();
  const RECT s = srcRect ? *srcRect : source->GetRect();
  const LONG width = d.right - d.left;
  // Halving lets the heights differ by an odd row: 480 and 481 both give 240. The loop then stops
  // at the smaller height.
  if (width != s.right - s.left || (d.bottom - d.top) / 2 != (s.bottom - s.top) / 2) return E_FAIL;
  // The rows are copied with plain memcpy, which clips nothing, so both rectangles must lie inside
  // their images.
  if (width <= 0 || d.left < 0 || s.left < 0 || d.right > Width() || s.right > source->Width() || d.top < 0 ||
      s.top < 0 || d.bottom > Height() || s.bottom > source->Height())
    return E_FAIL;
  const int dstStride = Stride(), srcStride = source->Stride();
  const int first = secondField ? 1 : 0;
  const LONG rows = std::min(d.bottom - d.top, s.bottom - s.top);
  for (LONG row = first; row < rows; row += 2) {
    BYTE* out = GetBits() + static_cast<ptrdiff_t>(d.top + row) * dstStride + d.left * 4;
    const BYTE* in = source->GetBits() + static_cast<ptrdiff_t>(s.top + row) * srcStride + s.left * 4;
    std::memcpy(out, in, static_cast<size_t>(width) * 4);
  }
  return S_OK;
}

// `alpha` fades the whole image on top of its per-pixel alpha, and the colours must already be
// multiplied by that alpha, as Premultiply does.
HRESULT CQzDib::AlphaBlendTo(HDC dc, int xDst, int yDst, int wDst, int hDst, int xSrc, int ySrc, int wSrc, int hSrc,
                             BYTE alpha) const {
  if (!bitmap_) return E_INVALIDARG;
  ResolveSizes(&wDst, &hDst, &wSrc, &hSrc);
  HDC memory = DibDCCache_Get(dc);
  if (!memory) return E_FAIL;
  HGDIOBJ old = SelectObject(memory, bitmap_);
  if (!old) return E_FAIL;
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
  const BOOL done = AlphaBlend(dc, xDst, yDst, wDst, hDst, memory, xSrc, ySrc, wSrc, hSrc, blend);
  // The DC stays in the cache, and a bitmap still selected into it could not be deleted by Free
  // later.
  SelectObject(memory, old);
  return done ? S_OK : E_FAIL;
}

// The result is 0 for failure and otherwise whatever the GDI or DrawDib call returned, so callers
// can test it for nonzero but not use it as a row count.
int CQzDib::Draw(HDRAWDIB drawDib, HDC dc, int xDst, int yDst, int wDst, int hDst, int xSrc, int ySrc, int wSrc,
                 int hSrc, CQzDib* scratch) const {
  if (!header_) return 0;
  enum Path { kDrawDib, kStretch, kScratch } path;
  const int type = GetPixelType();
  int rw = wDst, rh = hDst, sw = wSrc, sh = hSrc;
  ResolveSizes(&rw, &rh, &sw, &sh);
  if (type != QZPIXEL_BGR24 && !QzPixelType_IsBgra32(type)) {
    path = kDrawDib;
  } else if (Dib_GetDrawMode() == QZDIBDRAW_DRAWDIB) {
    path = kDrawDib;
  } else if (Dib_GetDrawMode() == QZDIBDRAW_STRETCHDIBITS) {
    path = kStretch;
  } else {
    const bool scaling = rw != sw || rh != sh;
    int zoom = 0;
    // The whole-number zoom is measured against the full image, and the larger direction counts:
    // 100 x 100 drawn to 250 x 120 gives max(2, 1) = 2 and takes the scratch. Sizes passed as
    // negative stay below the limit.
    if (Width() > 0 && Height() > 0) zoom = std::max(wDst / Width(), hDst / Height());
    if (scratch && zoom >= kMinScratchZoom && scaling) {
      // A scratch DIB smaller than the destination cannot take the scaled copy.
      if (scratch->Width() < rw || scratch->Height() < rh) return 0;
      path = kScratch;
    } else {
      path = scaling ? kDrawDib : kStretch;
    }
  }
  FullInfo info{};
  const BITMAPINFOHEADER* header = header_;
  // The compression is changed in a local copy, because header_ goes on describing the image to
  // the other methods.
  if (type == QZPIXEL_BGRA32_MASKS || path == kStretch) {
    info.header = *header_;
    if (type == QZPIXEL_BGRA32_MASKS) info.header.biCompression = BI_RGB;
    header = &info.header;
  }
  // Must come from the object and not from the local header, behind which there are no pixels.
  const BYTE* bits = GetBits();
  switch (path) {
    case kDrawDib:
      return DrawDibDraw(drawDib, dc, xDst, yDst, rw, rh, const_cast<BITMAPINFOHEADER*>(header), const_cast<BYTE*>(bits),
                         xSrc, ySrc, sw, sh, kHalftone);
    case kStretch: {
      // The source row of a bottom-up image counts from the bottom: with 100 rows, ySrc = 10 and
      // sh = 30 it is 60. A negative biHeight keeps ySrc as it is.
      const int y = header_->biHeight < 0 ? ySrc : header_->biHeight - ySrc - sh;
      return StretchDIBits(dc, xDst, yDst, rw, rh, xSrc, y, sw, sh, bits, reinterpret_cast<const BITMAPINFO*>(header),
                           DIB_RGB_COLORS, SRCCOPY);
    }
    case kScratch: {
      // Rows counted from the top of both images, turned into memory rows of bottom-up DIBs.
      const RECT from{xSrc, Height() - (ySrc + sh), xSrc + sw, Height() - ySrc};
      // The scaled copy fills the scratch's top left corner: 200 rows in a scratch of 300 take
      // memory rows 100 to 299.
      const RECT to{0, scratch->Height() - rh, rw, scratch->Height()};
      if (FAILED(scratch->CopyFrom(this, &to, &from, kDibCopyFlags))) return 0;
      // Source and destination sizes are now equal and no scratch is passed, so this call cannot
      // come back to this case.
      return scratch->Draw(drawDib, dc, xDst, yDst, rw, rh, 0, 0, rw, rh, nullptr);
    }
  }
  return 0;
}

HRESULT Dib_CreateMasked(const CQzDib* source, const CQzDib* mask, CQzPtr<CQzDib>* result, int transparentBit) {
  if (!result) return E_POINTER;
  *result = nullptr;
  if (!source || !mask || !source->HasImage() || !mask->HasImage()) return E_INVALIDARG;
  const int type = source->GetPixelType();
  if ((type != QZPIXEL_BGR24 && !QzPixelType_IsBgra32(type)) || mask->GetPixelType() != QZPIXEL_MONO1)
    return E_INVALIDARG;
  if (source->Width() != mask->Width() || source->Height() != mask->Height()) return E_UNEXPECTED;
  CQzDib* out = CQzDib::Create(QZPIXEL_BGRA32, source->Width(), source->Height());
  if (!out) return E_OUTOFMEMORY;
  // Holds the new image until it is handed to the result, which takes its own hold before this one
  // ends.
  CQzPtr<CQzDib> hold(out);
  const int bytes = source->Header()->biBitCount / 8;
  for (int y = 0; y < out->Height(); ++y) {
    const BYTE* in = source->GetBits() + static_cast<ptrdiff_t>(y) * source->Stride();
    const BYTE* m = mask->GetBits() + static_cast<ptrdiff_t>(y) * mask->Stride();
    auto* o = reinterpret_cast<DWORD*>(out->GetBits() + static_cast<ptrdiff_t>(y) * out->Stride());
    for (int x = 0; x < out->Width(); ++x) {
      // The leftmost pixel is the highest bit of its byte: x = 10 looks at byte 1, shifted right
      // by 5.
      const int bit = (m[x / 8] >> (7 - x % 8)) & 1;
      if (bit == transparentBit) {
        // Colour and alpha are both cleared, as premultiplied blending would still add the colour
        // of a pixel with alpha 0.
        o[x] = 0;
      } else if (bytes == 4) {
        // A 32-bit source keeps its own alpha; the 24-bit one below has none and becomes opaque.
        std::memcpy(&o[x], in + x * 4, 4);
      } else {
        const BYTE* p = in + x * 3;
        o[x] = p[0] | (p[1] << 8) | (p[2] << 16) | 0xFF000000u;
      }
    }
  }
  *result = out;
  return S_OK;
}
