#include "media/readers/nestedproject.h"

#include <strsafe.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/qzpathname.h"
#include "media/audioproxy.h"
#include "media/mediaresult.h"

namespace {

constexpr int kPathChars = MAX_PATH;

INestedProjectHost* g_host = nullptr;
int32_t g_maxDepth = kNestedProjectDefaultMaxDepth;
volatile LONG g_pendingReport = 0;
DWORD g_guiThread = 0;

// The proxy paths of the live nested audio streams, to keep names unique.
std::mutex g_proxyLock;
std::vector<std::wstring> g_proxyNames;

bool ProxyNameInUse(const std::wstring& name) {
  std::lock_guard<std::mutex> hold(g_proxyLock);
  return std::find(g_proxyNames.begin(), g_proxyNames.end(), name) != g_proxyNames.end();
}

int64_t FramesOf(int64_t length, double rate) {
  return rate > 0 ? static_cast<int64_t>(static_cast<double>(length) * 1e-7 * rate + 0.00001) : 0;
}
int64_t SamplesOf(int64_t length, uint32_t rate) {
  return static_cast<int64_t>(static_cast<double>(length) * 1e-7 * rate + 0.5);
}

class NestedFile;

class NestedVideoStream final : public IQzReadVideoStream {
 public:
  NestedVideoStream(NestedFile* file, IQzReadVideoRenderStream* render, const NestedProjectFacts& facts)
      : file_(file), render_(render), facts_(facts) {
    frames_ = FramesOf(facts.length, facts.extension.frameRate);
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IQzReadStream && iid != IID_IQzReadVideoStream) return E_NOINTERFACE;
    *out = static_cast<IQzReadVideoStream*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFile(IQzReadFile** file) override {
    if (file) *file = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetStreamFlags(int32_t* flags) override;
  HRESULT STDMETHODCALLTYPE GetStreamId(int32_t* type, int32_t* ordinal, int32_t* stream) override {
    if (type) *type = QZSTREAM_VIDEO;
    if (ordinal) *ordinal = 0;
    if (stream) *stream = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetLength(int64_t* length) override {
    if (!length) return E_POINTER;
    if (!(facts_.extension.frameRate > 0)) return E_FAIL;
    *length = static_cast<int64_t>(static_cast<double>(frames_) * 1e7 / facts_.extension.frameRate + 0.00001);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStart(int64_t* start) override {
    if (!start) return E_POINTER;
    *start = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReservedC(DWORD) override;
  HRESULT STDMETHODCALLTYPE ReservedD() override;
  HRESULT STDMETHODCALLTYPE GetFrameCount(int64_t* frames) override {
    if (!frames) return E_POINTER;
    *frames = frames_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2* format) override;
  HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2* format) override { return GetFormat(format); }
  HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2* format) override;
  HRESULT STDMETHODCALLTYPE GetFrameBufferSize(int64_t, const QzFrameRequest*, int32_t* bytes) override {
    if (!bytes) return E_POINTER;
    *bytes = static_cast<int32_t>(facts_.header.biSizeImage);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFrameInfo(int64_t frame, const QzFrameRequest*, QzFrameRecord* record) override {
    if (!record) return E_POINTER;
    std::memset(record, 0, sizeof(*record));
    record->frame = frame;
    record->scale = 1.0;
    record->extension = facts_.extension;
    record->header = facts_.header;
    record->imageSize = facts_.header.biSizeImage;
    record->stride = QzFrameStride(facts_.header.biBitCount, facts_.header.biWidth);
    return frame >= 0 && frame < frames_ ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE ReadFrame(int64_t frame, const QzFrameRequest* request, _qzmemorytoken buffer,
                                      QzFrameRecord* record, int32_t* written) override;
  HRESULT STDMETHODCALLTYPE ReservedE(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedF(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetPlaybackRate(double) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPlaybackRate(double*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFrameRate(double* rate) override {
    if (!rate) return E_POINTER;
    *rate = facts_.extension.frameRate;
    return S_OK;
  }

 private:
  ~NestedVideoStream() {
    if (render_) render_->Release();
  }
  volatile LONG refs_ = 1;
  NestedFile* file_;
  IQzReadVideoRenderStream* render_;
  NestedProjectFacts facts_;
  int64_t frames_ = 0;
};

class NestedAudioStream final : public IQzReadAudioStream, public IQzNestedAudioProxy {
 public:
  NestedAudioStream(NestedFile* file, const wchar_t* path, const NestedProjectFacts& facts)
      : file_(file), path_(path), facts_(facts) {
    samples_ = SamplesOf(facts.length, facts.audioFormat.sampleRate);
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IQzReadStream || iid == IID_IQzReadAudioStream)
      *out = static_cast<IQzReadAudioStream*>(this);
    else if (iid == IID_IQzNestedAudioProxy)
      *out = static_cast<IQzNestedAudioProxy*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass** fileClass) override {
    IQzReadAudioStream* proxy = Proxy();
    return proxy ? proxy->GetFileClass(fileClass) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE GetFile(IQzReadFile** file) override {
    if (file) *file = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetStreamFlags(int32_t* flags) override {
    if (!flags) return E_POINTER;
    *flags = 0;
    return proxyStream_ ? proxyStream_->GetStreamFlags(flags) : S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamId(int32_t* type, int32_t* ordinal, int32_t* stream) override;
  HRESULT STDMETHODCALLTYPE GetLength(int64_t* length) override {
    if (!length) return E_POINTER;
    if (facts_.audioFormat.sampleRate == 0) return E_FAIL;
    *length = static_cast<int64_t>(static_cast<double>(samples_) * 1e7 / facts_.audioFormat.sampleRate + 0.5);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStart(int64_t* start) override {
    if (!start) return E_POINTER;
    *start = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReservedC(DWORD word) override {
    IQzReadAudioStream* proxy = Proxy();
    return proxy ? proxy->ReservedC(word) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE ReservedD() override {
    IQzReadAudioStream* proxy = Proxy();
    return proxy ? proxy->ReservedD() : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE GetSampleCount(int64_t* samples) override {
    if (!samples) return E_POINTER;
    *samples = samples_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetBlockAlign(int32_t* bytes) override {
    if (!bytes) return E_POINTER;
    *bytes = facts_.audioFormat.blockAlign;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2* format) override { return Format(format, false); }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    return Format(format, true);
  }
  HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    IQzReadAudioStream* proxy = Proxy();
    if (!proxy) return E_FAIL;
    const HRESULT hr = proxy->SetFormat(format);
    if (SUCCEEDED(hr) && format) {
      format->length = samples_;
      format->format.wave = facts_.audioFormat;
    }
    return hr;
  }
  HRESULT STDMETHODCALLTYPE ReadSamples(int64_t position, _qzmemorytoken buffer, int32_t frames,
                                        int32_t* read) override {
    if (read) *read = 0;
    if (position < 0) return static_cast<HRESULT>(0x800A0026);
    IQzReadAudioStream* proxy = Proxy();
    return proxy ? proxy->ReadSamples(position, buffer, frames, read) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE GetDirectReadInfo(int64_t* offset, int64_t* size, HANDLE* file) override {
    IQzReadAudioStream* proxy = Proxy();
    return proxy ? proxy->GetDirectReadInfo(offset, size, file) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE ReleaseDirectRead(HANDLE file) override {
    if (file == INVALID_HANDLE_VALUE || !proxyStream_) return S_OK;
    return proxyStream_->ReleaseDirectRead(file);
  }
  // IQzNestedAudioProxy
  HRESULT STDMETHODCALLTYPE UpdateProxy(BOOL invalidate) override;

  const std::wstring& ProxyPath() const { return proxyPath_; }

 private:
  ~NestedAudioStream();
  HRESULT Format(_QZFILESTREAMFORMATINFOv2* format, bool native) {
    if (!format) return E_POINTER;
    IQzReadAudioStream* proxy = Proxy();
    if (!proxy) return E_FAIL;
    const HRESULT hr = native ? proxy->GetNativeFormat(format) : proxy->GetFormat(format);
    if (SUCCEEDED(hr)) {
      format->length = samples_;
      if (!native) format->format.wave = facts_.audioFormat;
    }
    return hr;
  }
  // The open proxy stream, opened (or its render asked for) on first need.
  IQzReadAudioStream* Proxy() {
    if (!proxyStream_) EnsureProxy(true);
    return proxyStream_;
  }
  HRESULT EnsureProxy(bool allowRender);
  HRESULT OpenProxy(const std::wstring& name);
  std::wstring ChooseName();

  volatile LONG refs_ = 1;
  NestedFile* file_;
  std::wstring path_;
  NestedProjectFacts facts_;
  int64_t samples_ = 0;
  std::wstring proxyPath_;
  IQzReadFile* proxyFile_ = nullptr;
  IQzReadAudioStream* proxyStream_ = nullptr;
  bool renderFailed_ = false;
};

class NestedFile final : public IQzReadFile {
 public:
  NestedFile(const wchar_t* path, int32_t depth) : path_(path), depth_(depth) {
    InitializeCriticalSection(&lock_);
    firstUse_ = depth == 0;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IQzReadFile) return E_NOINTERFACE;
    *out = static_cast<IQzReadFile*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFileText(wchar_t* buffer, int32_t capacity, int32_t) override {
    if (!buffer || capacity <= 0) return E_POINTER;
    return StringCchCopyW(buffer, capacity, L"Project file");
  }
  HRESULT STDMETHODCALLTYPE GetStreamText(wchar_t* buffer, int32_t capacity, int32_t stream, int32_t kind) override {
    if (!buffer || capacity <= 0) return E_POINTER;
    buffer[0] = 0;
    if (kind == QZTEXT_FORMAT_NAME) return GetFileText(buffer, capacity, kind);
    if (kind != QZTEXT_ATTRIBUTES) return S_FALSE;
    Guard g(this);
    if (!project_) return E_FAIL;
    if (stream == 0 && HasVideo())
      return StringCchPrintfW(buffer, capacity, L"%dx%dx%d", facts_.header.biWidth, facts_.header.biHeight,
                              facts_.header.biBitCount);
    if (stream == (HasVideo() ? 1 : 0) && HasAudio())
      return StringCchPrintfW(buffer, capacity, L"%u Hz, %u Bit, %u channels", facts_.audioFormat.sampleRate,
                              facts_.audioFormat.bitsPerSample, facts_.audioFormat.channels);
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE GetFileInfo(void*, int32_t, int32_t) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE GetStreamInfo(void*, int32_t, int32_t, int32_t) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE ReservedA(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Close() override {
    Guard g(this);
    open_ = false;
    reloadPending_ = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsOpen() override { return open_ ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE Open(DWORD, DWORD) override {
    Guard g(this);
    const HRESULT hr = project_ ? S_OK : Load();
    if (project_) open_ = true;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE SetPath(const wchar_t* path) override {
    if (!path) return E_POINTER;
    Guard g(this);
    path_ = path;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPath(wchar_t* buffer, int32_t capacity) override {
    if (!buffer || capacity <= 0) return E_POINTER;
    return StringCchCopyW(buffer, capacity, path_.c_str());
  }
  HRESULT STDMETHODCALLTYPE GetLength(int64_t* length) override {
    if (!length) return E_POINTER;
    *length = facts_.length;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamCount(int32_t* count) override {
    if (!count) return E_POINTER;
    Guard g(this);
    if (reloadPending_) Reload();
    *count = (HasVideo() ? 1 : 0) + (HasAudio() ? 1 : 0);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamTypeMask(int32_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStreamFormat(_QZFILESTREAMFORMATINFOv2* records, int32_t first,
                                            int32_t count) override {
    if (!records) return E_POINTER;
    Guard g(this);
    if (!project_) return E_FAIL;
    bool matched = false;
    for (int32_t i = 0; i < count; ++i) {
      _QZFILESTREAMFORMATINFOv2& r = records[i];
      const int32_t index = first + i;
      const uint32_t size = r.size ? r.size : QZFILESTREAMFORMATINFO_SIZE;
      if (index == 0 && HasVideo()) {
        std::memset(&r, 0, sizeof(r));
        r.size = size;
        r.type = QZSTREAM_VIDEO;
        r.format.header = facts_.header;
        r.extension.video = facts_.extension;
        r.length = FramesOf(facts_.length, facts_.extension.frameRate);
        matched = true;
      } else if (index == (HasVideo() ? 1 : 0) && HasAudio()) {
        std::memset(&r, 0, sizeof(r));
        r.size = size;
        r.type = QZSTREAM_AUDIO;
        r.format.wave = facts_.audioFormat;
        r.length = SamplesOf(facts_.length, facts_.audioFormat.sampleRate);
        matched = true;
      }
    }
    return matched ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE GetStreamType(int32_t stream, int32_t* type, int32_t* ordinal) override {
    Guard g(this);
    if (stream == 0 && HasVideo()) {
      if (type) *type = QZSTREAM_VIDEO;
    } else if (stream == (HasVideo() ? 1 : 0) && HasAudio()) {
      if (type) *type = QZSTREAM_AUDIO;
    } else {
      return E_FAIL;
    }
    if (ordinal) *ordinal = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamIndex(int32_t ordinal, int32_t type, int32_t* stream) override {
    if (!stream) return E_POINTER;
    Guard g(this);
    if (!project_) return E_FAIL;
    if (ordinal != 0) return E_INVALIDARG;
    if (type == QZSTREAM_AUDIO && HasAudio()) {
      *stream = HasVideo() ? 1 : 0;
      return S_OK;
    }
    if (type == QZSTREAM_VIDEO && HasVideo()) {
      *stream = 0;
      return S_OK;
    }
    return E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE OpenStream(IQzReadStream** stream, int32_t, int32_t index, DWORD,
                                       const _QZFILESTREAMFORMATINFOv2*) override;
  HRESULT STDMETHODCALLTYPE NegotiateStreamFormat(int32_t, DWORD, _QZFILESTREAMFORMATINFOv2* proposal) override {
    if (!proposal) return E_POINTER;
    Guard g(this);
    if (!project_) return E_FAIL;
    _qzwaveformat& w = proposal->format.wave;
    const _qzwaveformat& mine = facts_.audioFormat;
    if (w.channels == mine.channels && w.sampleRate == mine.sampleRate && w.bitsPerSample == mine.bitsPerSample)
      return S_OK;
    const uint16_t tag = w.formatTag;
    const uint32_t mask = w.channelMask;
    w = mine;
    w.formatTag = tag ? tag : mine.formatTag;
    w.channelMask = mask;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE GetMetadata(IQzReadMeta** meta) override {
    if (meta) *meta = nullptr;
    Guard g(this);
    // The nested project's markers and summary come with the render metadata supplier.
    return project_ ? E_NOTIMPL : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE ReservedB(DWORD* out, DWORD, DWORD) override {
    if (out) *out = 0;
    return E_NOTIMPL;
  }

  void Lock() { EnterCriticalSection(&lock_); }
  void Unlock() { LeaveCriticalSection(&lock_); }
  // Before a stream operation: the first use of a quick-loaded project loads it fully.
  void ReloadCheck() {
    if (!firstUse_) return;
    firstUse_ = false;
    if (project_) Unload();
    Open(0, 32);
  }
  void* Project() const { return project_; }
  void Forget(const void* stream) {
    Guard g(this);
    if (stream == static_cast<const void*>(video_)) video_ = nullptr;
    if (stream == static_cast<const void*>(audio_)) audio_ = nullptr;
  }
  class Guard {
   public:
    explicit Guard(NestedFile* f) : f_(f) { f_->Lock(); }
    ~Guard() { f_->Unlock(); }

   private:
    NestedFile* f_;
  };

 private:
  ~NestedFile() {
    open_ = false;
    Unload();
    DeleteCriticalSection(&lock_);
  }
  bool HasVideo() const { return project_ && facts_.length > 0 && facts_.videoTracks > 0; }
  bool HasAudio() const { return project_ && facts_.length > 0 && facts_.audioTracks > 0; }
  HRESULT Load() {
    if (project_) return S_OK;
    if (depth_ >= g_maxDepth || !g_host) return QZ_E_MEDIAOPEN;
    NestedProjectFacts facts{};
    void* project = nullptr;
    HRESULT hr = g_host->Load(path_.c_str(), depth_ + 1, firstUse_, &project, &facts);
    if (FAILED(hr)) {
      if (project) g_host->Unload(project);
      return hr;
    }
    if (!project) return E_FAIL;
    project_ = project;
    facts_ = facts;
    reloadPending_ = false;
    if (!firstUse_) InterlockedExchange(&g_pendingReport, 1);
    return hr;
  }
  void Unload() {
    if (!project_) return;
    g_host->Unload(project_);
    project_ = nullptr;
  }
  void Reload() {
    Unload();
    Load();
  }

  volatile LONG refs_ = 1;
  CRITICAL_SECTION lock_;
  std::wstring path_;
  int32_t depth_;
  bool firstUse_;
  bool open_ = false;
  bool reloadPending_ = false;
  void* project_ = nullptr;
  NestedProjectFacts facts_{};
  // The one stream object of each kind, weak: a stream holds its file.
  NestedVideoStream* video_ = nullptr;
  NestedAudioStream* audio_ = nullptr;
  friend class NestedVideoStream;
  friend class NestedAudioStream;
};

ULONG NestedVideoStream::AddRef() { return InterlockedIncrement(&refs_); }
ULONG NestedVideoStream::Release() {
  const ULONG left = InterlockedDecrement(&refs_);
  if (left == 0) {
    NestedFile* file = file_;
    file->Forget(this);
    delete this;
    file->Release();
  }
  return left;
}
HRESULT NestedVideoStream::GetStreamFlags(int32_t* flags) {
  NestedFile::Guard g(file_);
  return render_ ? render_->GetStreamFlags(flags) : E_FAIL;
}
HRESULT NestedVideoStream::ReservedC(DWORD word) {
  NestedFile::Guard g(file_);
  return render_ ? render_->ReservedC(word) : E_FAIL;
}
HRESULT NestedVideoStream::ReservedD() {
  NestedFile::Guard g(file_);
  return render_ ? render_->ReservedD() : E_FAIL;
}
HRESULT NestedVideoStream::GetFormat(_QZFILESTREAMFORMATINFOv2* format) {
  if (!format) return E_POINTER;
  NestedFile::Guard g(file_);
  std::memset(format, 0, sizeof(*format));
  format->size = QZFILESTREAMFORMATINFO_SIZE;
  return render_ ? render_->GetFormat(format) : E_FAIL;
}
HRESULT NestedVideoStream::SetFormat(_QZFILESTREAMFORMATINFOv2* format) {
  NestedFile::Guard g(file_);
  return render_ ? render_->SetFormat(format) : E_FAIL;
}
HRESULT NestedVideoStream::ReadFrame(int64_t frame, const QzFrameRequest* request, _qzmemorytoken buffer,
                                     QzFrameRecord* record, int32_t* written) {
  if (written) *written = 0;
  NestedFile::Guard g(file_);
  if (!render_) return E_FAIL;
  if (frame < 0 || frame >= frames_) return S_FALSE;
  _QZFILESTREAMFORMATINFOv2 requested{};
  requested.size = QZFILESTREAMFORMATINFO_SIZE;
  requested.type = QZSTREAM_VIDEO;
  requested.format.header = facts_.header;
  if (request && (request->flags & QZFRAMEREQUEST_USE_FORMAT)) {
    requested.format.header.biCompression = request->compression;
    requested.format.header.biBitCount = request->bitCount;
  }
  return render_->ReadFrame(frame, &requested, buffer, record, written);
}

ULONG NestedAudioStream::AddRef() { return InterlockedIncrement(&refs_); }
ULONG NestedAudioStream::Release() {
  const ULONG left = InterlockedDecrement(&refs_);
  if (left == 0) {
    NestedFile* file = file_;
    file->Forget(this);
    delete this;
    file->Release();
  }
  return left;
}
NestedAudioStream::~NestedAudioStream() {
  if (proxyStream_) proxyStream_->Release();
  if (proxyFile_) {
    proxyFile_->Close();
    proxyFile_->Release();
  }
  if (!proxyPath_.empty()) {
    std::lock_guard<std::mutex> hold(g_proxyLock);
    auto it = std::find(g_proxyNames.rbegin(), g_proxyNames.rend(), proxyPath_);
    if (it != g_proxyNames.rend()) g_proxyNames.erase(std::next(it).base());
  }
}
HRESULT NestedAudioStream::GetStreamId(int32_t* type, int32_t* ordinal, int32_t* stream) {
  if (type) *type = QZSTREAM_AUDIO;
  if (ordinal) *ordinal = 0;
  if (stream) {
    int32_t count = 0;
    file_->GetStreamCount(&count);
    *stream = count == 2 ? 1 : 0;
  }
  return S_OK;
}
std::wstring NestedAudioStream::ChooseName() {
  if (!proxyPath_.empty()) return proxyPath_;
  wchar_t name[kPathChars * 2];
  for (int32_t number = 0; number < 1000; ++number) {
    if (FAILED(NestedProject_ProxyName(name, kPathChars * 2, L"", path_.c_str(), number))) break;
    if (!ProxyNameInUse(name)) {
      std::lock_guard<std::mutex> hold(g_proxyLock);
      g_proxyNames.emplace_back(name);
      proxyPath_ = name;
      return proxyPath_;
    }
  }
  return {};
}
HRESULT NestedAudioStream::OpenProxy(const std::wstring& name) {
  // A proxy of another project time or format, or a damaged one, is stale:
  // it is rendered again, never played.
  HANDLE stamped = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (stamped == INVALID_HANDLE_VALUE) return S_FALSE;
  const HRESULT valid = AudioProxy_Validate(stamped, facts_.audioFormat.channels, facts_.audioFormat.sampleRate,
                                            facts_.audioFormat.bitsPerSample, facts_.lastWrite);
  CloseHandle(stamped);
  if (valid != S_OK) return S_FALSE;
  IQzFileIOMgrForApp* manager = nullptr;
  HRESULT hr = QzFileIOMgr_GetInstance(&manager);
  if (FAILED(hr)) return hr;
  IQzReadFile* file = nullptr;
  hr = manager->OpenFile(name.c_str(), &file, 0);
  manager->Release();
  if (FAILED(hr)) return hr;
  _QZFILESTREAMFORMATINFOv2 format{};
  format.size = QZFILESTREAMFORMATINFO_SIZE;
  int32_t type = 0, ordinal = 0;
  hr = file->GetStreamType(0, &type, &ordinal);
  if (SUCCEEDED(hr) && type != QZSTREAM_AUDIO) hr = QZ_E_UNKNOWNFORMAT;
  if (SUCCEEDED(hr)) hr = file->GetStreamFormat(&format, 0, 1);
  if (SUCCEEDED(hr)) hr = QzFio_ConvertToV2ifV1(file, 0, &format, sizeof(format));
  // A proxy of another format is stale: it is rendered again.
  const _qzwaveformat& w = format.format.wave;
  if (SUCCEEDED(hr) && (w.channels != facts_.audioFormat.channels || w.sampleRate != facts_.audioFormat.sampleRate ||
                        w.bitsPerSample != facts_.audioFormat.bitsPerSample))
    hr = S_FALSE;
  IQzReadStream* stream = nullptr;
  if (hr == S_OK) hr = file->OpenStream(&stream, QZSTREAM_ANY, 0, 0, nullptr);
  if (hr == S_OK && stream)
    hr = stream->QueryInterface(IID_IQzReadAudioStream, reinterpret_cast<void**>(&proxyStream_));
  if (stream) stream->Release();
  if (hr != S_OK) {
    file->Release();
    return hr;
  }
  proxyFile_ = file;
  return S_OK;
}
HRESULT NestedAudioStream::EnsureProxy(bool allowRender) {
  NestedFile::Guard g(file_);
  file_->ReloadCheck();
  if (proxyStream_) return S_OK;
  if (g_guiThread && GetCurrentThreadId() != g_guiThread) return E_FAIL;
  const std::wstring name = ChooseName();
  if (name.empty()) return E_FAIL;
  HRESULT hr = QzDoesFileExist(name.c_str()) ? OpenProxy(name) : S_FALSE;
  if (hr == S_OK) return S_OK;
  // A render that failed is not asked for again until the proxy is updated.
  if (!allowRender || renderFailed_ || !g_host || !file_->Project()) return S_FALSE;
  FILETIME time = facts_.lastWrite;
  hr = g_host->RequestAudioProxy(file_->Project(), name.c_str(), facts_.audioFormat, time);
  if (FAILED(hr)) renderFailed_ = true;
  if (hr == S_OK) return OpenProxy(name);
  return FAILED(hr) ? hr : S_FALSE;
}
HRESULT NestedAudioStream::UpdateProxy(BOOL invalidate) {
  if (g_guiThread && GetCurrentThreadId() != g_guiThread) return E_FAIL;
  if (invalidate) {
    NestedFile::Guard g(file_);
    renderFailed_ = false;
  }
  const HRESULT hr = EnsureProxy(true);
  if (FAILED(hr)) return hr;
  return hr == S_OK ? 0 : 1;
}

HRESULT NestedFile::OpenStream(IQzReadStream** stream, int32_t, int32_t index, DWORD,
                               const _QZFILESTREAMFORMATINFOv2*) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  Guard g(this);
  if (reloadPending_) Reload();
  if (!project_) return E_FAIL;
  if (index == 0 && HasVideo()) {
    if (video_) {
      video_->AddRef();
    } else {
      IQzReadVideoRenderStream* render = nullptr;
      HRESULT hr = g_host->CreateVideoRenderStream(project_, facts_.header, facts_.extension,
                                                   FramesOf(facts_.length, facts_.extension.frameRate), &render);
      if (FAILED(hr)) return hr;
      video_ = new (std::nothrow) NestedVideoStream(this, render, facts_);
      if (!video_) {
        if (render) render->Release();
        return E_OUTOFMEMORY;
      }
      AddRef();
    }
    *stream = video_;
    return S_OK;
  }
  if (index == (HasVideo() ? 1 : 0) && HasAudio()) {
    if (audio_) {
      audio_->AddRef();
    } else {
      audio_ = new (std::nothrow) NestedAudioStream(this, path_.c_str(), facts_);
      if (!audio_) return E_OUTOFMEMORY;
      AddRef();
    }
    *stream = static_cast<IQzReadAudioStream*>(audio_);
    return S_OK;
  }
  return E_FAIL;
}

}  // namespace

INestedProjectHost* NestedProject_SetHost(INestedProjectHost* host) {
  INestedProjectHost* old = g_host;
  g_host = host;
  return old;
}

void NestedProject_SetMaxDepth(int32_t depth) { g_maxDepth = depth > 0 ? depth : kNestedProjectDefaultMaxDepth; }

void NestedProject_SetGuiThread(DWORD threadId) { g_guiThread = threadId; }

BOOL NestedProject_TakePendingReport() { return InterlockedExchange(&g_pendingReport, 0) != 0; }

HRESULT NestedProject_ProxyName(wchar_t* out, int capacity, const wchar_t* folder, const wchar_t* path,
                                int32_t number) {
  if (!out || capacity <= 0 || !path) return E_POINTER;
  if (number < 0) return E_INVALIDARG;
  return number == 0 ? StringCchPrintfW(out, capacity, L"%s%s.qzap0", folder ? folder : L"", path)
                     : StringCchPrintfW(out, capacity, L"%s%s.%d.qzap0", folder ? folder : L"", path, number);
}

HRESULT NestedProject_CreateReader(const wchar_t* path, IQzReadFile** reader, DWORD* word1, DWORD* word2,
                                   int32_t depth) {
  if (word1) *word1 = 0;
  if (word2) *word2 = 0;
  if (!reader) return E_POINTER;
  *reader = nullptr;
  if (!path || !*path) return E_INVALIDARG;
  NestedFile* file = new (std::nothrow) NestedFile(path, depth < 0 ? 0 : depth);
  if (!file) return E_OUTOFMEMORY;
  const HRESULT hr = file->Open(0, 32);
  if (FAILED(hr)) {
    file->Release();
    return hr;
  }
  *reader = file;
  return hr;
}
