// The video stream of QzMediaFile: stored RGB frames or DV frames, delivered
// as bottom-up RGB rows of 24 or 32 bits in the engine's studio RGB
// (kernel/dib/qzvideolevels.h) or, on request, as the stored DV bytes.
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "kernel/dib/qzvideolevels.h"
#include "kernel/fileio/dvcodecservice.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/readers/mediastreams.h"
#include "kernel/fileio/readers/readstreamcom.h"
#include "kernel/fileio/systemdecoders/yuvtobgra.h"
#include "kernel/vocabulary/results.h"

// Settles what a request gets. Without a format in the request, DV comes as 32-bit RGB and stored
// RGB keeps its own depth; on E_INVALIDARG `out` holds that default.
HRESULT QzVideo_DeliveredFor(const QzParsedVideo& video, const QzFrameRequest* request, QzDeliveredVideo* out) {
  const bool dv = video.coding == QzVideoCoding::kDV;
  *out = {false, dv ? 32 : video.native.biBitCount};
  if (!request || !(request->flags & QZFRAMEREQUEST_USE_FORMAT)) return S_OK;
  // Tested before the BI_RGB check, which would turn down a request for the stored DV bytes.
  if (dv && request->compression == video.native.biCompression) {
    *out = {true, video.native.biBitCount};
    return S_OK;
  }
  if (request->compression != BI_RGB) return E_INVALIDARG;
  if (request->bitCount != 24 && request->bitCount != 32) return E_INVALIDARG;
  out->bitCount = request->bitCount;
  return S_OK;
}

BITMAPINFOHEADER QzVideo_DeliveredHeader(const QzParsedVideo& video, const QzDeliveredVideo& delivered) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(h);
  h.biWidth = video.native.biWidth;
  // A negative stored height marks top-down rows. Delivery is bottom-up, so the height is made
  // positive: -480 becomes 480.
  h.biHeight = video.native.biHeight < 0 ? -video.native.biHeight : video.native.biHeight;
  h.biPlanes = 1;
  if (delivered.passThrough) {
    h.biCompression = video.native.biCompression;
    h.biBitCount = video.native.biBitCount;
    // The first frame's size stands in for the whole stream here; ReadFrame puts in the size of
    // the frame it really reads.
    h.biSizeImage = video.frames.empty() ? 0 : video.frames.front().size;
  } else {
    h.biCompression = BI_RGB;
    h.biBitCount = static_cast<WORD>(delivered.bitCount);
    h.biSizeImage = QzFrameStride(delivered.bitCount, h.biWidth) * h.biHeight;
  }
  return h;
}

namespace {

// Each method looks its parsed stream up again under the file's lock and answers E_UNEXPECTED when
// the file no longer has it. ReadFrame settles the delivery, finds the stored frame, then copies
// its bytes, converts RGB or decodes DV.
class VideoStream final : public QzReadVideoStreamCom<QzMediaStreamBase, QzMediaFile> {
 public:
  VideoStream(QzMediaFile* file, int32_t index) : QzReadVideoStreamCom(file, index) {}

  HRESULT STDMETHODCALLTYPE GetFrameCount(int64_t* frames) override {
    if (!frames) return E_POINTER;
    Held held(file_);
    const QzParsedStream* s = file_->Stream(index_);
    if (!s) return E_UNEXPECTED;
    *frames = static_cast<int64_t>(s->video.frames.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    if (!format) return E_POINTER;
    Held held(file_);
    const QzParsedStream* s = file_->Stream(index_);
    if (!s) return E_UNEXPECTED;
    file_->FillFormat(index_, format);
    // FillFormat writes the delivered format, so the stored header has to go in after it. Its
    // biSize is set to the plain header's, whatever the file recorded.
    format->format.header = s->video.native;
    format->format.header.biSize = sizeof(BITMAPINFOHEADER);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFrameInfo(int64_t frame, const QzFrameRequest* request,
                                         QzFrameRecord* record) override {
    if (!record) return E_POINTER;
    std::memset(record, 0, sizeof(*record));
    Held held(file_);
    const QzParsedStream* s = file_->Stream(index_);
    if (!s) return E_UNEXPECTED;
    if (frame < 0) return E_INVALIDARG;
    QzDeliveredVideo delivered;
    HRESULT hr = QzVideo_DeliveredFor(s->video, request, &delivered);
    if (FAILED(hr)) return hr;
    Describe(*s, frame, delivered, record);
    // A frame past the end is still described. S_FALSE is no failure, so GetFrameBufferSize still
    // gives a size for such a frame.
    return frame >= static_cast<int64_t>(s->video.frames.size()) ? S_FALSE : S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReadFrame(int64_t frame, const QzFrameRequest* request, _qzmemorytoken buffer,
                                      QzFrameRecord* record, int32_t* written) override {
    // Cleared before the first check, so that each early return leaves zeros in both outputs.
    if (written) *written = 0;
    if (record) std::memset(record, 0, sizeof(*record));
    if (frame < 0) return E_INVALIDARG;
    // Mapped for the whole call, because a DV frame is decoded into the buffer after the file's
    // lock is released.
    CMappingOfQzMemoryToken mapping(buffer, QZTOKEN_ACCESS_WRITE);
    QzFrameRecord described;
    QzVideoFrameRef ref{};
    std::unique_ptr<DVWorkspace> dv;
    {
      Held held(file_);
      const QzParsedStream* s = file_->Stream(index_);
      if (!s) return E_UNEXPECTED;
      const QzParsedVideo& v = s->video;
      if (frame >= static_cast<int64_t>(v.frames.size())) return S_FALSE;
      QzDeliveredVideo delivered;
      HRESULT hr = QzVideo_DeliveredFor(v, request, &delivered);
      if (FAILED(hr)) return hr;
      Describe(*s, frame, delivered, &described);
      // A dropped frame shows the last stored one before it.
      int64_t stored = frame;
      while (stored > 0 && v.frames[stored].size == 0) --stored;
      // If frames 7 and 8 are empty and 6 is not, a read of 8 takes the bytes of 6 while the
      // record still says frame 8. The size is 0 here only when every frame from the first up to
      // this one is empty.
      ref = v.frames[stored];
      if (ref.size == 0) return QZ_E_MALFORMED;
      // Has to precede the buffer check: stored DV bytes are measured by this frame's size, not by
      // the first frame's that Describe put in.
      if (delivered.passThrough) described.imageSize = ref.size;
      uint8_t* out = static_cast<uint8_t*>(mapping.Pointer());
      if (!out) return E_FAIL;
      // The one check of the caller's buffer: CopyRgb and DecodeDV write by the described size
      // without testing again.
      if (mapping.DataSize() < static_cast<long>(described.imageSize)) return E_INVALIDARG;
      // Stored bytes and RGB are finished under the file's lock, which also guards `scratch_`.
      if (delivered.passThrough || v.coding != QzVideoCoding::kDV) {
        hr = delivered.passThrough ? file_->Access().ReadAt(ref.offset, out, ref.size) : CopyRgb(v, ref, described, out);
        return Delivered(hr, described, record, written);
      }
      // A DV frame: its bytes read under the file's lock, decoded after it
      // with a decoder of this read's own, so that the events and prefetch
      // readers playing one file decode side by side.
      dv = TakeWorkspace();
      if (!dv) return E_OUTOFMEMORY;
      hr = dv->Fill(ref.size);
      if (SUCCEEDED(hr)) hr = file_->Access().ReadAt(ref.offset, dv->bytes.data(), ref.size);
      if (FAILED(hr)) {
        GiveBack(std::move(dv));
        return hr;
      }
    }
    // The lock is released here, so only copies are used: `ref`, `described` and the workspace,
    // not the parsed stream they came from.
    const HRESULT hr = DecodeDV(*dv, ref, described, static_cast<uint8_t*>(mapping.Pointer()));
    GiveBack(std::move(dv));
    return Delivered(hr, described, record, written);
  }
  HRESULT STDMETHODCALLTYPE GetFrameRate(double* rate) override {
    if (!rate) return E_POINTER;
    Held held(file_);
    const QzParsedStream* s = file_->Stream(index_);
    if (!s) return E_UNEXPECTED;
    *rate = s->video.frameRate;
    return S_OK;
  }

 private:
  ~VideoStream() override = default;

  // What one DV decode needs: the frame's bytes, a decoder and its planes (and
  // a 24-bit picture's BGRA). Kept for the next read once it is done.
  struct DVWorkspace {
    // Grows but never shrinks, so it can be longer than the current frame; the frame's length is
    // always `ref.size`, not bytes.size().
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> planes;
    // Created by the first decode that needs it and kept with the workspace, so that later reads
    // skip the set-up.
    void* decoder = nullptr;
    DVWorkspace() = default;
    DVWorkspace(const DVWorkspace&) = delete;
    DVWorkspace& operator=(const DVWorkspace&) = delete;
    ~DVWorkspace() {
      IQzDVCodecService* codec = QzFio_GetDVCodecService();
      if (decoder && codec) codec->DestroyDecoder(decoder);
    }
    // Only makes room; the caller reads the frame into `bytes` afterwards.
    HRESULT Fill(uint32_t size) {
      try {
        if (bytes.size() < size) bytes.resize(size);
      } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
      }
      return S_OK;
    }
  };

  // Hands out an idle workspace or makes a new one, never waiting for another read to finish. Null
  // means out of memory.
  std::unique_ptr<DVWorkspace> TakeWorkspace() {
    std::lock_guard<std::mutex> lock(workspacesLock_);
    if (!workspaces_.empty()) {
      std::unique_ptr<DVWorkspace> w = std::move(workspaces_.back());
      workspaces_.pop_back();
      return w;
    }
    return std::unique_ptr<DVWorkspace>(new (std::nothrow) DVWorkspace);
  }
  // Kept for the next read, up to as many as have decoded at the same time.
  void GiveBack(std::unique_ptr<DVWorkspace> w) {
    std::lock_guard<std::mutex> lock(workspacesLock_);
    try {
      // If the list cannot grow, `w` still owns the workspace, and its destructor frees the
      // decoder.
      workspaces_.push_back(std::move(w));
    } catch (const std::bad_alloc&) {
    }
  }

  // The common end of a read: the record and the byte count are filled in only on success.
  static HRESULT Delivered(HRESULT hr, const QzFrameRecord& described, QzFrameRecord* record, int32_t* written) {
    if (FAILED(hr)) return hr;
    if (record) *record = described;
    if (written) *written = static_cast<int32_t>(described.imageSize);
    return S_OK;
  }
  void FillDelivered(_QZFILESTREAMFORMATINFOv2* record) const override { file_->FillFormat(index_, record); }

  // Call with the file's lock held, as it reads the parsed stream and the file's format. The
  // extension comes from the file's delivered format, but header, size and stride follow this
  // request. Stored DV bytes have no rows, hence a stride of 0.
  void Describe(const QzParsedStream& s, int64_t frame, const QzDeliveredVideo& delivered,
                QzFrameRecord* record) const {
    std::memset(record, 0, sizeof(*record));
    _QZFILESTREAMFORMATINFOv2 own{};
    file_->FillFormat(index_, &own);
    record->frame = frame;
    record->scale = 1.0;
    record->extension = own.extension.video;
    record->header = QzVideo_DeliveredHeader(s.video, delivered);
    record->imageSize = record->header.biSizeImage;
    record->stride = delivered.passThrough ? 0 : QzFrameStride(delivered.bitCount, record->header.biWidth);
  }

  HRESULT Scratch(uint32_t bytes) {
    if (scratch_.size() >= bytes) return S_OK;
    try {
      scratch_.resize(bytes);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  // Delivers a stored RGB frame, straight into the caller's buffer when depth and row order
  // already match, otherwise through `scratch_`. Needs the file's lock for both the read and the
  // scratch buffer.
  HRESULT CopyRgb(const QzParsedVideo& v, const QzVideoFrameRef& ref, const QzFrameRecord& out, uint8_t* pixels) {
    const int width = v.native.biWidth;
    const int height = out.header.biHeight;
    const int inBits = v.native.biBitCount;
    const uint32_t inStride = QzFrameStride(inBits, width);
    const uint32_t need = inStride * uint32_t(height);
    // A frame longer than its picture is accepted and the surplus left unread; a shorter one would
    // leave rows without data.
    if (ref.size < need) return QZ_E_MALFORMED;
    const bool same = inBits == out.header.biBitCount && !v.topDown;
    // Stored RGB is computer RGB; the engine's pictures are studio RGB.
    if (same) {
      const HRESULT hr = file_->Access().ReadAt(ref.offset, pixels, need);
      // Converted in place. Input and output strides are equal here, as both come from the same
      // depth and width.
      if (SUCCEEDED(hr)) QzLevels_FullToStudio(pixels, out.stride, width, height, out.header.biBitCount / 8);
      return hr;
    }
    HRESULT hr = Scratch(need);
    if (SUCCEEDED(hr)) hr = file_->Access().ReadAt(ref.offset, scratch_.data(), need);
    if (FAILED(hr)) return hr;
    const int inBytes = inBits / 8, outBytes = out.header.biBitCount / 8;
    for (int y = 0; y < height; ++y) {
      // Turns top-down rows over: with 480 rows, output row 0 takes stored row 479.
      const uint8_t* src = scratch_.data() + size_t(v.topDown ? height - 1 - y : y) * inStride;
      uint8_t* dst = pixels + size_t(y) * out.stride;
      for (int x = 0; x < width; ++x) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        // A 24-bit source has no fourth byte, so a 32-bit picture gets 0xFF there; a 32-bit source
        // keeps its own.
        if (outBytes == 4) dst[3] = inBytes == 4 ? src[3] : 0xFF;
        src += inBytes;
        dst += outBytes;
      }
    }
    QzLevels_FullToStudio(pixels, out.stride, width, height, outBytes);
    return S_OK;
  }

  // Runs without the file's lock, so it touches no member of the stream: everything comes from the
  // arguments, and `w` belongs to this read alone.
  HRESULT DecodeDV(DVWorkspace& w, const QzVideoFrameRef& ref, const QzFrameRecord& out, uint8_t* pixels) {
    IQzDVCodecService* codec = QzFio_GetDVCodecService();
    if (!codec) return QZ_E_NOCODEC;
    bool is625 = false;
    HRESULT hr = codec->CheckFrame(w.bytes.data(), ref.size, &is625);
    // The frame itself says whether it has 576 or 480 rows. The caller's buffer was sized from the
    // header, so a 576-row frame in a stream described with 480 must be refused before anything is
    // written.
    if (SUCCEEDED(hr) && ((is625 ? 576 : 480) != out.header.biHeight || out.header.biWidth != kQzDVWidth))
      hr = QZ_E_MALFORMED;
    if (SUCCEEDED(hr) && !w.decoder) hr = codec->CreateDecoder(&w.decoder);
    if (FAILED(hr)) return hr;
    // The codec's own YCbCr, then one conversion with interpolated chroma.
    const int rows = out.header.biHeight;
    const int chromaWidth = is625 ? kQzDVChromaWidth625 : kQzDVChromaWidth525;
    const int chromaRows = is625 ? kQzDVChromaRows625 : kQzDVChromaRows525;
    const size_t lumaBytes = size_t(kQzDVWidth) * rows, chromaBytes = size_t(chromaWidth) * chromaRows;
    const bool packs = out.header.biBitCount != 32;
    try {
      // One block holds Y, Cb and Cr in turn, followed by a 4-byte-per-pixel picture if the output
      // is 24-bit.
      w.planes.resize(lumaBytes + 2 * chromaBytes + (packs ? size_t(kQzDVWidth) * 4 * rows : 0));
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    QzDVPlanes planes;
    // The plane pointers are taken after the resize, which may move the block.
    planes.y = w.planes.data();
    planes.yPitch = kQzDVWidth;
    planes.cb = planes.y + lumaBytes;
    planes.cr = planes.cb + chromaBytes;
    planes.chromaPitch = chromaWidth;
    hr = codec->DecodeFramePlanes(w.decoder, w.bytes.data(), ref.size, planes);
    if (FAILED(hr)) return hr;
    // Bottom-up delivery: the top row is the last one in the buffer. A 24-bit
    // picture is converted top-down beside the planes, then packed.
    uint8_t* top = pixels + size_t(rows - 1) * out.stride;
    uint8_t* bgra = packs ? planes.cr + chromaBytes : top;
    // For 32-bit output the converter starts at the buffer's last row and steps backwards, which
    // turns the picture over without a second pass.
    const ptrdiff_t bgraPitch = packs ? ptrdiff_t(kQzDVWidth) * 4 : -ptrdiff_t(out.stride);
    // The result is already in studio levels, so unlike CopyRgb this path must not run
    // QzLevels_FullToStudio afterwards.
    const QzYuvConversion studio{QzYuvMatrix::Bt601, QzYuvRange::Studio, QzRgbLevels::Studio};
    if (is625) {
      // Each field is a 4:2:0 picture of its own.
      for (int field = 0; field < 2; ++field) {
        // Field 0 takes the even rows and field 1 the odd ones, 288 each. Doubled pitches skip the
        // other field on input and output, so chroma is not interpolated across two moments in
        // time.
        QzYuv420Planes f;
        f.y = planes.y + field * planes.yPitch;
        f.yPitch = 2 * planes.yPitch;
        f.cb = planes.cb + field * planes.chromaPitch;
        f.cr = planes.cr + field * planes.chromaPitch;
        f.chromaPitch = 2 * planes.chromaPitch;
        QzYuv420ToBgra(f, kQzDVWidth, rows / 2, studio, bgra + field * bgraPitch, 2 * bgraPitch);
      }
    } else {
      // 4:1:1 thins chroma only along the row, so no chroma row is shared between the fields and
      // the picture converts in one pass.
      QzYuv411Planes f;
      f.y = planes.y;
      f.yPitch = planes.yPitch;
      f.cb = planes.cb;
      f.cr = planes.cr;
      f.chromaPitch = planes.chromaPitch;
      QzYuv411ToBgra(f, kQzDVWidth, rows, studio, bgra, bgraPitch);
    }
    if (packs) {
      for (int y = 0; y < rows; ++y) {
        const uint8_t* from = bgra + bgraPitch * y;
        // Row 0 lands in the buffer's last row, row 1 in the one before; the fourth byte of each
        // pixel is dropped.
        uint8_t* to = top - ptrdiff_t(out.stride) * y;
        for (int x = 0; x < kQzDVWidth; ++x) std::memcpy(to + 3 * x, from + 4 * x, 3);
      }
    }
    return S_OK;
  }

  std::vector<uint8_t> scratch_;  // stored RGB being turned (under the file's lock)
  // Guards `workspaces_` alone. It may be taken while the file's lock is held, so nothing under it
  // may ask for the file's lock.
  std::mutex workspacesLock_;
  std::vector<std::unique_ptr<DVWorkspace>> workspaces_;  // idle DV decoders
};

}  // namespace

// The caller must let go through Release, as the destructor is private; `*stream` is null when
// memory runs out.
HRESULT QzVideoStream_Create(QzMediaFile* file, int32_t index, QzMediaStreamBase** stream) {
  *stream = new (std::nothrow) VideoStream(file, index);
  return *stream ? S_OK : E_OUTOFMEMORY;
}
