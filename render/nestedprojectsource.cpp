// Stand-in for the render engine's video render streams: the frames of a
// nested project are black in its format; the render engine's
// Render_CreateStreams replaces CreateVideoRenderStream here, in one place.
// The audio proxy is rendered through the audio engine when it is asked for
// (there is no deferred-render queue yet, which would run it once the
// transport and the jobs are idle; it replaces RequestAudioProxy's call).
#include "render/nestedprojectsource.h"

#include "render/nestedaudioproxy.h"

#include <cstring>
#include <new>

#include "framework/rounding.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "media/mediaresult.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlength.h"
#include "model/core/projectlock.h"
#include "model/mixer/audioproperties.h"
#include "model/video/videocontext.h"
#include "persistence/filestream.h"
#include "persistence/projectfile.h"

namespace {

constexpr int kVideoTrack = 3;
constexpr int kAudioTrack = 2;
constexpr int kActiveContext = 0;
constexpr int32_t kPixelFormat32 = 28;
constexpr int32_t kPixelFormat32Alpha = 29;
constexpr int32_t kPixelFormatFloat = 32;
constexpr int32_t kAlphaWord = 2;
constexpr DWORD kFloatCompression = 0x42445A51;  // "QZDB"

class BlackFrames final : public IQzReadVideoRenderStream {
 public:
  BlackFrames(const BITMAPINFOHEADER& header, const tQZVIDEOEXTENSION& extension, int64_t frames)
      : header_(header), extension_(extension), frames_(frames) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IQzReadStream && iid != IID_IQzReadVideoRenderStream) return E_NOINTERFACE;
    *out = static_cast<IQzReadVideoRenderStream*>(this);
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
  HRESULT STDMETHODCALLTYPE GetFile(IQzReadFile**) override { return E_NOTIMPL; }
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
  HRESULT STDMETHODCALLTYPE GetLength(int64_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStart(int64_t* start) override {
    if (!start) return E_POINTER;
    *start = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReservedC(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedD() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFrameCount(int64_t* frames) override {
    if (!frames) return E_POINTER;
    *frames = frames_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    if (!format) return E_POINTER;
    std::memset(format, 0, sizeof(*format));
    const HRESULT hr = QzFio_SetStreamFormatInfo(format, &header_, &extension_, 0);
    format->length = frames_;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2* format) override { return GetFormat(format); }
  HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2* format) override { return GetFormat(format); }
  HRESULT STDMETHODCALLTYPE ReservedG(DWORD, DWORD) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE LockFrame(int64_t, _qzmemorytoken*, void**, QzFrameRecord*, int32_t*) override {
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE UnlockFrame(void*) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE ReadFrame(int64_t frame, const _QZFILESTREAMFORMATINFOv2*, _qzmemorytoken buffer,
                                      QzFrameRecord* record, int32_t* written) override {
    if (written) *written = 0;
    if (frame < 0 || frame >= frames_) return S_FALSE;
    CMappingOfQzMemoryToken mapping(buffer, QZTOKEN_ACCESS_WRITE);
    if (!mapping.Pointer() || mapping.DataSize() < static_cast<long>(header_.biSizeImage)) return E_INVALIDARG;
    std::memset(mapping.Pointer(), 0, header_.biSizeImage);
    if (record) {
      std::memset(record, 0, sizeof(*record));
      record->frame = frame;
      record->scale = 1.0;
      record->imageSize = header_.biSizeImage;
      record->extension = extension_;
      record->header = header_;
      record->stride = QzFrameStride(header_.biBitCount, header_.biWidth);
    }
    if (written) *written = static_cast<int32_t>(header_.biSizeImage);
    return S_OK;
  }

 private:
  ~BlackFrames() = default;
  volatile LONG refs_ = 1;
  BITMAPINFOHEADER header_;
  tQZVIDEOEXTENSION extension_;
  int64_t frames_;
};

void VideoFacts(QZPROJECT* project, NestedProjectFacts* facts) {
  int32_t pixelFormat = 0, rotation = 0, stereo = 0;
  int32_t size[2] = {0, 0};
  tQZVIDEOEXTENSION extension{};
  Project_GetVideoFormat(project, kActiveContext, &pixelFormat, &extension, size, &rotation, &stereo, nullptr);
  int bits = 24;
  if (pixelFormat == kPixelFormat32 || pixelFormat == kPixelFormat32Alpha) bits = 32;
  if (pixelFormat == kPixelFormatFloat) bits = 128;
  extension.size = sizeof(tQZVIDEOEXTENSION);
  if (bits != 128) extension.reserved3 = 0;
  const int32_t alpha = bits == 32 || bits == 128 ? kAlphaWord : 0;
  std::memcpy(extension.reserved, &alpha, sizeof(alpha));
  double aspect = extension.pixelAspect;
  ApplyRotationToFrameSize(Project_GetActiveRotation(project), size, &aspect);
  extension.pixelAspect = aspect;
  BITMAPINFOHEADER& h = facts->header;
  std::memset(&h, 0, sizeof(h));
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = size[0];
  h.biHeight = size[1];
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bits);
  h.biCompression = bits > 32 ? kFloatCompression : BI_RGB;
  h.biSizeImage = QzFrameStride(bits, size[0]) * static_cast<uint32_t>(size[1] > 0 ? size[1] : 0);
  facts->extension = extension;
}

class RenderHost final : public INestedProjectHost {
 public:
  HRESULT Load(const wchar_t* path, int32_t detachedKind, BOOL skipMedia, void** out,
               NestedProjectFacts* facts) override {
    if (!out || !facts) return E_POINTER;
    *out = nullptr;
    QZPROJECT* project = Project_Create(TRUE, detachedKind);
    if (!project) return E_OUTOFMEMORY;
    Project_SetOwnerThread(project, GetCurrentThreadId());
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_RANDOM_ACCESS,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      Project_Destroy(project, TRUE, TRUE);
      return QZ_E_MEDIAOPEN;
    }
    HRESULT hr = S_OK;
    {
      IQzFileStream stream(file);
      ProjectLockGuard lock(project, QZLOCK_MODIFY);
      hr = Project_ReadFile(file, &stream, project, 0, nullptr, path, nullptr, nullptr, skipMedia);
    }
    std::memset(facts, 0, sizeof(*facts));
    GetFileTime(file, nullptr, nullptr, &facts->lastWrite);
    int64_t size = 0;
    int idClass = 0;
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    ProjectFile_GetIdClass(file, &size, &idClass);
    CloseHandle(file);
    if (FAILED(hr)) {
      Project_Destroy(project, TRUE, TRUE);
      return hr;
    }
    facts->projectKind = idClass;
    Project_UpdateLength(project, TRUE, TRUE);
    facts->length = Project_GetLength(project);
    facts->videoTracks = Project_CountTracksOfType(project, kVideoTrack);
    facts->audioTracks = Project_CountTracksOfType(project, kAudioTrack);
    VideoFacts(project, facts);
    WAVEFORMATEX mix{}, fileFormat{};
    if (SUCCEEDED(Project_GetAudioFormats(project, &mix, &fileFormat)))
      facts->audioFormat.InitAsWfx(&fileFormat, sizeof(fileFormat));
    if (facts->audioFormat.IsEmpty()) facts->audioTracks = 0;  // no format to deliver audio in
    if (facts->header.biWidth <= 0 || facts->header.biHeight <= 0 || !(facts->extension.frameRate > 0))
      facts->videoTracks = 0;
    *out = project;
    return hr;
  }
  void Unload(void* project) override {
    auto* p = static_cast<QZPROJECT*>(project);
    if (!p) return;
    Project_SetOwnerThread(p, GetCurrentThreadId());
    Project_Destroy(p, TRUE, TRUE);
  }
  HRESULT CreateVideoRenderStream(void*, const BITMAPINFOHEADER& header, const tQZVIDEOEXTENSION& extension,
                                  int64_t frames, IQzReadVideoRenderStream** stream) override {
    if (!stream) return E_POINTER;
    *stream = new (std::nothrow) BlackFrames(header, extension, frames);
    return *stream ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT RequestAudioProxy(void* project, const wchar_t* proxyPath, const _qzwaveformat& format,
                            const FILETIME& sourceTime) override {
    return NestedAudio_RenderProxy(static_cast<QZPROJECT*>(project), proxyPath, format, sourceTime);
  }
};

RenderHost g_host;

}  // namespace

INestedProjectHost* NestedProject_RenderHost() { return &g_host; }
