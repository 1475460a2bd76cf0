#include "video/sources/clipboardstream.h"

#include <cstring>
#include <new>
#include <vector>

#include "kernel/base/qzmemorytoken.h"
#include "kernel/dib/qzdibops.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/vocabulary/results.h"
#include "video/output/dibcompression.h"

namespace {

constexpr int kInitialSize = 2;
constexpr DWORD kCopyFlags = 3;

uint32_t ImageSize(const BITMAPINFOHEADER& h) {
  const int32_t rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  return QzFrameStride(h.biBitCount, h.biWidth) * static_cast<uint32_t>(rows);
}

BITMAPINFOHEADER Header32(int32_t width, int32_t height) {
  return BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
}

class CQzVideoClipboardStream final : public IQzReadVideoStream {
 public:
  explicit CQzVideoClipboardStream(BOOL refresh) : refresh_(refresh) {
    std::memset(&extension_, 0, sizeof(extension_));
    extension_.size = sizeof(extension_);
    extension_.reserved1 = -1;
    extension_.pixelAspect = 1.0;
  }

  HRESULT Init() {
    mutex_ = CreateMutexW(nullptr, FALSE, nullptr);
    if (!mutex_) return E_OUTOFMEMORY;
    return Allocate(kInitialSize, kInitialSize);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IQzReadVideoStream) return E_NOINTERFACE;
    *out = static_cast<IQzReadVideoStream*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFile(IQzReadFile**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStreamFlags(int32_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStreamId(int32_t*, int32_t*, int32_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetLength(int64_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStart(int64_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedC(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedD() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFrameCount(int64_t*) override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2* format) override { return Fill(format); }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2* format) override { return Fill(format); }
  // 1 when the caller's filled record differs from the picture's format, then the record is refilled.
  HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    if (!format) return E_POINTER;
    Hold hold(mutex_);
    bool differs = false;
    const BITMAPINFOHEADER& h = format->format.header;
    if (format->size && format->type && (h.biWidth || h.biHeight || h.biCompression))
      differs = std::memcmp(&h, &header_, sizeof(header_)) != 0 ||
                std::memcmp(&format->extension.video, &extension_, sizeof(extension_)) != 0;
    FillLocked(format);
    return differs ? S_FALSE : S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFrameBufferSize(int64_t, const QzFrameRequest* request, int32_t* bytes) override {
    if (!bytes) return E_POINTER;
    Hold hold(mutex_);
    const BITMAPINFOHEADER h = Requested(request);
    const uint32_t size = ImageSize(h);
    *bytes = static_cast<int32_t>(size);
    return size > 0 ? S_OK : E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE GetFrameInfo(int64_t frame, const QzFrameRequest* request, QzFrameRecord* record) override {
    if (!record) return E_POINTER;
    std::memset(record, 0, sizeof(*record));
    Hold hold(mutex_);
    if (pixels_.empty()) return E_UNEXPECTED;
    Describe(frame, request, record);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReadFrame(int64_t frame, const QzFrameRequest* request, _qzmemorytoken buffer,
                                      QzFrameRecord* record, int32_t* written) override {
    if (record) std::memset(record, 0, sizeof(*record));
    if (written) *written = 0;
    if (!mutex_) return E_FAIL;
    if (request && (request->flags & kClipboardRefusedRequestFlags)) return S_FALSE;
    Hold hold(mutex_);
    HRESULT hr = refresh_ ? ReadClipboard() : S_OK;
    if (FAILED(hr)) return hr;
    QzFrameRecord info{};
    Describe(frame, request, &info);
    if (record) *record = info;
    CMappingOfQzMemoryToken mapping(buffer, QZTOKEN_ACCESS_WRITE);
    const long size = mapping.DataSize();
    if (size < static_cast<long>(info.imageSize) || !mapping.Pointer()) return QZ_E_BUFFERTOOSMALL;
    hr = QzDibCopy(&info.header, mapping.Pointer(), nullptr, 0, &header_, pixels_.data(), nullptr, 0, kCopyFlags, 0.0,
                   0.0);
    if (FAILED(hr)) return hr;
    if (written) *written = static_cast<int32_t>(info.imageSize);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReservedE(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedF(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetPlaybackRate(double) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE GetPlaybackRate(double* rate) override {
    if (rate) *rate = 1.0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFrameRate(double*) override { return E_NOTIMPL; }

 private:
  class Hold {
   public:
    explicit Hold(HANDLE m) : m_(m) {
      if (m_) WaitForSingleObject(m_, INFINITE);
    }
    ~Hold() {
      if (m_) ReleaseMutex(m_);
    }

   private:
    HANDLE m_;
  };

  ~CQzVideoClipboardStream() {
    if (mutex_) CloseHandle(mutex_);
  }

  HRESULT Allocate(int32_t width, int32_t height) {
    header_ = Header32(width, height);
    try {
      pixels_.assign(ImageSize(header_), 0);
    } catch (const std::bad_alloc&) {
      pixels_.clear();
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  BITMAPINFOHEADER Requested(const QzFrameRequest* request) const {
    BITMAPINFOHEADER h = header_;
    if (request && (request->flags & QZFRAMEREQUEST_USE_FORMAT) &&
        ((request->compression && request->compression != h.biCompression) ||
         (request->bitCount && request->bitCount != h.biBitCount))) {
      h.biCompression = request->compression;
      if (request->bitCount) h.biBitCount = request->bitCount;
    }
    h.biSizeImage = ImageSize(h);
    return h;
  }

  void Describe(int64_t frame, const QzFrameRequest* request, QzFrameRecord* record) const {
    record->frame = frame;
    record->extension = extension_;
    record->header = Requested(request);
    record->scale = 1.0;
    record->imageSize = record->header.biSizeImage;
    record->stride = QzFrameStride(record->header.biBitCount, record->header.biWidth);
  }

  HRESULT Fill(_QZFILESTREAMFORMATINFOv2* format) {
    if (!format) return E_POINTER;
    Hold hold(mutex_);
    return FillLocked(format);
  }
  HRESULT FillLocked(_QZFILESTREAMFORMATINFOv2* format) {
    const HRESULT hr = QzFio_SetStreamFormatInfo(format, &header_, &extension_, 0);
    format->length = 0;
    return FAILED(hr) ? hr : S_OK;
  }

  // Takes the clipboard's uncompressed DIB as the picture, when there is one.
  HRESULT ReadClipboard() {
    if (!OpenClipboard(nullptr)) return S_FALSE;
    HRESULT hr = S_FALSE;
    HANDLE data = GetClipboardData(CF_DIB);
    const auto* dib = data ? static_cast<const BITMAPINFOHEADER*>(GlobalLock(data)) : nullptr;
    if (dib) {
      const bool plain = !DibCompression_IsUnsupported(dib->biCompression);
      if (plain && dib->biWidth > 0 && dib->biHeight != 0) {
        const int32_t rows = dib->biHeight < 0 ? -dib->biHeight : dib->biHeight;
        hr = S_OK;
        if (dib->biWidth != header_.biWidth || rows != header_.biHeight) hr = Allocate(dib->biWidth, rows);
        if (SUCCEEDED(hr))
          hr = QzDibCopy(&header_, pixels_.data(), nullptr, 0, dib, nullptr, nullptr, 0, kCopyFlags, 0.0, 0.0);
      }
      GlobalUnlock(data);
    }
    CloseClipboard();
    return hr;
  }

  volatile LONG refs_ = 1;
  HANDLE mutex_ = nullptr;
  BITMAPINFOHEADER header_{};
  std::vector<BYTE> pixels_;
  tQZVIDEOEXTENSION extension_;
  BOOL refresh_;
};

}  // namespace

HRESULT VideoClipboardStream_Create(BOOL refresh, IQzReadVideoStream** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto* s = new (std::nothrow) CQzVideoClipboardStream(refresh);
  if (!s) return E_OUTOFMEMORY;
  const HRESULT hr = s->Init();
  if (FAILED(hr)) {
    s->Release();
    return hr;
  }
  *out = s;
  return S_OK;
}
