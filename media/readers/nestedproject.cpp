#include "media/readers/nestedproject.h"

#include <strsafe.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzlang.h"
#include "kernel/fileio/qzpathname.h"
#include "kernel/vocabulary/results.h"
#include "kernel/base/qzservice.h"
#include "kernel/text/qzerrortext.h"
#include "media/readers/readerobject.h"
#include "media/readers/readstreamanswers.h"
#include "media/readers/audioproxystamp.h"

const IID IID_IVideoStreamScaleAndQuality = {0x822ee15a, 0x83de, 0x4790, {0xa7, 0x0b, 0x9c, 0xb2, 0x71, 0x98, 0x6c, 0x83}};

namespace {

constexpr int kPathChars = MAX_PATH;

QzService<INestedProjectHost> g_nestedProjectHost;  // none: nested projects do not open
int32_t g_maxDepth = kNestedProjectDefaultMaxDepth;
volatile LONG g_pendingReport = 0;
DWORD g_guiThread = 0;
constexpr int32_t kMaxProxyNumber = 1000;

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

class NestedVideoStream final : public ReaderObject<IQzReadVideoStream, IID_IQzReadStream, IID_IQzReadVideoStream> {
 public:
  NestedVideoStream(NestedFile* file, IQzReadVideoRenderStream* render, const NestedProjectFacts& facts)
      : file_(file), render_(render), facts_(facts) {
    frames_ = FramesOf(facts.length, facts.extension.frameRate);
  }
  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFile(IQzReadFile** file) override {
    if (file) *file = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetStreamFlags(int32_t* flags) override;
  HRESULT STDMETHODCALLTYPE GetStreamId(int32_t* type, int32_t* ordinal, int32_t* stream) override {
    return ReadStream_AnswerId(QZSTREAM_VIDEO, 0, type, ordinal, stream);
  }
  HRESULT STDMETHODCALLTYPE GetLength(int64_t* length) override {
    if (!length) return E_POINTER;
    if (!(facts_.extension.frameRate > 0)) return E_FAIL;
    *length = static_cast<int64_t>(static_cast<double>(frames_) * 1e7 / facts_.extension.frameRate + 0.00001);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStart(int64_t* start) override { return ReadStream_AnswerStart(start); }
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
  HRESULT STDMETHODCALLTYPE GetFrameBufferSize(int64_t, const QzFrameRequest* request, int32_t* bytes) override;
  HRESULT STDMETHODCALLTYPE GetFrameInfo(int64_t frame, const QzFrameRequest* request, QzFrameRecord* record) override;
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
  // Under the file's lock: the request's quality and scale go to the render
  // stream (when it takes them); the scale it applies, 1.0 when it has none.
  double HandOverScale(const QzFrameRequest* request) {
    IVideoStreamScaleAndQuality* sizing = nullptr;
    if (!render_ || FAILED(render_->QueryInterface(IID_IVideoStreamScaleAndQuality,
                                                   reinterpret_cast<void**>(&sizing))) || !sizing)
      return 1.0;
    if (request) sizing->SetScaleAndQuality(request->scale, request->quality);
    double scale = 1.0;
    int32_t quality = 0;
    if (FAILED(sizing->GetScaleAndQuality(&scale, &quality))) scale = 1.0;
    sizing->Release();
    return scale;
  }
  // Under the file's lock: a new render stream (or none) for a (re)loaded project.
  void Attach(IQzReadVideoRenderStream* render, const NestedProjectFacts& facts) {
    if (render_) render_->Release();
    render_ = render;
    facts_ = facts;
    frames_ = FramesOf(facts.length, facts.extension.frameRate);
  }

 private:
  ~NestedVideoStream() override {
    if (render_) render_->Release();
  }
  void LastRelease() override;
  NestedFile* file_;
  IQzReadVideoRenderStream* render_;
  NestedProjectFacts facts_;
  int64_t frames_ = 0;
};

class NestedAudioStream final
    : public TwoFaceReaderObject<IQzReadAudioStream, IQzNestedAudioProxy, IID_IQzNestedAudioProxy, IID_IQzReadStream,
                                 IID_IQzReadAudioStream> {
 public:
  NestedAudioStream(NestedFile* file, const wchar_t* path, const NestedProjectFacts& facts)
      : file_(file), path_(path), facts_(facts) {
    samples_ = SamplesOf(facts.length, facts.audioFormat.sampleRate);
  }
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
  HRESULT STDMETHODCALLTYPE GetStart(int64_t* start) override { return ReadStream_AnswerStart(start); }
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
  // Under the file's lock: the (re)loaded project's facts; a proxy that was
  // open is looked for again at once.
  void Attach(const NestedProjectFacts& facts) {
    const bool hadProxy = proxyStream_ != nullptr;
    ReleaseProxy();
    facts_ = facts;
    samples_ = SamplesOf(facts.length, facts.audioFormat.sampleRate);
    if (hadProxy) EnsureProxy(true);
  }
  void ReleaseProxy() {
    if (proxyStream_) proxyStream_->Release();
    proxyStream_ = nullptr;
    if (proxyFile_) {
      proxyFile_->Close();
      proxyFile_->Release();
    }
    proxyFile_ = nullptr;
  }

 private:
  ~NestedAudioStream() override;
  void LastRelease() override;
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
  // The chosen name in the temporary-files folder; empty without one.
  std::wstring TemporaryName() const;

  NestedFile* file_;
  std::wstring path_;
  NestedProjectFacts facts_;
  int64_t samples_ = 0;
  std::wstring proxyPath_;
  int32_t proxyNumber_ = 0;
  IQzReadFile* proxyFile_ = nullptr;
  IQzReadAudioStream* proxyStream_ = nullptr;
};

class NestedFile final : public ReaderObject<IQzReadFile, IID_IQzReadFile> {
 public:
  NestedFile(const wchar_t* path, int32_t depth) : path_(path), depth_(depth) {
    InitializeCriticalSection(&lock_);
    firstUse_ = depth == 0;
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
  HRESULT STDMETHODCALLTYPE GetMetadata(IQzReadMeta** meta) override;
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
  ~NestedFile() override {
    open_ = false;
    Unload();
    DeleteCriticalSection(&lock_);
  }
  bool HasVideo() const { return project_ && facts_.length > 0 && facts_.videoTracks > 0; }
  bool HasAudio() const { return project_ && facts_.length > 0 && facts_.audioTracks > 0; }
  HRESULT Load() {
    if (project_) return S_OK;
    if (depth_ >= g_maxDepth || !g_nestedProjectHost) return QZ_E_MEDIAOPEN;
    NestedProjectFacts facts{};
    void* project = nullptr;
    HRESULT hr = g_nestedProjectHost->Load(path_.c_str(), depth_ + 1, firstUse_, &project, &facts);
    if (FAILED(hr)) {
      if (project) g_nestedProjectHost->Unload(project);
      return hr;
    }
    if (!project) return E_FAIL;
    project_ = project;
    facts_ = facts;
    reloadPending_ = false;
    if (!firstUse_) InterlockedExchange(&g_pendingReport, 1);
    Reattach();
    return hr;
  }
  void Unload() {
    if (!project_) return;
    if (innerMeta_) innerMeta_->Release();
    innerMeta_ = nullptr;
    if (video_) video_->Attach(nullptr, facts_);
    if (audio_) audio_->ReleaseProxy();
    g_nestedProjectHost->Unload(project_);
    project_ = nullptr;
  }
  // The stream objects made before a reload play the project loaded now.
  void Reattach() {
    if (video_) {
      IQzReadVideoRenderStream* render = nullptr;
      if (HasVideo())
        g_nestedProjectHost->CreateVideoRenderStream(project_, facts_.header, facts_.extension,
                                        FramesOf(facts_.length, facts_.extension.frameRate), &render);
      video_->Attach(render, facts_);
    }
    if (audio_) audio_->Attach(facts_);
    if (meta_) g_nestedProjectHost->CreateMetadata(project_, &innerMeta_);
  }
  void Reload() {
    Unload();
    Load();
  }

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
  class NestedReadMeta* meta_ = nullptr;  // weak, as the streams
  IQzReadMeta* innerMeta_ = nullptr;      // the loaded project's metadata
  friend class NestedVideoStream;
  friend class NestedAudioStream;
  friend class NestedReadMeta;
};

// The metadata reader: every operation goes to the loaded project's
// metadata under the reader's lock (E_FAIL while there is none).
class NestedReadMeta final
    : public TwoFaceReaderObject<IQzReadMeta, IQzReadProjectLinkMeta, IID_IQzReadProjectLinkMeta, IID_IQzReadMeta> {
 public:
  explicit NestedReadMeta(NestedFile* file) : file_(file) {}
  HRESULT STDMETHODCALLTYPE GetMarkerStream(IStream** stream) override {
    return Ask(stream, &IQzReadMeta::GetMarkerStream);
  }
  HRESULT STDMETHODCALLTYPE GetCommandStream(IStream** stream) override {
    return Ask(stream, &IQzReadMeta::GetCommandStream);
  }
  HRESULT STDMETHODCALLTYPE GetKeyframeStream(IStream** stream) override {
    return Ask(stream, &IQzReadMeta::GetKeyframeStream);
  }
  HRESULT STDMETHODCALLTYPE GetSummaryText(DWORD key, wchar_t* buffer, int32_t capacity) override {
    NestedFile::Guard g(file_);
    if (buffer && capacity > 0) buffer[0] = 0;
    return file_->innerMeta_ ? file_->innerMeta_->GetSummaryText(key, buffer, capacity) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE GetSummaryStream(IStream** stream) override {
    return Ask(stream, &IQzReadMeta::GetSummaryStream);
  }
  // IQzReadProjectLinkMeta: the loaded project's link, item by item.
  HRESULT STDMETHODCALLTYPE GetProjectPathStream(IStream** s) override {
    return Link(s, &IQzReadProjectLinkMeta::GetProjectPathStream);
  }
  HRESULT STDMETHODCALLTYPE GetCommandLineStream(IStream** s) override {
    return Link(s, &IQzReadProjectLinkMeta::GetCommandLineStream);
  }
  HRESULT STDMETHODCALLTYPE GetRendererGuidStream(IStream** s) override {
    return Link(s, &IQzReadProjectLinkMeta::GetRendererGuidStream);
  }
  HRESULT STDMETHODCALLTYPE GetTemplateNameStream(IStream** s) override {
    return Link(s, &IQzReadProjectLinkMeta::GetTemplateNameStream);
  }
  HRESULT STDMETHODCALLTYPE GetTemplateDataStream(IStream** s) override {
    return Link(s, &IQzReadProjectLinkMeta::GetTemplateDataStream);
  }
  HRESULT STDMETHODCALLTYPE GetAppTemplateDataStream(IStream** s) override {
    return Link(s, &IQzReadProjectLinkMeta::GetAppTemplateDataStream);
  }
  HRESULT STDMETHODCALLTYPE GetProjectDataStream(IStream** s) override {
    return Link(s, &IQzReadProjectLinkMeta::GetProjectDataStream);
  }
  HRESULT STDMETHODCALLTYPE GetCreatorAppInfoStream(IStream** s) override {
    return Link(s, &IQzReadProjectLinkMeta::GetCreatorAppInfoStream);
  }
  HRESULT STDMETHODCALLTYPE GetCreatorAppWindowClassNameStream(IStream** s) override {
    return Link(s, &IQzReadProjectLinkMeta::GetCreatorAppWindowClassNameStream);
  }

 private:
  ~NestedReadMeta() override = default;
  // The reader forgets its metadata object, which then lets the reader go.
  void LastRelease() override {
    NestedFile* file = file_;
    {
      NestedFile::Guard g(file);
      if (file->meta_ == this) file->meta_ = nullptr;
    }
    delete this;
    file->Release();
  }
  bool Inner(IStream** stream) const {
    if (stream) *stream = nullptr;
    return file_->innerMeta_ != nullptr;
  }
  // One stream of the inner supplier, under the reader's lock.
  HRESULT Ask(IStream** stream, HRESULT (STDMETHODCALLTYPE IQzReadMeta::*get)(IStream**)) {
    NestedFile::Guard g(file_);
    return Inner(stream) ? (file_->innerMeta_->*get)(stream) : E_FAIL;
  }
  // One item of the inner supplier's project link, under the reader's lock.
  HRESULT Link(IStream** stream, HRESULT (STDMETHODCALLTYPE IQzReadProjectLinkMeta::*get)(IStream**)) {
    NestedFile::Guard g(file_);
    if (!Inner(stream)) return E_FAIL;
    IQzReadProjectLinkMeta* link = nullptr;
    HRESULT hr = file_->innerMeta_->QueryInterface(IID_IQzReadProjectLinkMeta, reinterpret_cast<void**>(&link));
    if (FAILED(hr) || !link) return E_FAIL;
    hr = (link->*get)(stream);
    link->Release();
    return hr;
  }
  NestedFile* file_;
};

HRESULT NestedFile::GetMetadata(IQzReadMeta** meta) {
  if (!meta) return E_POINTER;
  *meta = nullptr;
  Guard g(this);
  if (!project_) return E_FAIL;
  if (!innerMeta_) {
    const HRESULT hr = g_nestedProjectHost->CreateMetadata(project_, &innerMeta_);
    if (FAILED(hr)) return hr;
  }
  if (meta_) {
    meta_->AddRef();
  } else {
    meta_ = new (std::nothrow) NestedReadMeta(this);
    if (!meta_) return E_OUTOFMEMORY;
    AddRef();
  }
  *meta = meta_;
  return S_OK;
}

// A stream object tells its reader it is gone, then lets the reader go.
void NestedVideoStream::LastRelease() {
  NestedFile* file = file_;
  file->Forget(this);
  delete this;
  file->Release();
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
HRESULT NestedVideoStream::GetFrameInfo(int64_t frame, const QzFrameRequest* request, QzFrameRecord* record) {
  if (!record) return E_POINTER;
  std::memset(record, 0, sizeof(*record));
  NestedFile::Guard g(file_);
  file_->ReloadCheck();
  // A request in a named format is described by the video engine, which renders it.
  if (request && (request->flags & QZFRAMEREQUEST_USE_FORMAT))
    return g_nestedProjectHost && file_->Project() ? g_nestedProjectHost->GetProjectFrameInfo(file_->Project(), frame, request, record)
                                      : E_FAIL;
  record->frame = frame;
  record->scale = file_->Project() ? HandOverScale(request) : 1.0;
  record->extension = facts_.extension;
  record->header = facts_.header;
  record->imageSize = facts_.header.biSizeImage;
  record->stride = QzFrameStride(facts_.header.biBitCount, facts_.header.biWidth);
  return frame >= 0 && frame < frames_ ? S_OK : S_FALSE;
}
// The size of a frame as the render stream makes it after the request's scale and quality.
HRESULT NestedVideoStream::GetFrameBufferSize(int64_t, const QzFrameRequest* request, int32_t* bytes) {
  if (!bytes) return E_POINTER;
  *bytes = 0;
  NestedFile::Guard g(file_);
  file_->ReloadCheck();
  if (!render_) return E_FAIL;
  HandOverScale(request);
  _QZFILESTREAMFORMATINFOv2 format{};
  format.size = QZFILESTREAMFORMATINFO_SIZE;
  const HRESULT hr = render_->GetFormat(&format);
  if (FAILED(hr)) return hr;
  const BITMAPINFOHEADER& h = format.format.header;
  *bytes = static_cast<int32_t>(h.biSizeImage ? h.biSizeImage
                                              : QzFrameStride(h.biBitCount, h.biWidth) * uint32_t(std::abs(h.biHeight)));
  return S_OK;
}
HRESULT NestedVideoStream::ReadFrame(int64_t frame, const QzFrameRequest* request, _qzmemorytoken buffer,
                                     QzFrameRecord* record, int32_t* written) {
  if (written) *written = 0;
  NestedFile::Guard g(file_);
  file_->ReloadCheck();
  if (!render_) return E_FAIL;
  if (frame < 0 || frame >= frames_) return S_FALSE;
  // A named format: the render stream renders into the caller's buffer.
  if (request && (request->flags & QZFRAMEREQUEST_USE_FORMAT)) {
    _QZFILESTREAMFORMATINFOv2 requested{};
    requested.size = QZFILESTREAMFORMATINFO_SIZE;
    requested.type = QZSTREAM_VIDEO;
    requested.format.header.biSize = sizeof(BITMAPINFOHEADER);
    requested.format.header.biCompression = request->compression;
    requested.format.header.biBitCount = request->bitCount;
    return render_->ReadFrame(frame, &requested, buffer, record, written);
  }
  HandOverScale(request);
  _QZFILESTREAMFORMATINFOv2 own{};
  own.size = QZFILESTREAMFORMATINFO_SIZE;
  own.type = QZSTREAM_VIDEO;
  own.format.header = facts_.header;
  return render_->ReadFrame(frame, &own, buffer, record, written);
}

void NestedAudioStream::LastRelease() {
  NestedFile* file = file_;
  file->Forget(this);
  delete this;
  file->Release();
}
NestedAudioStream::~NestedAudioStream() {
  ReleaseProxy();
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
  for (int32_t number = 0; number < kMaxProxyNumber; ++number) {
    if (FAILED(NestedProject_ProxyName(name, kPathChars * 2, L"", path_.c_str(), number))) break;
    if (!ProxyNameInUse(name)) {
      std::lock_guard<std::mutex> hold(g_proxyLock);
      g_proxyNames.emplace_back(name);
      proxyPath_ = name;
      proxyNumber_ = number;
      return proxyPath_;
    }
  }
  return {};
}
std::wstring NestedAudioStream::TemporaryName() const {
  const wchar_t* folder = g_appPrefs.startup.tempFolder;
  if (!*folder || proxyPath_.empty()) return {};
  std::wstring base = folder;
  if (base.back() != L'\\' && base.back() != L'/') base += L'\\';
  const size_t slash = path_.find_last_of(L"\\/");
  const std::wstring fileName = slash == std::wstring::npos ? path_ : path_.substr(slash + 1);
  wchar_t name[kPathChars * 2];
  if (FAILED(NestedProject_ProxyName(name, kPathChars * 2, base.c_str(), fileName.c_str(), proxyNumber_))) return {};
  return name;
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
  // Proxies are opened and their renders asked for on the GUI thread only.
  if (g_guiThread && GetCurrentThreadId() != g_guiThread) return E_FAIL;
  void* project = file_->Project();
  if (!g_nestedProjectHost || !project) return E_FAIL;
  // Deeper nesting levels first: the nested project's own nested media.
  g_nestedProjectHost->UpdateMediaProxies(project);
  // Beside the project first, then in the temporary-files folder.
  const std::wstring names[2] = {ChooseName(), TemporaryName()};
  if (names[0].empty()) return E_FAIL;
  for (const std::wstring& name : names)
    if (!name.empty() && QzDoesFileExist(name.c_str()) && OpenProxy(name) == S_OK) return S_OK;
  if (!allowRender) return S_FALSE;
  // A render that failed is not asked for again until the proxy is updated
  // (and no empty proxy file is left for it).
  if (g_nestedProjectHost->ProxyRenderFailed(project)) return S_FALSE;
  // The proxy file is made empty now, so that a render may write it later.
  HRESULT hr = E_FAIL;
  for (const std::wstring& name : names) {
    if (name.empty()) continue;
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
    HANDLE empty = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    const DWORD error = GetLastError();
    SetErrorMode(oldMode);
    if (empty == INVALID_HANDLE_VALUE) {
      hr = QzErrorHandler_TranslateWin(error);
      continue;
    }
    CloseHandle(empty);
    hr = g_nestedProjectHost->RequestAudioProxy(project, name.c_str(), facts_.audioFormat, facts_.lastWrite);
    return FAILED(hr) ? hr : S_FALSE;
  }
  return hr;
}
HRESULT NestedAudioStream::UpdateProxy(BOOL invalidate) {
  if (g_guiThread && GetCurrentThreadId() != g_guiThread) return E_FAIL;
  if (invalidate) {
    NestedFile::Guard g(file_);
    if (g_nestedProjectHost && file_->Project()) g_nestedProjectHost->ClearProxyRenderFailed(file_->Project());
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
      HRESULT hr = g_nestedProjectHost->CreateVideoRenderStream(project_, facts_.header, facts_.extension,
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
  return g_nestedProjectHost.Install(host);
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
