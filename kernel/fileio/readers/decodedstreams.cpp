// The audio and video streams of QzDecodedFile: decoded samples in the
// stream's layout, and decoded pictures turned into bottom-up RGB rows, at
// full size or at the reduction a frame request's scale asks for.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/qzlentpicture.h"
#include "kernel/fileio/qzreadvideolend.h"
#include "kernel/fileio/qzreadvideoplaces.h"
#include "kernel/fileio/readers/decodedfile.h"
#include "kernel/fileio/readers/readstreamcom.h"
#include "kernel/fileio/systemdecoders/yuvtobgra.h"
#include "kernel/vocabulary/results.h"

namespace {

// The halvings a request's scale asks for: 1 to 3 for a scale of 1/2 to 1/8
// (the nearest), 0 for none (a scale of 0, or 1 or more), and no more than
// leave the picture a pixel each way.
int ReduceShiftFor(const QzFrameRequest* request, int width, int height) {
  // The negated test also turns away a NaN scale, which passes neither comparison and would make
  // the rounding below meaningless.
  if (!request || !(request->scale > 0.0) || request->scale >= 1.0) return 0;
  // The rounding is on the logarithm: 0.5 gives 1, 0.3 gives about 1.74 and so 2 (a quarter), 0.8
  // gives about 0.32 and so 0, which means full size.
  int shift = std::clamp(static_cast<int>(std::lround(-std::log2(request->scale))), 0, kQzYuvMaxReduceShift);
  while (shift > 0 && ((width >> shift) < 1 || (height >> shift) < 1)) --shift;
  // For a 6 by 3 picture asked for at 1/8, 3 >> 3 and 3 >> 2 are both 0 and 3 >> 1 is 1, so one
  // halving is left.
  return shift;
}

// Serves one audio stream in the sample layout fixed at construction. Block size, delivered format
// and ReadSamples all work from that same layout_, so a buffer sized by GetBlockAlign fits what a
// read writes. The methods that need the stream's facts look them up anew through Info under a
// Held, and answer E_UNEXPECTED when there are none.
class DecodedAudio final : public QzReadAudioStreamCom<QzDecodedStreamBase, QzDecodedFile> {
 public:
  DecodedAudio(QzDecodedFile* file, int32_t index, QzSampleLayout layout)
      : QzReadAudioStreamCom(file, index), layout_(layout) {}

  HRESULT STDMETHODCALLTYPE GetSampleCount(int64_t* samples) override {
    if (!samples) return E_POINTER;
    // Taken before Info, so the hold spans both the lookup and the use of the pointer it returns.
    Held held(file_);
    const QzDecodedStreamInfo* i = file_->Info(index_);
    if (!i) return E_UNEXPECTED;
    *samples = i->length;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetBlockAlign(int32_t* bytes) override {
    if (!bytes) return E_POINTER;
    Held held(file_);
    const QzDecodedStreamInfo* i = file_->Info(index_);
    if (!i) return E_UNEXPECTED;
    *bytes = QzSampleBytes(layout_) * i->channels;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    if (!format) return E_POINTER;
    Held held(file_);
    if (!file_->Info(index_)) return E_UNEXPECTED;
    file_->FillNativeFormat(index_, format);
    return S_OK;
  }
  // Position and count are in sample frames, one sample for each channel. A read over the end is
  // trimmed: with a length of 1000, position 900 and 200 frames asked for, 100 are requested from
  // the source.
  HRESULT STDMETHODCALLTYPE ReadSamples(int64_t position, _qzmemorytoken buffer, int32_t frames,
                                        int32_t* read) override {
    if (read) *read = 0;
    if (position < 0 || frames < 0) return E_INVALIDARG;
    Held held(file_);
    const QzDecodedStreamInfo* i = file_->Info(index_);
    if (!i) return E_UNEXPECTED;
    // Tested before the empty read, so zero frames at or past the end give S_FALSE, while zero
    // frames inside the stream give S_OK without the buffer being mapped.
    if (position >= i->length) return S_FALSE;
    if (frames == 0) return S_OK;
    CMappingOfQzMemoryToken mapping(buffer, QZTOKEN_ACCESS_WRITE);
    void* out = mapping.Pointer();
    if (!out) return E_FAIL;
    // Kept in 64 bits because the product with the frame count below can pass 32 bits.
    const int64_t frameBytes = int64_t(QzSampleBytes(layout_)) * i->channels;
    int64_t count = frames;
    // Compared by subtraction, since position plus frames could overflow for a very large
    // position; position is already known to be below the length.
    if (count > i->length - position) count = i->length - position;
    // Measured against the trimmed count, so the last read of a stream needs room just for the
    // frames that are left.
    if (mapping.DataSize() < count * frameBytes) return E_INVALIDARG;
    int64_t got = 0;
    HRESULT hr = file_->Source()->ReadAudio(index_, position, layout_, out, count, &got);
    if (FAILED(hr)) return hr;
    if (read) *read = static_cast<int32_t>(got);
    // A source that succeeds with nothing delivered is reported like a read past the end.
    return got > 0 ? S_OK : S_FALSE;
  }
  // The system decoders decode again on every read and seek only near a
  // position, so a PCM proxy is advised for their audio; it plays without one.
  // (What they name as the stream's coding is no guide: some name the samples
  // they decode to.)
  HRESULT STDMETHODCALLTYPE GetStreamFlags(int32_t* flags) override {
    if (!flags) return E_POINTER;
    *flags = QZSTREAMFLAG_PROXY_ADVISED;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDirectReadInfo(int64_t* dataOffset, int64_t* dataSize, HANDLE* file) override {
    // The outputs are set before the refusal, so a caller that looks at them anyway finds no
    // handle and an empty range.
    if (file) *file = INVALID_HANDLE_VALUE;
    if (dataOffset) *dataOffset = 0;
    if (dataSize) *dataSize = 0;
    return E_NOTIMPL;  // coded samples cannot be read straight from the file
  }
  HRESULT STDMETHODCALLTYPE ReleaseDirectRead(HANDLE file) override {
    // No handle is lent by this class, so the two empty values are accepted and a real handle is
    // an error.
    return file == INVALID_HANDLE_VALUE || file == nullptr ? S_OK : E_INVALIDARG;
  }

 private:
  void FillDelivered(_QZFILESTREAMFORMATINFOv2* record) const override {
    file_->FillDeliveredFormat(index_, layout_, 32, record);
  }

  QzSampleLayout layout_;
};

// Serves one video stream in bottom-up rows. ReadFrame first tries to have the source write
// straight into the caller's buffer, and otherwise decodes top-down into picture_ and turns or
// reduces it from there. LendFrame hands out a shared picture for a still instead of copying. Both
// take their record from Describe, so strides and sizes agree between the ways.
class DecodedVideo final : public QzReadVideoStreamCom<QzDecodedStreamBase, QzDecodedFile>,
                           public IQzReadVideoPlaces,
                           public IQzReadVideoLend {
 public:
  DecodedVideo(QzDecodedFile* file, int32_t index) : QzReadVideoStreamCom(file, index) {}
  ~DecodedVideo() override {
    // This gives up the stream's own reference; a borrower holds another, taken in LendFrame.
    if (still_) still_->Release();
  }

  // The two added interfaces are answered here and the rest goes to the base. The casts matter:
  // with several base classes, each interface has its own address inside the object.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out && iid == IID_IQzReadVideoPlaces) {
      *out = static_cast<IQzReadVideoPlaces*>(this);
      AddRef();
      return S_OK;
    }
    if (out && iid == IID_IQzReadVideoLend) {
      *out = static_cast<IQzReadVideoLend*>(this);
      AddRef();
      return S_OK;
    }
    return QzReadVideoStreamCom::QueryInterface(iid, out);
  }
  // AddRef and Release are overridden once for all the bases, so references taken through any of
  // the interfaces land in the same count.
  ULONG STDMETHODCALLTYPE AddRef() override { return QzReadVideoStreamCom::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return QzReadVideoStreamCom::Release(); }
  HRESULT STDMETHODCALLTYPE PrepareFrame(int64_t frame, int64_t dueIn) override {
    if (frame < 0) return E_INVALIDARG;
    Held held(file_);
    const QzDecodedStreamInfo* i = file_->Info(index_);
    if (!i) return E_UNEXPECTED;
    // Nothing is passed to the source for a still or a frame past the end; S_FALSE says that no
    // preparation was made.
    if (file_->IsStill() || PastEnd(*i, frame)) return S_FALSE;
    return file_->Source()->PrepareVideoFrame(index_, frame, dueIn);
  }

  // A still lends its one picture in 32-bit rows at full size, decoded and
  // turned bottom-up once; every other read is made by ReadFrame.
  HRESULT STDMETHODCALLTYPE LendFrame(int64_t frame, const QzFrameRequest* request, IQzLentPicture** picture,
                                      QzFrameRecord* record) override {
    // S_FALSE from here means the picture is not lent and the caller has to use ReadFrame; it is
    // the answer for moving video, for other bit counts and for reduced sizes.
    if (!picture || !record) return E_POINTER;
    *picture = nullptr;
    if (frame < 0) return E_INVALIDARG;
    Held held(file_);
    const QzDecodedStreamInfo* i = file_->Info(index_);
    if (!i) return E_UNEXPECTED;
    if (!file_->IsStill() || QzDecodedVideo_BitCountFor(request) != kLentBits ||
        ReduceShiftFor(request, i->width, i->height) != 0)
      return S_FALSE;
    // A still accepts frame numbers from 0 up. The number goes into the record alone; the picture
    // is the same for each.
    QzFrameRecord described;
    Describe(frame, kLentBits, 0, &described);
    // A failed attempt leaves still_ null, so the next lend tries again.
    if (!still_) {
      const HRESULT hr = MakeStill(*i, described);
      if (hr != S_OK) return hr;
    }
    // The caller gets a reference of its own, and still_ keeps the one it has for later lends.
    still_->AddRef();
    *picture = still_;
    *record = described;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetFrameCount(int64_t* frames) override {
    if (!frames) return E_POINTER;
    Held held(file_);
    const QzDecodedStreamInfo* i = file_->Info(index_);
    if (!i) return E_UNEXPECTED;
    *frames = i->length;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2* format) override { return GetFormat(format); }
  HRESULT STDMETHODCALLTYPE GetFrameInfo(int64_t frame, const QzFrameRequest* request, QzFrameRecord* record) override {
    if (!record) return E_POINTER;
    // Cleared ahead of the checks, so a failing call leaves zeros and not old values.
    std::memset(record, 0, sizeof(*record));
    Held held(file_);
    const QzDecodedStreamInfo* i = file_->Info(index_);
    if (!i) return E_UNEXPECTED;
    if (frame < 0) return E_INVALIDARG;
    const int bits = QzDecodedVideo_BitCountFor(request);
    if (!bits) return E_INVALIDARG;
    Describe(frame, bits, ReduceShiftFor(request, i->width, i->height), record);
    // The record is filled in even past the end, since the layout does not depend on the frame;
    // S_FALSE marks that there is no such frame.
    return PastEnd(*i, frame) ? S_FALSE : S_OK;
  }
  // The outputs are zeroed on entry and filled after the pixels are in place, so a read that fails
  // or finds no frame reports nothing written.
  HRESULT STDMETHODCALLTYPE ReadFrame(int64_t frame, const QzFrameRequest* request, _qzmemorytoken buffer,
                                      QzFrameRecord* record, int32_t* written) override {
    if (written) *written = 0;
    if (record) std::memset(record, 0, sizeof(*record));
    if (frame < 0) return E_INVALIDARG;
    Held held(file_);
    const QzDecodedStreamInfo* i = file_->Info(index_);
    if (!i) return E_UNEXPECTED;
    if (PastEnd(*i, frame)) return S_FALSE;
    const int bits = QzDecodedVideo_BitCountFor(request);
    if (!bits) return E_INVALIDARG;
    const int shift = ReduceShiftFor(request, i->width, i->height);
    // The same shifts as in Describe and ReduceToBottomUp; the three must round alike or the rows
    // would not match the record's size.
    const int width = i->width >> shift, height = i->height >> shift;
    QzFrameRecord described;
    Describe(frame, bits, shift, &described);
    CMappingOfQzMemoryToken mapping(buffer, QZTOKEN_ACCESS_WRITE);
    uint8_t* out = static_cast<uint8_t*>(mapping.Pointer());
    if (!out) return E_FAIL;
    if (mapping.DataSize() < static_cast<long>(described.imageSize)) return E_INVALIDARG;
    // A decoder that writes rows where they are asked fills the caller's
    // bottom-up picture at once.
    if (bits == 32 && !file_->IsStill() && described.stride == uint32_t(width) * 4) {
      // The picture's top row is the last one in a bottom-up buffer, and the negative stride steps
      // back towards its start. For 640 by 480 at 2560 bytes a row, the top row begins at 2560 *
      // 479 = 1226240.
      uint8_t* top = out + size_t(described.stride) * (height - 1);
      const HRESULT direct =
          shift ? file_->Source()->ReadVideoFrameReduced(index_, frame, shift, top, -ptrdiff_t(described.stride),
                                                         size_t(described.imageSize))
                : file_->Source()->ReadVideoFrameRows(index_, frame, top, -ptrdiff_t(described.stride),
                                                      size_t(described.imageSize));
      // E_NOTIMPL alone leads on to the path through picture_. Any other answer is final, so a
      // real decoding error is not tried a second time.
      if (direct != E_NOTIMPL) {
        // A success code other than S_OK brought no picture, and is passed on as S_FALSE.
        if (direct != S_OK) return FAILED(direct) ? direct : S_FALSE;
        if (file_->Source()->WritesOpaque()) described.flags |= QZFRAMERECORD_OPAQUE;
        if (record) *record = described;
        if (written) *written = static_cast<int32_t>(described.imageSize);
        return S_OK;
      }
    }
    // Full size even for a reduced request, because the averaging reads the unreduced pixels.
    const size_t topDownBytes = QzBgraFrameBytes(i->width, i->height);
    try {
      // The buffer is kept between reads and allocated again when its size differs, as it does
      // after MakeStill has emptied it.
      if (picture_.size() != topDownBytes) picture_.assign(topDownBytes, 0);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    // A still answers every frame with its one picture.
    HRESULT hr = file_->Source()->ReadVideoFrame(index_, file_->IsStill() ? 0 : frame, picture_.data(), topDownBytes);
    if (hr != S_OK) return FAILED(hr) ? hr : S_FALSE;
    // Both routines read picture_ and write bottom-up rows at the described stride; the shift
    // alone decides between them.
    if (shift) ReduceToBottomUp(*i, bits, shift, described.stride, out);
    else ToBottomUp(*i, bits, described.stride, out);
    // The rows copied as the source wrote them keep its opaque alpha.
    if (!shift && bits == 32 && file_->Source()->WritesOpaque()) described.flags |= QZFRAMERECORD_OPAQUE;
    if (record) *record = described;
    if (written) *written = static_cast<int32_t>(described.imageSize);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFrameRate(double* rate) override {
    if (!rate) return E_POINTER;
    Held held(file_);
    if (!file_->Info(index_)) return E_UNEXPECTED;
    *rate = file_->FrameRate(index_);
    return S_OK;
  }

 private:
  void FillDelivered(_QZFILESTREAMFORMATINFOv2* record) const override {
    // The stream's format is described at 32 bits. Other bit counts and reductions show in the
    // frame record that Describe fills for a request.
    file_->FillDeliveredFormat(index_, QzSampleLayout::Float32, 32, record);
  }
  // A still has no end, whatever its length says; for other streams the last valid frame is length
  // - 1.
  bool PastEnd(const QzDecodedStreamInfo& i, int64_t frame) const { return !file_->IsStill() && frame >= i.length; }

  // The still's picture as ReadFrame writes it for the description.
  HRESULT MakeStill(const QzDecodedStreamInfo& i, const QzFrameRecord& described) {
    const size_t topDownBytes = QzBgraFrameBytes(i.width, i.height);
    try {
      if (picture_.size() != topDownBytes) picture_.assign(topDownBytes, 0);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    // Frame 0 is the still's one picture, as in ReadFrame.
    HRESULT hr = file_->Source()->ReadVideoFrame(index_, 0, picture_.data(), topDownBytes);
    if (hr != S_OK) return FAILED(hr) ? hr : S_FALSE;
    QzLentPicture* still = QzLentPicture::Create(described.imageSize);
    if (!still) return E_OUTOFMEMORY;
    // Has to come before picture_ is emptied below, since it is the source of the rows.
    ToBottomUp(i, kLentBits, described.stride, still->Data());
    // Stored once the rows are complete, so still_ is either null or a finished picture.
    still_ = still;
    // The lent picture stands for the still from now on; a read in another
    // layout decodes again.
    std::vector<uint8_t>().swap(picture_);
    return S_OK;
  }

  // Builds the record from the delivered format at full size, then shrinks the header, stride and
  // image size when a reduction applies.
  void Describe(int64_t frame, int bits, int shift, QzFrameRecord* record) const {
    _QZFILESTREAMFORMATINFOv2 own{};
    file_->FillDeliveredFormat(index_, QzSampleLayout::Float32, bits, &own);
    std::memset(record, 0, sizeof(*record));
    record->frame = frame;
    // The scale actually delivered, not the one asked for: a request of 0.3 becomes two halvings
    // and is recorded as 0.25.
    record->scale = std::ldexp(1.0, -shift);
    record->extension = own.extension.video;
    record->header = own.format.header;
    record->imageSize = own.format.header.biSizeImage;
    record->stride = QzFrameStride(bits, own.format.header.biWidth);
    if (shift) {
      BITMAPINFOHEADER& h = record->header;
      h.biWidth >>= shift;
      // The magnitude is shifted and the sign put back, because shifting a negative number rounds
      // away from zero: -5 >> 1 is -3, while the picture has 5 >> 1 = 2 rows.
      h.biHeight = h.biHeight < 0 ? -((-h.biHeight) >> shift) : h.biHeight >> shift;
      record->stride = QzFrameStride(bits, h.biWidth);
      // Image size follows from the new stride and row count, and ReadFrame checks the caller's
      // buffer against it.
      h.biSizeImage = record->stride * static_cast<uint32_t>(std::abs(h.biHeight));
      record->imageSize = h.biSizeImage;
    }
  }

  // The decoder's full picture averaged down `shift` halvings (each pixel
  // the mean of the square it covers, rounded) into bottom-up rows.
  void ReduceToBottomUp(const QzDecodedStreamInfo& i, int bits, int shift, uint32_t stride, uint8_t* out) const {
    // Sizes round down, so columns and rows that do not fill a whole square are left out: a width
    // of 101 at one halving gives 50 pixels and column 100 is not read.
    const int factor = 1 << shift, width = i.width >> shift, height = i.height >> shift;
    const size_t row = size_t(i.width) * 4;
    // Half the area is added before the shift to round to nearest: four values summing to 10 give
    // (10 + 2) >> 2 = 3, where the mean is 2.5.
    const int area = factor * factor, half = area / 2;
    for (int y = 0; y < height; ++y) {
      // The first output row from the top goes to the end of the buffer, which turns the picture
      // over while it is reduced.
      uint8_t* dst = out + size_t(height - 1 - y) * stride;
      const uint8_t* band = picture_.data() + size_t(y) * factor * row;
      for (int x = 0; x < width; ++x, dst += bits / 8) {
        // At the largest reduction a sum covers 64 pixels, at most 64 * 255 = 16320, well within
        // an int.
        int sum[4] = {};
        for (int r = 0; r < factor; ++r) {
          const uint8_t* p = band + size_t(r) * row + size_t(x) * factor * 4;
          for (int k = 0; k < factor; ++k, p += 4)
            for (int c = 0; c < 4; ++c) sum[c] += p[c];
        }
        // The shift by 2 * shift divides by the area. For 24 bits the fourth sum is left
        // unwritten.
        for (int c = 0; c < bits / 8; ++c) dst[c] = static_cast<uint8_t>((sum[c] + half) >> (2 * shift));
      }
    }
  }

  // Turns the full-size picture over, reading from its last row upwards while the output runs
  // forwards.
  void ToBottomUp(const QzDecodedStreamInfo& i, int bits, uint32_t stride, uint8_t* out) const {
    const size_t row = size_t(i.width) * 4;
    for (int y = 0; y < i.height; ++y) {
      const uint8_t* src = picture_.data() + size_t(i.height - 1 - y) * row;
      uint8_t* dst = out + size_t(y) * stride;
      if (bits == 32) {
        // Copies the pixels alone; bytes between the row's end and the stride, if there are some,
        // stay as they were.
        std::memcpy(dst, src, row);
        continue;
      }
      // At 24 bits the first three bytes of each pixel are kept in their order and the fourth is
      // dropped.
      for (int x = 0; x < i.width; ++x, src += 4, dst += 3) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
      }
    }
  }

  static constexpr int kLentBits = 32;
  std::vector<uint8_t> picture_;     // the decoder's top-down picture
  // Holds one reference, and is not replaced once set.
  QzLentPicture* still_ = nullptr;  // a still's picture as lent, made at the first lend
};

}  // namespace

// The result pointer is written without a check, so it must be valid; it is null when memory runs
// out.
HRESULT QzDecodedAudio_Create(QzDecodedFile* file, int32_t index, QzSampleLayout layout, QzDecodedStreamBase** out) {
  *out = new (std::nothrow) DecodedAudio(file, index, layout);
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Follows the same contract as QzDecodedAudio_Create.
HRESULT QzDecodedVideo_Create(QzDecodedFile* file, int32_t index, QzDecodedStreamBase** out) {
  *out = new (std::nothrow) DecodedVideo(file, index);
  return *out ? S_OK : E_OUTOFMEMORY;
}
