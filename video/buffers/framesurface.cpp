/*
 * Wraps picture memory in small reference-counted COM surfaces that effects lock and read row by
 * row. A surface either borrows a caller's pixels, as those made by the factory do, or holds one
 * pool use of the buffer behind them and gives it back in its destructor. The DXSurface functions
 * work through the IQzFrameSurface interface alone, so they accept surfaces of other classes too.
 * DXSurface_Convert joins both halves: it locks a source, copies it into a pool buffer, wraps that
 * buffer and releases the source.
 */
#include "video/buffers/framesurface.h"

#include <cstdlib>
#include <new>

#include "kernel/dib/qzdibops.h"
#include "kernel/dib/qzpixeltype.h"
#include "video/buffers/imagebufferpool.h"

// {D2E5112C-8DC1-48DA-BBED-604577442A3C}
const IID IID_IQzSurfaceFactory = {0xd2e5112c, 0x8dc1, 0x48da, {0xbb, 0xed, 0x60, 0x45, 0x77, 0x44, 0x2a, 0x3c}};

namespace {

constexpr DWORD kCompressionQzdb = 0x42445a51;  // "QZDB"

// The header is copied at construction but the pixels are not: a later change to a buffer's
// description does not reach the surface, while the pixel memory must outlive it. Without a pool
// and a buffer nothing here keeps that memory alive.
class FrameSurface final : public IQzFrameSurface {
 public:
  FrameSurface(const BITMAPINFOHEADER* header, void* pixels, int32_t stride, BOOL floats, CImageBufferPool* pool,
               CImageBuffer* owned)
      : header_(*header), pixels_(static_cast<BYTE*>(pixels)), floats_(floats), pool_(pool), owned_(owned) {
    stride_ = stride ? stride : static_cast<int32_t>(QzDib_DefaultStride(header, 0));
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IQzFrameSurface) {
      *out = static_cast<IQzFrameSurface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(uint32_t* format) override {
    // Only the float flag decides the answer; the header's bit count is not consulted.
    if (!format) return E_POINTER;
    *format = floats_ ? kSurfaceFormatFloat : kSurfaceFormatPremultipliedArgb32;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetBounds(RECT* bounds) override {
    if (!bounds) return E_POINTER;
    *bounds = RECT{0, 0, header_.biWidth, std::abs(header_.biHeight)};
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE LockRead(BYTE** topRow, int32_t* stride, int32_t* rows) override {
    if (!topRow || !stride || !rows) return E_POINTER;
    const int32_t h = std::abs(header_.biHeight);
    // A positive biHeight means the last row shown comes first in memory. With 4 rows of 16 bytes
    // the top row then starts at pixels_ + 48 and the step is -16; a top-down picture gives
    // pixels_ and 16.
    const bool bottomUp = header_.biHeight > 0;
    *topRow = bottomUp ? pixels_ + static_cast<ptrdiff_t>(h - 1) * stride_ : pixels_;
    *stride = bottomUp ? -stride_ : stride_;
    *rows = h;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UnlockRead() override { return S_OK; }

 private:
  // Private, so that Release is the one way to end a surface and the pool use is given back
  // exactly once.
  ~FrameSurface() {
    if (pool_ && owned_) pool_->Release(owned_);
  }

  // Starts at 1: the creator receives the first reference together with the pointer and needs no
  // AddRef.
  LONG refs_ = 1;
  BITMAPINFOHEADER header_;
  BYTE* pixels_;
  int32_t stride_;
  BOOL floats_;
  CImageBufferPool* pool_;
  CImageBuffer* owned_;
};

class SurfaceFactory final : public IQzSurfaceFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IQzSurfaceFactory) {
      *out = static_cast<IQzSurfaceFactory*>(this);
      // No reference is counted here, because AddRef and Release of this static object change
      // nothing.
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The factory lives as long as the process.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateSurface(const BITMAPINFOHEADER* header, void* pixels, int32_t stride,
                                          BOOL floatPixels, IQzFrameSurface** surface) override {
    if (!surface) return E_POINTER;
    *surface = header && pixels ? FrameSurface_Create(header, pixels, stride, floatPixels, nullptr, nullptr) : nullptr;
    // The out pointer is null on either failure. Missing arguments give E_INVALIDARG, and a
    // surface that could not be allocated gives E_OUTOFMEMORY.
    return *surface ? S_OK : (header && pixels ? E_OUTOFMEMORY : E_INVALIDARG);
  }
};

SurfaceFactory g_factory;

}  // namespace

IQzFrameSurface* FrameSurface_Create(const BITMAPINFOHEADER* header, void* pixels, int32_t stride, BOOL floatPixels,
                                     CImageBufferPool* pool, CImageBuffer* owned) {
  return new (std::nothrow) FrameSurface(header, pixels, stride, floatPixels, pool, owned);
}

IQzFrameSurface* FrameSurface_FromBuffer(CImageBufferPool* pool, CImageBuffer* buffer) {
  if (!buffer || !buffer->GetData(0)) return nullptr;
  // The use is taken before the surface exists, since its destructor will give one back. If
  // creation fails no destructor runs, so the use is returned by hand below.
  pool->AddUses(buffer, 1);
  IQzFrameSurface* surface = FrameSurface_Create(buffer->GetHeader(), buffer->GetData(0), buffer->GetStride(0),
                                                 buffer->GetPixelType() == QZPIXEL_RGBAFLOAT, pool, buffer);
  if (!surface) pool->Release(buffer);
  return surface;
}

IQzSurfaceFactory* FrameSurface_Factory() { return &g_factory; }

HRESULT DXSurface_GetPixelType(IQzFrameSurface* surface, int32_t* pixelType) {
  if (!surface || !pixelType) return E_POINTER;
  uint32_t format = 0;
  const HRESULT hr = surface->GetNativeFormat(&format);
  if (FAILED(hr)) return hr;
  switch (format) {
    case kSurfaceFormatFloat:
      *pixelType = QZPIXEL_RGBAFLOAT;
      return S_OK;
    case kSurfaceFormatRgb32:
    // The three 32-bit formats fall together here: a caller learns the pixel size but not how
    // alpha is to be read.
    case kSurfaceFormatPremultipliedArgb32:
    case kSurfaceFormatArgb32:
      *pixelType = QZPIXEL_BGRA32;
      return S_OK;
    default:
      return E_UNEXPECTED;
  }
}

HRESULT DXSurface_LockRead(IQzFrameSurface* surface, BYTE** topRow, int32_t* stride, int32_t* rows) {
  if (!surface) return E_POINTER;
  return surface->LockRead(topRow, stride, rows);
}

HRESULT DXSurface_GetHeader(IQzFrameSurface* surface, int32_t pixelType, BITMAPINFOHEADER* header) {
  if (!surface || !header) return E_POINTER;
  RECT bounds{};
  const HRESULT hr = surface->GetBounds(&bounds);
  if (FAILED(hr)) return hr;
  const int32_t bytes = pixelType == QZPIXEL_RGBAFLOAT ? 16 : 4;
  *header = BITMAPINFOHEADER{};
  header->biSize = sizeof(BITMAPINFOHEADER);
  // The height is positive whichever way the surface lies in memory. A 1920 x 1080 float surface
  // gives a biSizeImage of 1920 * 1080 * 16 = 33177600.
  header->biWidth = bounds.right - bounds.left;
  header->biHeight = bounds.bottom - bounds.top;
  header->biPlanes = 1;
  header->biBitCount = static_cast<WORD>(bytes * 8);
  header->biCompression = kCompressionQzdb;
  header->biSizeImage = static_cast<DWORD>(header->biWidth * header->biHeight * bytes);
  return S_OK;
}

IQzFrameSurface* DXSurface_Convert(IQzFrameSurface* surface, CImageBufferPool* pool, int32_t pixelType, double gamma,
                                   double sourceGamma, int32_t quality) {
  if (!surface) return nullptr;
  IQzFrameSurface* result = nullptr;
  RECT bounds{};
  int32_t sourceType = 0;
  BYTE* top = nullptr;
  int32_t step = 0, rows = 0;
  // The order matters: the lock comes last, so a failure before it leaves nothing to unlock.
  if (SUCCEEDED(surface->GetBounds(&bounds)) && SUCCEEDED(DXSurface_GetPixelType(surface, &sourceType)) &&
      SUCCEEDED(surface->LockRead(&top, &step, &rows))) {
    CImageBuffer* out = pool->Acquire(bounds.right - bounds.left, bounds.bottom - bounds.top, pixelType, gamma, 1);
    if (out) {
      // The source as a bottom-up picture: its last row first, the negated step.
      BITMAPINFOHEADER header{};
      QzDibInfo(sourceType, bounds.right - bounds.left, bounds.bottom - bounds.top, nullptr, 0, &header, nullptr,
                nullptr);
      // For a bottom-up source of 4 rows, step is -16 and top is its memory start + 48, so last
      // falls back on the memory start and -step is 16. A top-down source ends with a negative
      // step instead.
      BYTE* last = top + static_cast<ptrdiff_t>(rows - 1) * step;
      const HRESULT hr = QzDibCopy(out->GetHeader(), out->GetData(0), nullptr, out->GetStride(0), &header, last, nullptr,
                                   -step, static_cast<DWORD>(quality), gamma, sourceGamma);
      // The new surface adds its own use, so dropping the one from Acquire leaves exactly one.
      // After a failed copy that same Release frees the buffer for reuse.
      if (SUCCEEDED(hr)) result = FrameSurface_FromBuffer(pool, out);
      pool->Release(out);
    }
    surface->UnlockRead();
  }
  surface->Release();
  return result;
}
