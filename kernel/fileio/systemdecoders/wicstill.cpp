/*
 * Decodes the first frame of an image file through WIC into one BGRA buffer in memory and serves
 * copies of it. Open does all the file and codec work, and the read calls then touch just that
 * buffer. A non-empty pixel buffer is what marks the object as open, so size, format and alpha
 * mean something only while it holds bytes. Public calls take the object's critical section, which
 * keeps a reader from seeing a half-finished Open.
 */
#include "kernel/fileio/systemdecoders/wicstill.h"

#include <cstring>

#include "kernel/fileio/systemdecoders/comscope.h"

using Microsoft::WRL::ComPtr;

namespace {

// The largest still we hold: a side of a DIB and the bytes of one picture.
constexpr UINT kMaxStillSide = 32768;
// At 4 bytes a pixel this allows 16384 x 16384 or 32768 x 8192 exactly; 32768 x 32768 would need 4
// GiB and is refused.
constexpr uint64_t kMaxStillBytes = uint64_t(1) << 30;
constexpr UINT kBgraBytes = 4;

class WicStillLock {
 public:
  explicit WicStillLock(CRITICAL_SECTION* section) : section_(section) { EnterCriticalSection(section_); }
  ~WicStillLock() { LeaveCriticalSection(section_); }
  WicStillLock(const WicStillLock&) = delete;
  WicStillLock& operator=(const WicStillLock&) = delete;

 private:
  CRITICAL_SECTION* section_;
};

bool FormatHasAlpha(IWICImagingFactory* factory, const WICPixelFormatGUID& format) {
  ComPtr<IWICComponentInfo> component;
  ComPtr<IWICPixelFormatInfo2> info;
  BOOL alpha = FALSE;
  if (SUCCEEDED(factory->CreateComponentInfo(format, &component)) && SUCCEEDED(component.As(&info)) &&
      SUCCEEDED(info->SupportsTransparency(&alpha))) {
    return alpha != FALSE;
  }
  // Reached when WIC cannot answer for the format: only these four layouts then count as having
  // alpha.
  return format == GUID_WICPixelFormat32bppBGRA || format == GUID_WICPixelFormat32bppRGBA ||
         format == GUID_WICPixelFormat64bppRGBA || format == GUID_WICPixelFormat32bppPBGRA;
}

}  // namespace

QzWicStill::QzWicStill() { InitializeCriticalSection(&lock_); }

QzWicStill::~QzWicStill() {
  // Close enters the critical section, so it has to run before the section is deleted.
  Close();
  DeleteCriticalSection(&lock_);
}

HRESULT QzWicStill::Open(const wchar_t* path) {
  if (!path || !*path) return E_INVALIDARG;
  // Declared ahead of the COM pointers so that it is destroyed after they have released their
  // objects.
  QzComScope com;
  WicStillLock lock(&lock_);
  path_.clear();
  pixels_.clear();
  width_ = height_ = 0;
  alpha_ = false;
  container_ = GUID_NULL;
  if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return HRESULT_FROM_WIN32(GetLastError());
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> converter;
  HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory));
  if (SUCCEEDED(hr))
    hr = factory->CreateDecoderFromFilename(path, nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand, &decoder);
  GUID container = GUID_NULL;
  if (SUCCEEDED(hr)) hr = decoder->GetContainerFormat(&container);
  if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, &frame);
  WICPixelFormatGUID source = GUID_WICPixelFormatUndefined;
  if (SUCCEEDED(hr)) hr = frame->GetPixelFormat(&source);
  UINT width = 0, height = 0;
  if (SUCCEEDED(hr)) hr = frame->GetSize(&width, &height);
  if (SUCCEEDED(hr) && (width == 0 || height == 0)) hr = WINCODEC_ERR_BADIMAGE;
  // The sides are tested first, which keeps the 64-bit product from overflowing; the byte limit in
  // turn lets the pitch and buffer size fit a UINT below.
  if (SUCCEEDED(hr) && (width > kMaxStillSide || height > kMaxStillSide ||
                        uint64_t(width) * height * kBgraBytes > kMaxStillBytes)) {
    hr = QZ_E_IMAGETOOLARGE;
  }
  if (SUCCEEDED(hr)) hr = factory->CreateFormatConverter(&converter);
  if (SUCCEEDED(hr))
    hr = converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                               WICBitmapPaletteTypeCustom);
  if (SUCCEEDED(hr)) {
    // Both the buffer and the path copy allocate, and a failure of either becomes an HRESULT.
    try {
      pixels_.resize(size_t(width) * height * kBgraBytes);
      path_ = path;
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
  }
  const UINT pitch = width * kBgraBytes;
  if (SUCCEEDED(hr)) hr = converter->CopyPixels(nullptr, pitch, static_cast<UINT>(pixels_.size()), pixels_.data());
  // The buffer may already be sized when CopyPixels fails; left filled, it would make IsOpen
  // report true.
  if (FAILED(hr)) {
    pixels_.clear();
    path_.clear();
    return hr;
  }
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  container_ = container;
  // Asks about the frame's own format, since the converted one is BGRA for every image.
  alpha_ = FormatHasAlpha(factory.Get(), source);
  return S_OK;
}

void QzWicStill::Close() {
  WicStillLock lock(&lock_);
  pixels_.clear();
  // Clearing alone keeps the capacity; this asks for the memory back.
  pixels_.shrink_to_fit();
  path_.clear();
  width_ = height_ = 0;
  alpha_ = false;
  container_ = GUID_NULL;
}

bool QzWicStill::IsOpen() const {
  WicStillLock lock(&lock_);
  return !pixels_.empty();
}

int QzWicStill::Width() const {
  WicStillLock lock(&lock_);
  return width_;
}

int QzWicStill::Height() const {
  WicStillLock lock(&lock_);
  return height_;
}

GUID QzWicStill::ContainerFormat() const {
  WicStillLock lock(&lock_);
  return container_;
}

bool QzWicStill::HasAlpha() const {
  WicStillLock lock(&lock_);
  return alpha_;
}

HRESULT QzWicStill::ReadBgra(uint8_t* bgra, size_t pitch, size_t bytes) const {
  WicStillLock lock(&lock_);
  if (pixels_.empty()) return E_UNEXPECTED;
  const size_t row = size_t(width_) * kBgraBytes;
  // The last row needs no padding: width 3, height 2 and pitch 16 take 16 + 12 = 28 bytes.
  if (!bgra || pitch < row || bytes < pitch * (height_ - 1) + row) return E_INVALIDARG;
  for (int y = 0; y < height_; ++y) std::memcpy(bgra + y * pitch, pixels_.data() + y * row, row);
  return S_OK;
}

HRESULT QzWicStill::CreateDib(QZDIB** dib) const {
  // Past this check the result is nulled at once, so later failures leave the caller a null
  // pointer.
  if (!dib) return E_POINTER;
  *dib = nullptr;
  WicStillLock lock(&lock_);
  if (pixels_.empty()) return E_UNEXPECTED;
  QZDIB* made = nullptr;
  HRESULT hr = QzDib_Create(width_, height_, 32, &made);
  if (FAILED(hr)) return hr;
  const size_t row = size_t(width_) * kBgraBytes;
  for (int y = 0; y < height_; ++y) {
    // Each row's address comes from the DIB, so its row order and padding need not match the
    // buffer's.
    std::memcpy(QzDib_Pixel(made, 0, y), pixels_.data() + y * row, row);
  }
  *dib = made;
  return S_OK;
}
