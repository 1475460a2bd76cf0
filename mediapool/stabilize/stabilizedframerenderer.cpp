/*
 * Renders stabilized frames by reading the source frame into one shared scratch buffer, converting
 * YUV to 32-bit RGB in a second, and passing the result to the stabilizer, which writes into the
 * caller's buffer. Attach must succeed before any read. The size, info and read calls pass the
 * request through the same SourceRequest, so their figures describe the same frame. Each renderer
 * counts as a user of the process-wide pool, and the buffers are freed when the last one goes.
 */
#include "mediapool/stabilize/stabilizedframerenderer.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "kernel/base/qzmemorytoken.h"
#include "kernel/dib/qzpixeltype.h"
#include "kernel/dib/qzyuv.h"
#include "kernel/stabilizer/qzstabilizer.h"
#include "media/stabilizedata.h"
#include "mediapool/stabilize/stabilizefields.h"

namespace {

constexpr uint32_t kRequestNative = 0x2;     // the frame in the stream's own coding: not stabilized
constexpr uint32_t kRequestRendering = 0x4;  // a rendering source's own request
constexpr uint16_t kFloatBits = 128;
constexpr uint16_t kByteBits = 32;
// The bytes of the request after the scale that the engine uses for the mip
// level and the region to read: a stabilized frame is always read whole.
constexpr size_t kRequestRegionFrom = offsetof(QzFrameRequest, reserved) + 8;
// Runs to the end of the structure, so a field added after the region would be zeroed in every
// source request too.
constexpr size_t kRequestRegionBytes = sizeof(QzFrameRequest) - kRequestRegionFrom;

// One buffer of the pool: grows, never shrinks, guarded by its own lock.
struct ScratchBuffer {
  // Held from Take to Unlock, so it covers the use of the bytes and not just their allocation.
  CRITICAL_SECTION lock;
  CQzBlob* blob = nullptr;
  // Locks and returns a buffer of at least `size` bytes, or null (still
  // locked; Unlock in every case).
  uint8_t* Take(uint32_t size) {
    EnterCriticalSection(&lock);
    if (!blob) {
      blob = new (std::nothrow) CQzBlob;
      if (!blob) return nullptr;
      blob->AddRef();
    }
    // After a frame of 8,294,400 bytes, one of 3,686,400 reuses the same memory.
    if (blob->Capacity() < size || !blob->Data()) {
      if (FAILED(blob->Reserve(size))) return nullptr;
    } else {
      blob->Reserve(size);  // within the capacity: only the size changes
    }
    return blob->Data();
  }
  void Unlock() { LeaveCriticalSection(&lock); }
  // Waits for a frame in progress, since that frame holds the buffer's lock. The next Take starts
  // again with a new blob.
  void Free() {
    EnterCriticalSection(&lock);
    if (blob) blob->Release();
    blob = nullptr;
    LeaveCriticalSection(&lock);
  }
};

// The process's scratch buffers: the source frame and the RGB frame of a YUV source.
struct ScratchPool {
  CRITICAL_SECTION lock;
  int users = 0;
  ScratchBuffer source, rgb;
  ScratchPool() {
    InitializeCriticalSection(&lock);
    InitializeCriticalSection(&source.lock);
    InitializeCriticalSection(&rgb.lock);
  }
  ~ScratchPool() {
    source.Free();
    rgb.Free();
    DeleteCriticalSection(&source.lock);
    DeleteCriticalSection(&rgb.lock);
    DeleteCriticalSection(&lock);
  }
  void Register() {
    EnterCriticalSection(&lock);
    ++users;
    LeaveCriticalSection(&lock);
  }
  // Takes the pool lock first and the buffer locks inside it. Code that holds a buffer lock must
  // therefore not register or unregister, or two threads could wait for each other.
  void Unregister() {
    EnterCriticalSection(&lock);
    if (--users <= 0) {
      users = 0;
      source.Free();
      rgb.Free();
    }
    LeaveCriticalSection(&lock);
  }
};

// Built on first use, so its locks exist before the first renderer registers.
ScratchPool& Pool() {
  static ScratchPool pool;
  return pool;
}

bool IsUncompressed(const BITMAPINFOHEADER& h) {
  return (h.biCompression == BI_RGB || h.biCompression == BI_BITFIELDS) && (h.biBitCount == 24 || h.biBitCount == 32);
}

// The 32-bit RGB frame a YUV frame of that size becomes.
void RgbOf(const BITMAPINFOHEADER& yuv, BITMAPINFOHEADER* rgb, uint32_t* stride) {
  // The height goes in as a positive number, so a top-down YUV header (negative height) asks for
  // the same RGB frame as a bottom-up one.
  QzDibInfo(QZPIXEL_BGRA32, yuv.biWidth, std::abs(yuv.biHeight), nullptr, 0, rgb, nullptr, nullptr);
  *stride = QzFrameStride(rgb->biBitCount, rgb->biWidth);
  // For 1920 by 1080 with a stride of 7680 this gives 8,294,400 bytes.
  rgb->biSizeImage = *stride * static_cast<uint32_t>(std::abs(rgb->biHeight));
}

// Keeps no state, so one static instance serves all callers. Create returns null when memory runs
// out, and a reader is ended with Destroy because its destructor is private.
class Readers final : public IStabilizedFrameReaders {
 public:
  IStabilizedFrameReader* Create() override { return new (std::nothrow) StabilizedFrameRenderer; }
};
Readers g_readers;

}  // namespace

StabilizedFrameRenderer::StabilizedFrameRenderer() { Pool().Register(); }

StabilizedFrameRenderer::~StabilizedFrameRenderer() {
  blob_.Reset();
  if (source_) source_->Release();
  Pool().Unregister();
}

// Checks everything before changing a member, so a refused call leaves an earlier attachment as it
// was. The address of the holder's pointer is kept, so the holder must outlive this reader.
HRESULT StabilizedFrameRenderer::Attach(StabilizeMediaData* const* holder, int32_t fieldOrder,
                                        IQzReadVideoStream* source) {
  if (!holder || !*holder || !(*holder)->HasData() || !source) return E_FAIL;
  auto* data = static_cast<StabilizeMediaData_ProDAD*>(*holder);
  holder_ = holder;
  fieldOrder_ = fieldOrder;
  if (source_) source_->Release();
  source_ = source;
  source_->AddRef();
  // ReadFrame renders from this blob, which is set only here; another blob is taken up only by a
  // new Attach.
  blob_ = data->GetBlob();
  ready_ = true;
  return S_OK;
}

// Looks through the holder again on each call, so the reader stops being ready once the holder
// loses its data.
bool StabilizedFrameRenderer::IsReady() const {
  return ready_ && holder_ && *holder_ && (*holder_)->HasData();
}

HRESULT StabilizedFrameRenderer::SourceRequest(const QzFrameRequest* request, QzFrameRequest* out) {
  if (!request) return E_POINTER;
  *out = *request;
  // S_FALSE is a success code, so callers compare with S_OK and hand it straight back without
  // touching the source.
  if (out->flags & kRequestNative) return S_FALSE;
  if (out->flags & kRequestRendering) return E_NOTIMPL;
  // The correction is applied to the frame at full size, whatever scale the caller asked for.
  out->scale = 1.0;
  std::memset(reinterpret_cast<uint8_t*>(out) + kRequestRegionFrom, 0, kRequestRegionBytes);
  std::memset(out->reserved, 0, 8);  // gamma of a float request: the frame comes in bytes
  if (out->bitCount == kFloatBits) out->bitCount = kByteBits;
  return S_OK;
}

HRESULT StabilizedFrameRenderer::GetFrameBufferSize(int64_t sourceFrame, const QzFrameRequest* request,
                                                    int32_t* bytes) {
  if (!bytes) return E_POINTER;
  if (!IsReady()) return E_FAIL;
  QzFrameRequest r{};
  HRESULT hr = SourceRequest(request, &r);
  if (hr != S_OK) return hr;
  QzFrameRecord info{};
  hr = source_->GetFrameInfo(sourceFrame, &r, &info);
  if (FAILED(hr)) return hr;
  if (IsUncompressed(info.header)) return source_->GetFrameBufferSize(sourceFrame, &r, bytes);
  // A YUV frame is delivered as RGB, so the size must be that of the converted frame and not the
  // one the source reports.
  if (!QzYUV_IsKnownFourCC(info.header.biCompression)) return E_NOTIMPL;
  BITMAPINFOHEADER rgb{};
  uint32_t stride = 0;
  RgbOf(info.header, &rgb, &stride);
  *bytes = static_cast<int32_t>(rgb.biSizeImage);
  return S_OK;
}

HRESULT StabilizedFrameRenderer::GetFrameInfo(int64_t sourceFrame, const QzFrameRequest* request,
                                              QzFrameRecord* record) {
  if (!record) return E_POINTER;
  std::memset(record, 0, sizeof(*record));
  if (!IsReady()) return E_FAIL;
  QzFrameRequest r{};
  HRESULT hr = SourceRequest(request, &r);
  if (hr != S_OK) return hr;
  hr = source_->GetFrameInfo(sourceFrame, &r, record);
  if (FAILED(hr)) return hr;
  if (IsUncompressed(record->header)) return hr;
  if (!QzYUV_IsKnownFourCC(record->header.biCompression)) return E_NOTIMPL;
  uint32_t stride = 0;
  // A copy is needed because RgbOf writes into the very header it would otherwise be reading from.
  const BITMAPINFOHEADER yuv = record->header;
  RgbOf(yuv, &record->header, &stride);
  record->imageSize = record->header.biSizeImage;
  record->stride = stride;
  return hr;
}

// sourceFrame picks the picture to read and clipFrame the correction to apply. Once the source
// buffer is taken, every way out must unlock it.
HRESULT StabilizedFrameRenderer::ReadFrame(int64_t clipFrame, int64_t sourceFrame, const QzFrameRequest* request,
                                           _qzmemorytoken buffer, QzFrameRecord* record, int32_t* written) {
  if (written) *written = 0;
  if (!IsReady()) return E_FAIL;
  QzFrameRequest r{};
  HRESULT hr = SourceRequest(request, &r);
  if (hr != S_OK) return hr;
  int32_t size = 0;
  // Asks the source and not this class's own size method: the scratch buffer holds the frame
  // before conversion.
  hr = source_->GetFrameBufferSize(sourceFrame, &r, &size);
  if (FAILED(hr)) return hr;
  if (size <= 0) return E_FAIL;
  ScratchPool& pool = Pool();
  uint8_t* frame = pool.source.Take(static_cast<uint32_t>(size));
  uint8_t* rgb = nullptr;
  // Kept apart from the pointer because Take leaves the lock held even when it returns null.
  bool rgbTaken = false;
  hr = frame ? S_OK : E_OUTOFMEMORY;
  QzFrameRecord info{};
  int32_t got = 0;
  if (SUCCEEDED(hr)) {
    _qzmemorytoken token{};
    QzMemoryToken_Init(&token, frame, static_cast<uint32_t>(size));
    hr = source_->ReadFrame(sourceFrame, &r, token, &info, &got);
  }
  QzStabFrameDesc from{};
  if (hr == S_OK && got > 0) {
    const BITMAPINFOHEADER& h = info.header;
    // Sizes are 16.16 fixed point: a width of 1920 is stored as 125,829,120. Widths and heights
    // must stay below 32768 to fit.
    from.width16 = h.biWidth << 16;
    from.height16 = std::abs(h.biHeight) << 16;
    if (IsUncompressed(h)) {
      from.pixelCode = h.biBitCount == 32 ? kQzStabPixelBGRA32 : kQzStabPixelBGR24;
      from.stride = static_cast<int32_t>(info.stride ? info.stride : QzFrameStride(h.biBitCount, h.biWidth));
      from.pixels = frame;
    } else if (QzYUV_IsKnownFourCC(h.biCompression)) {
      BITMAPINFOHEADER out{};
      uint32_t stride = 0;
      RgbOf(h, &out, &stride);
      rgb = pool.rgb.Take(out.biSizeImage);
      rgbTaken = true;
      hr = rgb ? QzYUV_YUVToRGB(&out, rgb, static_cast<int>(stride), &h, frame, 0, 2, 0) : E_OUTOFMEMORY;
      from.pixelCode = kQzStabPixelBGRA32;
      from.stride = static_cast<int32_t>(stride);
      from.pixels = rgb;
      // h refers to info.header, so this may only follow the last use of h as the YUV header.
      info.header = out;
      info.stride = stride;
      info.imageSize = out.biSizeImage;
      // From here the count means RGB bytes, which the check of the caller's buffer and the
      // written count rely on.
      got = static_cast<int32_t>(out.biSizeImage);
    } else {
      hr = E_NOTIMPL;
    }
  } else if (SUCCEEDED(hr)) {
    if (record) *record = info;
    // The RGB buffer has not been taken on this path, so only the source lock is released; the
    // written count stays 0.
    pool.source.Unlock();
    return hr;  // past the end: nothing to stabilize
  }
  if (SUCCEEDED(hr)) {
    CMappingOfQzMemoryToken mapping(buffer, QZTOKEN_ACCESS_WRITE);
    auto* target = static_cast<uint8_t*>(mapping.Pointer());
    if (!target || mapping.DataSize() < got) {
      hr = E_INVALIDARG;
    } else {
      // The output has the size, stride and pixel format of the input, so the caller's buffer must
      // be laid out as the returned record says.
      QzStabFrameDesc to = from;
      to.pixels = target;
      const int32_t code = Stabilize_FieldCode(fieldOrder_);
      from.fieldCode = to.fieldCode = code < 0 ? kQzStabProgressive : code;
      const int width = from.width16 >> 16, height = from.height16 >> 16;
      const uint8_t* block = blob_->Data();
      const uint32_t blockSize = blob_->Size();
      const int32_t index = static_cast<int32_t>(clipFrame & 0xFFFFFFFF);
      hr = QzStabilizer_RenderFrame(&from, &to, block, blockSize, 0, index, width, height);
      // An interlaced frame needs a second pass with the same clip index for its other field, into
      // the same target. With code 5, 5 xor 3 gives 6; a progressive frame is finished after one
      // pass.
      if (SUCCEEDED(hr) && to.fieldCode != kQzStabProgressive) {
        QzStabFrameDesc second = to;
        second.fieldCode ^= 3;  // the other field: 5 and 6 exchange
        from.fieldCode = second.fieldCode;
        hr = QzStabilizer_RenderFrame(&from, &second, block, blockSize, 1, index, width, height);
      }
    }
    mapping.Dispose();
  }
  if (rgbTaken) pool.rgb.Unlock();
  pool.source.Unlock();
  // On failure the caller's record is left alone and the written count stays at the 0 set on
  // entry.
  if (SUCCEEDED(hr)) {
    if (record) *record = info;
    if (written) *written = got;
  }
  return hr;
}

void StabilizedFrames_Install() { MediaServices_SetStabilizedFrameReaders(&g_readers); }

void StabilizedFrames_Uninstall() {
  // The setter hands back the previous maker, so ownership can only be checked after the swap.
  IStabilizedFrameReaders* previous = MediaServices_SetStabilizedFrameReaders(nullptr);
  if (previous != &g_readers) MediaServices_SetStabilizedFrameReaders(previous);  // not ours: put it back
}

int StabilizeScratchPool_Users() {
  ScratchPool& pool = Pool();
  EnterCriticalSection(&pool.lock);
  const int users = pool.users;
  LeaveCriticalSection(&pool.lock);
  return users;
}
