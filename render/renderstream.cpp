#include "render/renderstream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <new>
#include <utility>
#include <vector>

#include "kernel/audio/qzaudioresample.h"
#include "kernel/audio/qzaudiosamples.h"
#include "kernel/base/qzrefcounted.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/vocabulary/results.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/mixer/audioproperties.h"
#include "model/services/audioengine.h"
#include "video/projectframes.h"

namespace {

constexpr int32_t kMasterBus = -1;
constexpr int32_t kMixBlockFrames = 8192;

DWORD FourCC(char a, char b, char c, char d) {
  return DWORD(uint8_t(a)) | DWORD(uint8_t(b)) << 8 | DWORD(uint8_t(c)) << 16 | DWORD(uint8_t(d)) << 24;
}

// Holds the stream's frame lock for a scope.
class FrameLock {
 public:
  explicit FrameLock(HANDLE semaphore) : semaphore_(semaphore) { WaitForSingleObject(semaphore_, INFINITE); }
  ~FrameLock() { ReleaseSemaphore(semaphore_, 1, nullptr); }

 private:
  HANDLE semaphore_;
};

class RenderStream final
    : public QzComObject<IQzReadVideoRenderStream, IID_IQzReadVideoRenderStream, IID_IQzReadStream> {
 public:
  RenderStream(QZPROJECT* project, const BITMAPINFOHEADER& header, const tQZVIDEOEXTENSION& extension, int64_t first,
               int64_t count)
      : project_(project), header_(header), extension_(extension), first_(first), count_(count) {
    lock_ = CreateSemaphoreW(nullptr, 1, 1, nullptr);
    if (extension_.size == 0) extension_.size = sizeof(tQZVIDEOEXTENSION);
    header_.biHeight = std::abs(header_.biHeight);
    header_.biSizeImage = VideoFrame_GetImageSize(header_);
    lookAhead_ = VideoEngine_RenderLookAhead();
  }
  bool Ok() const { return lock_ != nullptr; }
  // The first frames are asked for as the stream is made, so that they are
  // under way when the writer starts.
  void QueueFirstFrames() {
    if (lookAhead_ <= 0) return;
    FrameLock hold(lock_);
    nextQueued_ = 0;
    QueueUpTo(lookAhead_);
  }

  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass** c) override {
    if (c) *c = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetFile(IQzReadFile** f) override {
    if (f) *f = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetStreamFlags(int32_t* flags) override {
    if (!flags) return E_POINTER;
    *flags = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamId(int32_t* type, int32_t* ordinal, int32_t* stream) override {
    if (type) *type = QZSTREAM_VIDEO;
    if (ordinal) *ordinal = 0;
    if (stream) *stream = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetLength(int64_t* length) override {
    if (!length || extension_.frameRate <= 0) return E_FAIL;
    *length = int64_t(double(count_) * 1e7 / extension_.frameRate + 0.5);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStart(int64_t* start) override {
    if (!start) return E_POINTER;
    *start = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReservedC(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedD() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFrameCount(int64_t* frames) override {
    if (!frames) return E_POINTER;
    *frames = count_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    if (!format) return E_POINTER;
    FrameLock hold(lock_);
    HRESULT hr = QzFio_SetStreamFormatInfo(format, &header_, &extension_, 0);
    format->length = count_;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2* format) override { return GetFormat(format); }
  // The writer's choice: uncompressed RGB of 24 or 32 bits at the stream's size.
  HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    if (!format) return E_POINTER;
    const BITMAPINFOHEADER& h = format->format.header;
    if (format->type != QZSTREAM_VIDEO || h.biCompression != BI_RGB || (h.biBitCount != 24 && h.biBitCount != 32) ||
        h.biWidth != header_.biWidth || std::abs(h.biHeight) != header_.biHeight)
      return QZ_E_UNKNOWNFORMAT;
    FrameLock hold(lock_);
    header_.biBitCount = h.biBitCount;  // frames queued ahead are converted when they are taken
    header_.biSizeImage = VideoFrame_GetImageSize(header_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReservedG(DWORD, DWORD) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE LockFrame(int64_t frame, _qzmemorytoken* buffer, void** handle, QzFrameRecord* record,
                                      int32_t* bytes) override {
    if (buffer) *buffer = _qzmemorytoken{};
    if (handle) *handle = nullptr;
    if (record) std::memset(record, 0, sizeof(*record));
    if (bytes) *bytes = 0;
    if (frame < 0 || frame >= count_) return S_FALSE;
    WaitForSingleObject(lock_, INFINITE);  // held until UnlockFrame
    const uint32_t size = header_.biSizeImage;
    HRESULT hr = S_OK;
    try {
      pixels_.resize(size);
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
    if (SUCCEEDED(hr)) {
      IHash* key = TakeQueued(frame);
      hr = VideoEngine_CollectProjectFrameAs(project_, first_ + frame, key, header_, &extension_, pixels_.data(), size);
    }
    if (FAILED(hr)) {
      ReleaseSemaphore(lock_, 1, nullptr);
      return hr;
    }
    if (buffer) QzMemoryToken_Init(buffer, pixels_.data(), size);
    if (handle) *handle = pixels_.data();
    if (bytes) *bytes = int32_t(size);
    if (record) {
      record->frame = frame;
      record->scale = 1.0;
      record->imageSize = size;
      record->extension = extension_;
      record->header = header_;
      record->stride = QzFrameStride(header_.biBitCount, header_.biWidth);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UnlockFrame(void* handle) override {
    if (!handle || handle != pixels_.data()) return E_INVALIDARG;
    ReleaseSemaphore(lock_, 1, nullptr);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReadFrame(int64_t frame, const _QZFILESTREAMFORMATINFOv2*, _qzmemorytoken target,
                                      QzFrameRecord* record, int32_t* written) override {
    if (written) *written = 0;
    void* handle = nullptr;
    _qzmemorytoken token{};
    int32_t bytes = 0;
    HRESULT hr = LockFrame(frame, &token, &handle, record, &bytes);
    if (hr != S_OK) return hr;
    CMappingOfQzMemoryToken map(target, QZTOKEN_ACCESS_WRITE);
    if (map.Pointer() && target.size >= uint32_t(bytes)) {
      std::memcpy(map.Pointer(), pixels_.data(), size_t(bytes));
      if (written) *written = bytes;
    } else {
      hr = E_INVALIDARG;
    }
    UnlockFrame(handle);
    return hr;
  }

 private:
  ~RenderStream() override {
    DropQueued();
    if (lock_) CloseHandle(lock_);
  }
  // Under the frame lock: keeps the frames after `frame` queued on the
  // engine's render threads up to the look-ahead, and hands out the key of
  // `frame`'s own job (null when it has none: the caller renders it). A
  // jump out of order gives up what was queued.
  IHash* TakeQueued(int64_t frame) {
    if (lookAhead_ <= 0) return nullptr;
    while (!queued_.empty() && queued_.front().first < frame) {
      VideoEngine_DropProjectFrame(queued_.front().second);
      queued_.pop_front();
    }
    if ((queued_.empty() && nextQueued_ != frame) || (!queued_.empty() && queued_.front().first != frame)) {
      DropQueued();
      nextQueued_ = frame;
    }
    QueueUpTo(frame + lookAhead_);
    if (queued_.empty() || queued_.front().first != frame) return nullptr;
    IHash* key = queued_.front().second;
    queued_.pop_front();
    return key;
  }
  // Asks for the frames from the next one not asked for up to `last`.
  void QueueUpTo(int64_t last) {
    while (nextQueued_ < count_ && nextQueued_ <= last) {
      IHash* key = nullptr;
      if (FAILED(VideoEngine_QueueProjectFrameAs(project_, first_ + nextQueued_, header_, &extension_, &key)))
        key = nullptr;
      try {
        queued_.emplace_back(nextQueued_, key);
      } catch (const std::bad_alloc&) {
        VideoEngine_DropProjectFrame(key);
        return;
      }
      ++nextQueued_;
    }
  }
  void DropQueued() {
    for (auto& [frame, key] : queued_) VideoEngine_DropProjectFrame(key);
    queued_.clear();
    nextQueued_ = -1;
  }
  QZPROJECT* project_;
  BITMAPINFOHEADER header_;
  tQZVIDEOEXTENSION extension_;
  int64_t first_;
  int64_t count_;
  HANDLE lock_ = nullptr;
  std::vector<uint8_t> pixels_;
  int32_t lookAhead_ = 0;
  std::deque<std::pair<int64_t, IHash*>> queued_;  // frames asked for ahead, in order
  int64_t nextQueued_ = -1;
};

class MixdownStream final : public QzComObject<IQzReadAudioStream, IID_IQzReadAudioStream, IID_IQzReadStream> {
 public:
  MixdownStream(QZPROJECT* project, const _qzwaveformat& format, int64_t first, int64_t frames, uint32_t mixRate)
      : project_(project), format_(format), first_(first), frames_(frames), mixRate_(mixRate) {}

  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass** c) override {
    if (c) *c = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetFile(IQzReadFile** f) override {
    if (f) *f = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetStreamFlags(int32_t* flags) override {
    if (!flags) return E_POINTER;
    *flags = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamId(int32_t* type, int32_t* ordinal, int32_t* stream) override {
    if (type) *type = QZSTREAM_AUDIO;
    if (ordinal) *ordinal = 0;
    if (stream) *stream = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetLength(int64_t* length) override {
    if (!length) return E_POINTER;
    *length = format_.sampleRate ? int64_t(double(frames_) * 1e7 / format_.sampleRate + 0.5) : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStart(int64_t* start) override {
    if (!start) return E_POINTER;
    *start = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReservedC(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedD() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSampleCount(int64_t* samples) override {
    if (!samples) return E_POINTER;
    *samples = frames_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetBlockAlign(int32_t* bytes) override {
    if (!bytes) return E_POINTER;
    *bytes = format_.blockAlign;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    if (!format) return E_POINTER;
    std::memset(format, 0, sizeof(*format));
    format->size = QZFILESTREAMFORMATINFO_SIZE;
    format->type = QZSTREAM_AUDIO;
    format->length = frames_;
    format->format.wave = format_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2* format) override { return GetFormat(format); }
  // Integer PCM or float of the stream's rate and channels.
  HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    if (!format) return E_POINTER;
    const _qzwaveformat& w = format->format.wave;
    if (format->type != QZSTREAM_AUDIO || w.sampleRate != format_.sampleRate || w.channels != format_.channels ||
        w.sampleType == QZSAMPLE_NONE)
      return QZ_E_UNKNOWNFORMAT;
    format_ = w;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReadSamples(int64_t position, _qzmemorytoken buffer, int32_t frames,
                                        int32_t* read) override {
    if (read) *read = 0;
    if (position < 0 || frames < 0) return E_INVALIDARG;
    if (position >= frames_) return S_FALSE;
    const AudioEngine_RenderCallbacks* engine = AudioEngine_GetRenderCallbacks();
    if (!engine || !engine->render) return E_NOTIMPL;
    frames = int32_t(std::min<int64_t>(frames, frames_ - position));
    CMappingOfQzMemoryToken map(buffer, QZTOKEN_ACCESS_WRITE);
    uint8_t* out = static_cast<uint8_t*>(map.Pointer());
    if (!out || buffer.size < uint32_t(frames) * format_.blockAlign) return E_INVALIDARG;
    const QzSampleType type = QzSampleType(format_.sampleType);
    try {
      mix_.resize(size_t(kMixBlockFrames) * format_.channels);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    HRESULT hr = mixRate_ && mixRate_ != format_.sampleRate ? ReadResampled(engine, position, out, frames, type)
                                                            : ReadAtMixRate(engine, position, out, frames, type);
    if (FAILED(hr)) return hr;
    if (read) *read = frames;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDirectReadInfo(int64_t*, int64_t*, HANDLE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReleaseDirectRead(HANDLE) override { return S_OK; }

 private:
  ~MixdownStream() override {
    const AudioEngine_RenderCallbacks* engine = AudioEngine_GetRenderCallbacks();
    if (engine && engine->finished) engine->finished(project_);
    if (resampler_) QzAudio_Resample2Close(resampler_);
  }
  // The master mix of `n` frames at the mix's rate from `at` (mix frames) into `mix`.
  HRESULT Mix(const AudioEngine_RenderCallbacks* engine, int64_t at, float* mix, int32_t n) {
    std::fill(mix, mix + size_t(n) * format_.channels, 0.0f);
    if (at + n <= 0) return S_OK;
    if (at < 0) {  // before the timeline: silence
      const int32_t skip = int32_t(-at);
      return engine->render(nullptr, project_, kMasterBus, 0, mix + size_t(skip) * format_.channels, n - skip,
                            format_.channels);
    }
    return engine->render(nullptr, project_, kMasterBus, at, mix, n, format_.channels);
  }
  HRESULT ReadAtMixRate(const AudioEngine_RenderCallbacks* engine, int64_t position, uint8_t* out, int32_t frames,
                        QzSampleType type) {
    for (int32_t done = 0; done < frames;) {
      const int32_t n = std::min(kMixBlockFrames, frames - done);
      HRESULT hr = Mix(engine, first_ + position + done, mix_.data(), n);
      if (SUCCEEDED(hr))
        hr = QzAudio_Copy(out + size_t(done) * format_.blockAlign, type, mix_.data(), QZSAMPLE_FLOAT32, uint32_t(n),
                          format_.channels, 1.0f);
      if (FAILED(hr)) return hr;
      done += n;
    }
    return S_OK;
  }
  // The resampler set for output frame `position`: its history is the mix
  // just before the input time of that frame, its origin the time's fraction.
  HRESULT SeekResampler(const AudioEngine_RenderCallbacks* engine, int64_t position) {
    const double ratio = double(format_.sampleRate) / double(mixRate_);
    HRESULT hr = resampler_ ? QzAudio_Resample2ResetEx(resampler_, QZSAMPLE_FLOAT32, format_.channels, ratio,
                                                       QZRESAMPLE_QUALITY_BEST)
                            : QzAudio_Resample2OpenEx(QZSAMPLE_FLOAT32, format_.channels, ratio,
                                                      QZRESAMPLE_QUALITY_BEST, &resampler_);
    if (FAILED(hr)) return hr;
    // Exact in whole numbers: output frame f lies at mix frame f * mixRate / outputRate.
    const int64_t output = first_ + position;
    const int64_t scaled = output * int64_t(mixRate_);
    const int64_t whole = scaled / int64_t(format_.sampleRate);
    const double origin = double(scaled % int64_t(format_.sampleRate)) / double(format_.sampleRate);
    const uint32_t history = QzAudio_Resample2GetHistoryFrames(resampler_);
    std::vector<float> past;
    try {
      past.resize(size_t(history) * format_.channels);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    for (uint32_t done = 0; SUCCEEDED(hr) && done < history;) {
      const int32_t n = int32_t(std::min<uint32_t>(uint32_t(kMixBlockFrames), history - done));
      hr = Mix(engine, whole - int64_t(history) + done, past.data() + size_t(done) * format_.channels, n);
      done += uint32_t(n);
    }
    if (SUCCEEDED(hr) && history) hr = QzAudio_Resample2SetHistory(resampler_, past.data(), history);
    if (SUCCEEDED(hr)) hr = QzAudio_Resample2SetOrigin(resampler_, origin);
    mixAt_ = whole;
    nextOutput_ = position;
    return hr;
  }
  HRESULT ReadResampled(const AudioEngine_RenderCallbacks* engine, int64_t position, uint8_t* out, int32_t frames,
                        QzSampleType type) {
    if (!resampler_ || position != nextOutput_) {
      const HRESULT hr = SeekResampler(engine, position);
      if (FAILED(hr)) return hr;
    }
    try {
      resampled_.resize(size_t(frames) * format_.channels);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    for (int32_t made = 0; made < frames;) {
      const int64_t need = QzAudio_Resample2GetSrcFromDst(resampler_, frames - made);
      const int32_t n = int32_t(std::clamp<int64_t>(need, 1, kMixBlockFrames));
      HRESULT hr = Mix(engine, mixAt_, mix_.data(), n);
      if (FAILED(hr)) return hr;
      mixAt_ += n;
      const int32_t got = QzAudio_Resample2Process(resampler_, mix_.data(), uint32_t(n),
                                                   resampled_.data() + size_t(made) * format_.channels,
                                                   uint32_t(frames - made));
      if (got < 0) return E_FAIL;
      made += got;
    }
    nextOutput_ = position + frames;
    return QzAudio_Copy(out, type, resampled_.data(), QZSAMPLE_FLOAT32, uint32_t(frames), format_.channels, 1.0f);
  }
  QZPROJECT* project_;
  _qzwaveformat format_;
  int64_t first_;
  int64_t frames_;
  uint32_t mixRate_;  // the project's; another output rate is resampled to
  std::vector<float> mix_;
  QZRESAMPLE2 resampler_ = nullptr;
  std::vector<float> resampled_;
  int64_t mixAt_ = 0;        // the next mix frame the resampler takes
  int64_t nextOutput_ = -1;  // the output frame that follows without a seek
};

}  // namespace

bool VideoFrame_IsYUVFourCC(DWORD fourcc) {
  return fourcc == FourCC('U', 'Y', 'V', 'Y') || fourcc == FourCC('Y', 'U', 'Y', 'V') ||
         fourcc == FourCC('v', '2', '1', '0') || fourcc == FourCC('I', '4', '2', '0');
}

uint32_t VideoFrame_GetImageSize(const BITMAPINFOHEADER& header) {
  const uint32_t width = uint32_t(header.biWidth), height = uint32_t(std::abs(header.biHeight));
  const DWORD c = header.biCompression;
  if (c == FourCC('U', 'Y', 'V', 'Y') || c == FourCC('Y', 'U', 'Y', 'V')) return width * 2 * height;
  if (c == FourCC('I', '4', '2', '0')) return width * height + 2 * ((width + 1) / 2) * ((height + 1) / 2);
  if (c == FourCC('v', '2', '1', '0')) return ((width + 47) / 48) * 128 * height;
  return ((uint32_t(header.biBitCount) * width + 31) / 32) * 4 * height;
}

HRESULT RenderStream_Create(QZPROJECT* project, const BITMAPINFOHEADER& header, const tQZVIDEOEXTENSION& extension,
                            int64_t firstFrame, int64_t frameCount, IQzReadVideoRenderStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  if (!project || extension.frameRate <= 0 || header.biWidth <= 0 || header.biHeight == 0) return E_INVALIDARG;
  if (frameCount <= 0)
    frameCount = int64_t(std::floor(double(Project_GetLength(project)) * 1e-7 * extension.frameRate + 0.5));
  RenderStream* s = new (std::nothrow) RenderStream(project, header, extension, firstFrame, frameCount);
  if (!s) return E_OUTOFMEMORY;
  if (!s->Ok()) {
    s->Release();
    return E_OUTOFMEMORY;
  }
  s->QueueFirstFrames();
  *stream = s;
  return S_OK;
}

HRESULT MixdownStream_Create(QZPROJECT* project, const WAVEFORMATEX& format, int64_t firstSample, int64_t frames,
                             IQzReadAudioStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  if (!project || frames < 0) return E_INVALIDARG;
  _qzwaveformat qz{};
  HRESULT hr = qz.InitAsWfx(&format, sizeof(WAVEFORMATEX) + (format.wFormatTag == WAVE_FORMAT_PCM ? 0 : format.cbSize));
  if (FAILED(hr)) return hr;
  WAVEFORMATEX mix{}, file{};
  const uint32_t mixRate = SUCCEEDED(Project_GetAudioFormats(project, &mix, &file)) ? mix.nSamplesPerSec : 0;
  *stream = new (std::nothrow) MixdownStream(project, qz, firstSample, frames, mixRate);
  return *stream ? S_OK : E_OUTOFMEMORY;
}
