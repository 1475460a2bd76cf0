// The audio stream of QzMediaFile: interleaved samples read from the stream's
// byte runs and brought to the delivered little-endian form, or decoded from
// the DV frames that carry them.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "kernel/fileio/dvcodecservice.h"

#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/readers/mediastreams.h"
#include "kernel/fileio/readers/readstreamcom.h"
#include "kernel/vocabulary/results.h"

namespace {

void SwapSamples(uint8_t* p, int64_t bytes, int sampleBytes) {
  for (int64_t i = 0; i + sampleBytes <= bytes; i += sampleBytes)
    for (int a = 0, b = sampleBytes - 1; a < b; ++a, --b) {
      const uint8_t t = p[i + a];
      p[i + a] = p[i + b];
      p[i + b] = t;
    }
}

class AudioStream final : public QzReadAudioStreamCom<QzMediaStreamBase, QzMediaFile> {
 public:
  AudioStream(QzMediaFile* file, int32_t index) : QzReadAudioStreamCom(file, index) {}

  HRESULT STDMETHODCALLTYPE GetSampleCount(int64_t* samples) override {
    if (!samples) return E_POINTER;
    Held held(file_);
    const QzParsedStream* s = file_->Stream(index_);
    if (!s) return E_UNEXPECTED;
    *samples = s->audio.totalBytes / s->audio.wave.blockAlign;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetBlockAlign(int32_t* bytes) override {
    if (!bytes) return E_POINTER;
    Held held(file_);
    const QzParsedStream* s = file_->Stream(index_);
    if (!s) return E_UNEXPECTED;
    *bytes = s->audio.wave.blockAlign;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2* format) override { return GetFormat(format); }
  HRESULT STDMETHODCALLTYPE ReadSamples(int64_t position, _qzmemorytoken buffer, int32_t frames,
                                        int32_t* read) override {
    if (read) *read = 0;
    if (position < 0 || frames < 0) return E_INVALIDARG;
    Held held(file_);
    const QzParsedStream* s = file_->Stream(index_);
    if (!s) return E_UNEXPECTED;
    const QzParsedAudio& a = s->audio;
    const int64_t total = a.totalBytes / a.wave.blockAlign;
    if (position >= total || frames == 0) return position >= total ? S_FALSE : S_OK;
    int64_t count = frames;
    if (count > total - position) count = total - position;
    const int64_t bytes = count * a.wave.blockAlign;
    CMappingOfQzMemoryToken mapping(buffer, QZTOKEN_ACCESS_WRITE);
    uint8_t* out = static_cast<uint8_t*>(mapping.Pointer());
    if (!out) return E_FAIL;
    if (mapping.DataSize() < bytes) return E_INVALIDARG;
    HRESULT hr = a.coding == QzSampleCoding::kDVFrames ? ReadDV(a, position, count, out)
                                                        : ReadBytes(a, position * a.wave.blockAlign, out, bytes);
    if (FAILED(hr)) return hr;
    Decode(a, out, bytes);
    if (read) *read = static_cast<int32_t>(count);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDirectReadInfo(int64_t* dataOffset, int64_t* dataSize, HANDLE* file) override {
    if (!dataOffset || !dataSize || !file) return E_POINTER;
    *file = INVALID_HANDLE_VALUE;
    Held held(file_);
    const QzParsedStream* s = file_->Stream(index_);
    if (!s) return E_UNEXPECTED;
    // Only one run of samples stored as delivered can be read straight from the file.
    if (!s->audio.contiguous() || s->audio.coding != QzSampleCoding::kAsStored) return E_NOTIMPL;
    // The file's one lent handle: it stays open for the next read.
    HANDLE own = file_->LendHandle();
    if (own == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      return error ? HRESULT_FROM_WIN32(error) : E_OUTOFMEMORY;
    }
    *dataOffset = s->audio.segments.front().fileOffset;
    *dataSize = s->audio.totalBytes;
    *file = own;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReleaseDirectRead(HANDLE file) override {
    if (file == INVALID_HANDLE_VALUE || file == nullptr) return S_OK;
    {
      Held held(file_);
      if (file_->TakeBackHandle(file)) return S_OK;
    }
    return CloseHandle(file) ? S_OK : HRESULT_FROM_WIN32(GetLastError());
  }

 private:
  ~AudioStream() override = default;
  void FillDelivered(_QZFILESTREAMFORMATINFOv2* record) const override { file_->FillFormat(index_, record); }

  // `bytes` of the stream from stream byte `first`, across its runs.
  HRESULT ReadBytes(const QzParsedAudio& a, int64_t first, uint8_t* out, int64_t bytes) const {
    size_t lo = 0, hi = a.segments.size();
    while (hi - lo > 1) {  // the last run starting at or before `first`
      const size_t mid = (lo + hi) / 2;
      if (a.segments[mid].firstByte <= first) lo = mid; else hi = mid;
    }
    for (size_t i = lo; bytes > 0 && i < a.segments.size(); ++i) {
      const QzByteSegment& seg = a.segments[i];
      const int64_t into = first - seg.firstByte;
      int64_t n = seg.bytes - into;
      if (n > bytes) n = bytes;
      while (n > 0) {
        const uint32_t step = n > (1 << 30) ? (1u << 30) : static_cast<uint32_t>(n);
        HRESULT hr = file_->Access().ReadAt(seg.fileOffset + (first - seg.firstByte), out, step);
        if (FAILED(hr)) return hr;
        out += step;
        first += step;
        bytes -= step;
        n -= step;
      }
    }
    return bytes == 0 ? S_OK : QZ_E_MALFORMED;
  }
  // `count` sample frames from sample frame `first`, frame by frame; a frame
  // the codec cannot decode (a damaged header) is silence.
  HRESULT ReadDV(const QzParsedAudio& a, int64_t first, int64_t count, uint8_t* out) {
    IQzDVCodecService* codec = QzFio_GetDVCodecService();
    if (!codec) return QZ_E_NOCODEC;
    const std::vector<QzDVAudioFrame>& frames = a.dv.frames;
    // The last frame starting at or before `first`.
    size_t f = size_t(std::upper_bound(frames.begin(), frames.end(), first,
                                       [](int64_t s, const QzDVAudioFrame& x) { return s < x.firstSample; }) -
                      frames.begin()) - 1;
    const int frameBytes = a.wave.blockAlign;
    for (; count > 0 && f < frames.size(); ++f) {
      const QzDVAudioFrame& frame = frames[f];
      const int64_t into = first - frame.firstSample;
      const int64_t n = std::min<int64_t>(count, frame.samples - into);
      const int16_t* samples = nullptr;
      if (!frame.silent) {
        HRESULT hr = DecodeFrame(codec, a, f, &samples);
        if (FAILED(hr)) return hr;
      }
      if (samples) std::memcpy(out, samples + into * 2, size_t(n * frameBytes));
      else std::memset(out, 0, size_t(n * frameBytes));
      out += n * frameBytes;
      first += n;
      count -= n;
    }
    return count == 0 ? S_OK : QZ_E_MALFORMED;
  }
  // The decoded sound of frame `f`, kept for the next read; null for a frame
  // the codec refuses.
  HRESULT DecodeFrame(IQzDVCodecService* codec, const QzParsedAudio& a, size_t f, const int16_t** samples) {
    *samples = nullptr;
    if (decodedFrame_ == int64_t(f)) {
      if (decodedGood_) *samples = decoded_.data();
      return S_OK;
    }
    decodedFrame_ = -1;
    try {
      frameBytes_.resize(a.dv.frameBytes);
      decoded_.resize(size_t(a.dv.mostSamples) * 2);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    const QzDVAudioFrame& frame = a.dv.frames[f];
    HRESULT hr = file_->Access().ReadAt(frame.offset, frameBytes_.data(), a.dv.frameBytes);
    if (FAILED(hr)) return hr;
    decodedGood_ = SUCCEEDED(codec->ExtractAudio(frameBytes_.data(), a.dv.frameBytes, a.dv.layout, frame.samples,
                                                 decoded_.data()));
    decodedFrame_ = int64_t(f);
    if (decodedGood_) *samples = decoded_.data();
    return S_OK;
  }
  static void Decode(const QzParsedAudio& a, uint8_t* p, int64_t bytes) {
    if (a.coding == QzSampleCoding::kBigEndian) {
      SwapSamples(p, bytes, QzSampleType_Bytes(static_cast<QzSampleType>(a.wave.sampleType)));
    } else if (a.coding == QzSampleCoding::kSigned8) {
      for (int64_t i = 0; i < bytes; ++i) p[i] ^= 0x80;
    }
  }

  // The last DV frame decoded, under the file's lock.
  int64_t decodedFrame_ = -1;
  bool decodedGood_ = false;
  std::vector<uint8_t> frameBytes_;
  std::vector<int16_t> decoded_;
};

}  // namespace

HRESULT QzAudioStream_Create(QzMediaFile* file, int32_t index, QzMediaStreamBase** stream) {
  *stream = new (std::nothrow) AudioStream(file, index);
  return *stream ? S_OK : E_OUTOFMEMORY;
}
