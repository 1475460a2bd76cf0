// The project layers' side of nested projects as media. The video render
// stream asks the video engine for each frame of the nested project; the
// audio proxy is asked for as the one deferred render request, started once
// the program is idle.
#include "render/nestedprojectsource.h"

#include "render/deferredrender.h"
#include "render/nestedaudioproxy.h"
#include "render/rendermeta.h"
#include "render/prerenderedfiles.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "framework/rounding.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/vocabulary/results.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlength.h"
#include "model/core/projectlock.h"
#include "model/core/compositing.h"
#include "model/core/tracklist.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/mediaops.h"
#include "media/mediarecord.h"
#include "media/readers/readerobject.h"
#include "media/readers/readstreamanswers.h"
#include "media/readers/metamediapath.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "model/mixer/audioproperties.h"
#include "model/video/videocontext.h"
#include "persistence/filestream.h"
#include "persistence/projectfile.h"
#include "video/frames/projectframes.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/edit/takeedit.h"

namespace {

// Track type numbers that Load passes to Project_CountTracksOfType for the track counts in the
// facts.
constexpr int kVideoTrack = 3;
constexpr int kAudioTrack = 2;

// The project's video, frame by frame from the video engine, in the
// stream's format (or the compression and bit count a read asks for).
class ProjectFrames final
    : public TwoFaceReaderObject<IQzReadVideoRenderStream, IVideoStreamScaleAndQuality, IID_IVideoStreamScaleAndQuality,
                                 IID_IQzReadStream, IID_IQzReadVideoRenderStream> {
 public:
  // The header and extension are copied, but the project is only pointed to and not owned, so it
  // must stay loaded for as long as frames are read from the stream.
  ProjectFrames(QZPROJECT* project, const BITMAPINFOHEADER& header, const tQZVIDEOEXTENSION& extension,
                int64_t frames)
      : project_(project), header_(header), extension_(extension), frames_(frames) {}
  // The engine renders every frame whole: it keeps what it is
  // asked for and reports the scale it was given.
  HRESULT STDMETHODCALLTYPE SetScaleAndQuality(double scale, int32_t quality) override {
    // Written as a negated comparison so that NaN is refused along with zero and negative scales.
    if (!(scale > 0)) return E_INVALIDARG;
    // The scale is stored as the bit pattern of the double, because a 64-bit interlocked exchange
    // works on integers. It keeps a reader on another thread from seeing half of an old value and
    // half of a new one.
    InterlockedExchange64(reinterpret_cast<volatile LONG64*>(&scaleBits_), BitsOf(scale));
    InterlockedExchange(&quality_, quality);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetScaleAndQuality(double* scale, int32_t* quality) override {
    if (!scale || !quality) return E_POINTER;
    // Comparing with 0 and exchanging for 0 changes nothing in either case, which makes this an
    // atomic read of the 64 bits.
    const LONG64 bits = InterlockedCompareExchange64(reinterpret_cast<volatile LONG64*>(&scaleBits_), 0, 0);
    std::memcpy(scale, &bits, sizeof(*scale));
    *quality = InterlockedCompareExchange(&quality_, 0, 0);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFile(IQzReadFile**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStreamFlags(int32_t* flags) override {
    if (!flags) return E_POINTER;
    *flags = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamId(int32_t* type, int32_t* ordinal, int32_t* stream) override {
    return ReadStream_AnswerId(QZSTREAM_VIDEO, 0, type, ordinal, stream);
  }
  // The length is offered in frames instead, through GetFrameCount and the length field that
  // GetFormat fills in.
  HRESULT STDMETHODCALLTYPE GetLength(int64_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStart(int64_t* start) override { return ReadStream_AnswerStart(start); }
  HRESULT STDMETHODCALLTYPE ReservedC(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedD() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFrameCount(int64_t* frames) override {
    if (!frames) return E_POINTER;
    *frames = frames_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    if (!format) return E_POINTER;
    // Cleared first so that fields the helper does not set read as zero. The frame count goes in
    // after the helper has run, because it lives in the same structure.
    std::memset(format, 0, sizeof(*format));
    const HRESULT hr = QzFio_SetStreamFormatInfo(format, &header_, &extension_, 0);
    format->length = frames_;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2* format) override { return GetFormat(format); }
  // Nothing is changed by setting a format: the caller's structure is overwritten with the
  // stream's own. Another compression or bit count is asked for with each ReadFrame instead.
  HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2* format) override { return GetFormat(format); }
  HRESULT STDMETHODCALLTYPE ReservedG(DWORD, DWORD) override { return E_FAIL; }
  // Lends a frame in the stream's own format; UnlockFrame gives it back.
  HRESULT STDMETHODCALLTYPE LockFrame(int64_t frame, _qzmemorytoken* buffer, void** handle, QzFrameRecord* record,
                                      int32_t* bytes) override {
    // The outputs are reset before the checks, so a caller that gets an error or S_FALSE finds a
    // zero byte count and a null handle, not leftovers.
    if (bytes) *bytes = 0;
    if (!buffer || !handle) return E_POINTER;
    *handle = nullptr;
    // Out of range is S_FALSE, which passes a SUCCEEDED test, so callers must compare with S_OK or
    // look at the handle. With 100 frames, 99 is the last one that renders and 100 ends here.
    if (frame < 0 || frame >= frames_) return S_FALSE;
    // An image size of zero still asks for one byte, so a successful lock has a real block behind
    // its handle.
    void* pixels = HeapAlloc(GetProcessHeap(), 0, header_.biSizeImage ? header_.biSizeImage : 1);
    if (!pixels) return E_OUTOFMEMORY;
    const HRESULT hr = VideoEngine_RenderProjectFrame(project_, frame, header_, pixels, header_.biSizeImage);
    if (FAILED(hr)) {
      // The caller has no handle yet on this path, so the block has to be freed here.
      HeapFree(GetProcessHeap(), 0, pixels);
      return hr;
    }
    // The token and the handle refer to the same heap block. Once UnlockFrame has freed the
    // handle, the pixels must not be touched through either.
    QzMemoryToken_Init(buffer, pixels, header_.biSizeImage);
    *handle = pixels;
    Describe(frame, header_, record);
    if (bytes) *bytes = static_cast<int32_t>(header_.biSizeImage);
    return S_OK;
  }
  // Takes exactly the handle LockFrame gave out, once per lock: it is the pixel block itself and
  // goes back to the process heap.
  HRESULT STDMETHODCALLTYPE UnlockFrame(void* handle) override {
    if (!handle) return E_POINTER;
    HeapFree(GetProcessHeap(), 0, handle);
    return S_OK;
  }
  // Renders straight into the caller's buffer. Unlike LockFrame it can deliver another compression
  // and bit count, but the width and height stay those of the stream.
  HRESULT STDMETHODCALLTYPE ReadFrame(int64_t frame, const _QZFILESTREAMFORMATINFOv2* requested,
                                      _qzmemorytoken buffer, QzFrameRecord* record, int32_t* written) override {
    if (written) *written = 0;
    if (frame < 0 || frame >= frames_) return S_FALSE;
    BITMAPINFOHEADER header = header_;
    // A request counts only if it is for video and names a bit count. Anything else, a null
    // request included, gets the stream's own format.
    if (requested && requested->type == QZSTREAM_VIDEO && requested->format.header.biBitCount) {
      header.biCompression = requested->format.header.biCompression;
      header.biBitCount = requested->format.header.biBitCount;
      // The image size must follow the new bit count, since the buffer check, the record and the
      // written count below all go by it.
      header.biSizeImage = QzFrameStride(header.biBitCount, header.biWidth) * uint32_t(header.biHeight);
    }
    CMappingOfQzMemoryToken mapping(buffer, QZTOKEN_ACCESS_WRITE);
    // Checked before the engine writes anything. A buffer larger than the image is accepted, and
    // the engine is told the real room in it.
    if (!mapping.Pointer() || mapping.DataSize() < static_cast<long>(header.biSizeImage)) return E_INVALIDARG;
    const HRESULT hr = VideoEngine_RenderProjectFrame(project_, frame, header, mapping.Pointer(),
                                                      static_cast<uint32_t>(mapping.DataSize()));
    if (FAILED(hr)) return hr;
    Describe(frame, header, record);
    // Reports the size of the image, which can be less than the size of the buffer.
    if (written) *written = static_cast<int32_t>(header.biSizeImage);
    return S_OK;
  }

 private:
  // Private, so code outside cannot put the stream on the stack or delete it through this type.
  ~ProjectFrames() override = default;
  // Takes the header as a parameter because ReadFrame may have rendered in a format other than
  // header_. The record is optional, and its scale is 1.0 whatever SetScaleAndQuality stored,
  // since frames are rendered whole.
  void Describe(int64_t frame, const BITMAPINFOHEADER& header, QzFrameRecord* record) const {
    if (!record) return;
    std::memset(record, 0, sizeof(*record));
    record->frame = frame;
    record->scale = 1.0;
    record->imageSize = header.biSizeImage;
    record->extension = extension_;
    record->header = header;
    record->stride = QzFrameStride(header.biBitCount, header.biWidth);
  }
  static LONG64 BitsOf(double value) {
    LONG64 bits = 0;
    // Copying the bytes is the defined way to see a double as an integer; reading it through a
    // cast pointer would break the aliasing rules.
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
  }
  QZPROJECT* project_;
  // Holds the bits of a double, not a whole-number scale, so go through BitsOf and memcpy to use
  // it.
  volatile LONG64 scaleBits_ = BitsOf(1.0);
  volatile LONG quality_ = 0;
  BITMAPINFOHEADER header_;
  tQZVIDEOEXTENSION extension_;
  int64_t frames_;
};

// The tests run from left to right: the path is parsed only if it has the meta media form, and the
// kind is read only if parsing succeeded.
bool IsSubClip(const QZMEDIA* media) {
  MetaMediaDescriptor descriptor{};
  return IsMetaMediaPath(media->path) && SUCCEEDED(MetaMediaPath_Parse(media->path, &descriptor)) &&
         descriptor.kind == kMetaMediaSubClip;
}

enum : UINT { IDS_NESTED_MEDIA_MISSING = 1616 };

// A fully loaded nested project names its first offline media (in the media
// list's order) among the error details the next box shows. A sub-clip is
// passed over: it is offline with its source, which the walk names itself.
void ReportMissingMedia(const QZPROJECT* project) {
  // The callback answers 0 for the media being looked for and 1 for media to pass over, and the
  // walk hands the found one back in `missing`.
  struct Walk {
    static int Offline(QZMEDIA* media, void*) {
      return (media->flags & QZMEDIA_F_OFFLINE) && !IsSubClip(media) ? 0 : 1;
    }
  };
  QZMEDIA* missing = nullptr;
  if (project->mediaList.ForEach(&Walk::Offline, nullptr, &missing) != S_OK || !missing) return;
  // No script can resolve the file here (the script host raises no application
  // events without the managed domain): the detail goes to the box.
  const wchar_t* format = QzGetString(nullptr, IDS_NESTED_MEDIA_MISSING);
  // If the string resource is absent or empty, the detail is the bare path.
  const std::wstring text = QzFormat(format && *format ? format : L"%s", missing->path);
  QzErrorHandler_DetailsAddString(QZ_S_NESTED_MEDIA_MISSING, text.c_str());
}

// Offline media of a loaded nested project (sub-clips aside: they follow
// their source) whose file lies in the project's folder are replaced by
// media opened from there, and leave the project's media list.
void RelinkOfflineMedia(QZPROJECT* project, const wchar_t* projectPath) {
  // Cuts the file name off: "D:\jobs\inner.prj" gives "D:\jobs". A bare "inner.prj" has no folder
  // part, leaves an empty string and ends the relinking.
  std::wstring folder = projectPath;
  const size_t slash = folder.find_last_of(L"\\/");
  folder = slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash);
  if (folder.empty()) return;
  // The offline media are gathered first because the loop below adds to and removes from the same
  // list, which must not happen during a walk over it.
  std::vector<QZMEDIA*> offline;
  project->mediaList.ForEach(
      [](QZMEDIA* m, void* list) {
        if ((m->flags & QZMEDIA_F_OFFLINE) && !IsSubClip(m)) static_cast<std::vector<QZMEDIA*>*>(list)->push_back(m);
      },
      &offline);
  for (QZMEDIA* old : offline) {
    wchar_t found[kMediaPathChars];
    // Media_ResolveMissingPath works in the buffer it is given, so it gets a copy and the record's
    // own path stays as it was for the comparison.
    lstrcpynW(found, old->path, kMediaPathChars);
    // A result equal to the old path, letter case aside, is no replacement: looking it up would
    // lead back to the offline record.
    if (Media_ResolveMissingPath(found, kMediaPathChars, folder.c_str(), nullptr, nullptr, nullptr) != S_OK ||
        lstrcmpiW(found, old->path) == 0)
      continue;
    QZMEDIA* fresh = nullptr;
    int added = 0;
    // If the file cannot be opened or is offline as well, the takes keep their old media.
    if (FAILED(project->mediaList.FindOrCreate(found, nullptr, &fresh, 0, &added, 0)) || !fresh ||
        (fresh->flags & QZMEDIA_F_OFFLINE))
      continue;
    // The old record may leave the list only after the takes have been moved to the new one; if
    // that fails it stays.
    if (FAILED(Project_ReplaceMediaInTakes(project, old, fresh))) continue;
    // The record no take plays any more leaves the project's list (kept while something still uses it).
    wchar_t stale[kMediaPathChars];
    // The path is copied so that the argument to RemoveByPath does not point into the record being
    // removed.
    lstrcpynW(stale, old->path, kMediaPathChars);
    project->mediaList.RemoveByPath(stale);
  }
}

// Has no fields of its own: the project travels through the interface as the untyped pointer that
// Load hands out and Unload takes back.
class RenderHost final : public INestedProjectHost {
 public:
  // Reads the file into a new detached project, repairs its media, brings derived values up to
  // date and gathers the facts. On success the caller owns *out and returns it through Unload; on
  // failure *out stays null and the project is destroyed here. The facts are first written after
  // the file has been opened, so an earlier failure leaves them untouched.
  HRESULT Load(const wchar_t* path, int32_t detachedKind, BOOL skipMedia, void** out,
               NestedProjectFacts* facts) override {
    if (!out || !facts) return E_POINTER;
    *out = nullptr;
    QZPROJECT* project = Project_Create(TRUE, detachedKind);
    if (!project) return E_OUTOFMEMORY;
    // The calling thread becomes the owner here and again in UpdateMediaProxies and Unload, so
    // those calls do not depend on which thread loaded the project.
    Project_SetOwnerThread(project, GetCurrentThreadId());
    // Others may read the file meanwhile but not write it. If it is already open for writing
    // elsewhere, the open fails and ends as QZ_E_MEDIAOPEN.
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_RANDOM_ACCESS,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      Project_Destroy(project, TRUE, TRUE);
      return QZ_E_MEDIAOPEN;
    }
    HRESULT hr = S_OK;
    {
      // The inner scope ends the lock and the stream before the project may be destroyed below.
      // The file handle is still needed after it.
      IQzFileStream stream(file);
      ProjectLockGuard lock(project, QZLOCK_MODIFY);
      hr = Project_ReadFile(file, &stream, project, 0, nullptr, path, nullptr, nullptr, skipMedia);
    }
    std::memset(facts, 0, sizeof(*facts));
    GetFileTime(file, nullptr, nullptr, &facts->lastWrite);
    int64_t size = 0;
    int idClass = 0;
    // Reading has moved the file position, so it is set back to the start before the id class is
    // read.
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    ProjectFile_GetIdClass(file, &size, &idClass);
    CloseHandle(file);
    // Tested only after the handle is closed, so a failed read does not leave the file open.
    if (FAILED(hr)) {
      Project_Destroy(project, TRUE, TRUE);
      return hr;
    }
    facts->projectKind = idClass;
    if (!skipMedia) {
      // Relinking comes first, so media found in the project's folder are not reported as missing.
      RelinkOfflineMedia(project, path);
      ReportMissingMedia(project);
    }
    Project_SetUntitled(project, FALSE);
    Project_UpdateEffectiveMute(project);
    Project_RenumberTracks(project);
    Project_UpdateCompositingHierarchy(project);
    Project_UpdateLength(project, TRUE, TRUE);
    // Comes after the mute, track and compositing updates because it takes signatures from the
    // timeline as it then stands, and a track's mute flag is part of them. Its result is not used:
    // missing lists do not fail the load.
    PrerenderedFiles_RevalidateOnLoad(project);
    facts->length = Project_GetLength(project);
    facts->videoTracks = Project_CountTracksOfType(project, kVideoTrack);
    facts->audioTracks = Project_CountTracksOfType(project, kAudioTrack);
    // Without a frame format there is nothing to describe the video with, so the project is
    // presented as having no video tracks.
    if (FAILED(VideoEngine_GetProjectFrameFormat(project, &facts->header, &facts->extension))) facts->videoTracks = 0;
    WAVEFORMATEX mix{}, fileFormat{};
    if (SUCCEEDED(Project_GetAudioFormats(project, &mix, &fileFormat)))
      facts->audioFormat.InitAsWfx(&fileFormat, sizeof(fileFormat));
    if (facts->audioFormat.IsEmpty()) facts->audioTracks = 0;  // no format to deliver audio in
    *out = project;
    // Returns what reading gave, not a plain S_OK, so a success code with a meaning of its own
    // reaches the caller.
    return hr;
  }
  void Unload(void* project) override {
    auto* p = static_cast<QZPROJECT*>(project);
    if (!p) return;
    // No render may start on the project, nor go on, once it is gone.
    DeferredRender_Cancel(p);
    NestedAudio_EndRenders(p);
    Project_SetOwnerThread(p, GetCurrentThreadId());
    Project_Destroy(p, TRUE, TRUE);
  }
  // The stream keeps a plain pointer to the project, so it must not be read from after Unload.
  HRESULT CreateVideoRenderStream(void* project, const BITMAPINFOHEADER& header, const tQZVIDEOEXTENSION& extension,
                                  int64_t frames, IQzReadVideoRenderStream** stream) override {
    if (!stream) return E_POINTER;
    *stream = nullptr;
    if (!project) return E_FAIL;
    *stream = new (std::nothrow) ProjectFrames(static_cast<QZPROJECT*>(project), header, extension, frames);
    return *stream ? S_OK : E_OUTOFMEMORY;
  }
  // Never answers S_OK: S_FALSE says the proxy has been asked for but is not there yet, whether or
  // not the post was accepted.
  HRESULT RequestAudioProxy(void* project, const wchar_t* proxyPath, const _qzwaveformat& format,
                            const FILETIME& sourceTime) override {
    auto* p = static_cast<QZPROJECT*>(project);
    if (!p || !proxyPath) return E_POINTER;
    // The proxy is integer PCM of the stream's rate, channels and bits.
    WAVEFORMATEX wave{};
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = format.channels;
    wave.nSamplesPerSec = format.sampleRate;
    wave.wBitsPerSample = format.bitsPerSample;
    // Bits are rounded up to whole bytes per sample. For 24-bit stereo that is (24 + 7) / 8 = 3
    // bytes, times 2 channels = 6; at 48000 Hz the next line gives 288000 bytes per second.
    wave.nBlockAlign = static_cast<WORD>(format.channels * ((format.bitsPerSample + 7) / 8));
    wave.nAvgBytesPerSec = wave.nBlockAlign * format.sampleRate;
    DeferredRenderRequest request{};
    const HRESULT hr = DeferredRender_Fill(&request, p, proxyPath, wave, sourceTime);
    if (FAILED(hr)) return hr;
    DeferredRender_Post(request);  // refused while another request waits: asked again later
    return S_FALSE;
  }
  BOOL ProxyRenderFailed(void* project) override {
    return Project_GetProxyRenderFailed(static_cast<QZPROJECT*>(project));
  }
  void ClearProxyRenderFailed(void* project) override {
    Project_ClearProxyRenderFailed(static_cast<QZPROJECT*>(project));
  }
  void UpdateMediaProxies(void* project) override {
    auto* p = static_cast<QZPROJECT*>(project);
    if (!p) return;
    Project_SetOwnerThread(p, GetCurrentThreadId());
    std::vector<QZMEDIA*> media;
    p->mediaList.ForEach([](QZMEDIA* m, void* list) { static_cast<std::vector<QZMEDIA*>*>(list)->push_back(m); },
                         &media);
    // Done after the walk has ended, so that whatever the call does to the list cannot disturb the
    // walk.
    for (QZMEDIA* m : media) m->SetAudioStreamsOption(0);
  }
  HRESULT GetProjectFrameInfo(void* project, int64_t frame, const QzFrameRequest* request,
                              QzFrameRecord* record) override {
    return VideoEngine_GetProjectFrameInfo(static_cast<QZPROJECT*>(project), frame, request, record);
  }
  HRESULT CreateMetadata(void* project, IQzReadMeta** meta) override {
    auto* p = static_cast<QZPROJECT*>(project);
    // Keyframe items carry the frame rate of the project's video.
    BITMAPINFOHEADER header{};
    tQZVIDEOEXTENSION extension{};
    // If the project has no frame format the rate is 0.0, and metadata is still created.
    const double rate = SUCCEEDED(VideoEngine_GetProjectFrameFormat(p, &header, &extension)) ? extension.frameRate : 0.0;
    return RenderMeta_CreateForProject(p, rate, meta);
  }
};

// One instance serves all callers. NestedProject_RenderHost lends its address, so it must not be
// deleted.
RenderHost g_host;

}  // namespace

INestedProjectHost* NestedProject_RenderHost() { return &g_host; }
