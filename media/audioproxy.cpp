/*
 * Turns compressed audio streams into PCM Wave64 files and makes the streams read from those files
 * instead. Media_BuildAudioProxies walks the media's streams: a valid file found by
 * AudioProxy_Check is attached at once, otherwise a ProxyJob is queued. ProxyWork renders and then
 * stamps the file; ProxyDone attaches it, settles the stream's flag bits and gives back the
 * media's use. Those bits are the state shared between the steps and change under the project's
 * modify lock, which MediaStream_OpenFromSideFile leaves to its caller.
 */
#include "media/audioproxy.h"

#include <cwchar>
#include <new>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/audio/qzaudiosamples.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/fileio/qzriff64.h"
#include "kernel/vocabulary/refreshflags.h"
#include "kernel/base/qzservice.h"
#include "kernel/text/qzerrortext.h"
#include "media/mediajobs.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "media/mediastreamopen.h"
#include "media/mediastreamside.h"

namespace {

const GUID kWave64Fmt = {0x20746d66, 0xacf3, 0x11d3, {0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a}};
const GUID kWave64Data = {0x61746164, 0xacf3, 0x11d3, {0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a}};
// Both buffers in AudioProxy_Render are sized by this, and progress and cancelling are looked at
// once per block. At 48000 Hz a block is about a third of a second of sound.
constexpr int32_t kRenderFrames = 16384;

// Returns a pointer into `path`, not a copy, just past the last separator or drive colon:
// D:\clips\a.mp4 gives a.mp4. A path ending in a separator gives an empty name.
const wchar_t* FileNamePart(const wchar_t* path) {
  const wchar_t* name = path;
  for (const wchar_t* p = path; *p; ++p)
    if (*p == L'\\' || *p == L'/' || *p == L':') name = p + 1;
  return name;
}

// Keeps Windows from raising its own error box, for instance for a drive without a medium, while
// places are probed. The error mode belongs to the whole process, so the destructor puts the old
// one back.
class ErrorModeScope {
 public:
  ErrorModeScope() : old_(SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX)) {}
  ~ErrorModeScope() { SetErrorMode(old_); }

 private:
  UINT old_;
};

}  // namespace

// With ordinal 1, D:\clips\a.mp4 gives D:\clips\a.mp4.qzap1 at the first place and, with E:\tmp as
// the folder, E:\tmp\a.mp4.qzap1 at the second.
HRESULT AudioProxy_Path(const wchar_t* mediaPath, int ordinal, bool second, wchar_t* path, int capacity) {
  if (!mediaPath || !path || capacity <= 0 || ordinal < 0) return E_INVALIDARG;
  path[0] = 0;
  std::wstring text;
  if (!second) {
    text = QzFormat(L"%s.qzap%d", mediaPath, ordinal);
  } else {
    const wchar_t* folder = g_appPrefs.startup.tempFolder;
    // Also guards the look at folder[length - 1] below, which needs at least one character.
    if (!folder[0]) return E_FAIL;
    const size_t length = wcslen(folder);
    const bool slash = folder[length - 1] == L'\\' || folder[length - 1] == L'/';
    text = QzFormat(slash ? L"%s%s.qzap%d" : L"%s\\%s.qzap%d", folder, FileNamePart(mediaPath), ordinal);
  }
  // Equality fails too, because the terminator needs a place: 259 characters are the most that fit
  // in 260. The test comes first since wcscpy_s treats a short buffer as an invalid parameter
  // instead of returning quietly.
  if (text.size() >= size_t(capacity)) return STRSAFE_E_INSUFFICIENT_BUFFER;
  wcscpy_s(path, capacity, text.c_str());
  return S_OK;
}

HRESULT AudioProxy_CreateFile(wchar_t* path, int capacity, int ordinal, const wchar_t* mediaPath) {
  ErrorModeScope quiet;
  HRESULT hr = E_FAIL;
  for (bool second : {false, true}) {
    if (FAILED(AudioProxy_Path(mediaPath, ordinal, second, path, capacity))) continue;
    // CREATE_ALWAYS empties a file that is already there, which is how a stale proxy gets
    // replaced. Share mode 0 makes this fail while another handle is open, and the second place is
    // then tried.
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      return S_OK;
    }
    hr = QzErrorHandler_TranslateWin(GetLastError());
  }
  // The empty path tells Media_BuildAudioProxies that there is no file to delete when it unwinds.
  if (path && capacity > 0) path[0] = 0;
  return hr;
}

HRESULT AudioProxy_Check(wchar_t* path, int capacity, int ordinal, const wchar_t* mediaPath, uint16_t channels,
                         uint32_t rate, uint16_t bits, const FILETIME& sourceWrite) {
  ErrorModeScope quiet;
  for (bool second : {false, true}) {
    if (FAILED(AudioProxy_Path(mediaPath, ordinal, second, path, capacity))) continue;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // Whatever the reason the open failed, the next place is tried. The first file that does open
    // decides the result, so a stale proxy beside the media is reported without looking in the
    // temporary folder.
    if (file == INVALID_HANDLE_VALUE) continue;
    const HRESULT hr = AudioProxy_Validate(file, channels, rate, bits, sourceWrite);
    CloseHandle(file);
    return hr;
  }
  if (path && capacity > 0) path[0] = 0;
  return QZ_E_PROXYMISSING;
}

HRESULT AudioProxy_WriteStamp(const wchar_t* path, const AudioProxyStamp& stamp) {
  HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return QzErrorHandler_TranslateWin(GetLastError());
  int64_t size = 0;
  GUID form{};
  HRESULT hr = riff64_ReadFileID(file, &size, &form);
  if (SUCCEEDED(hr) && form != kWave64Form) hr = QZ_E_NOTPROXY;
  // Past every chunk to the end, then the stamp.
  while (SUCCEEDED(hr)) {
    GUID guid{};
    int64_t payload = 0;
    const HRESULT header = riff64_ReadChunkHeader(file, &guid, &payload);
    // The end of the chunks is the normal way out. The code is kept in `header`, so `hr` still
    // holds success and the stamp is written at the position reached.
    if (header == QZ_E_CHUNKEND) break;
    hr = FAILED(header) ? header : riff64_SkipChunk(file, payload, nullptr);
  }
  int64_t written = 0;
  if (SUCCEEDED(hr)) hr = riff64_WriteChunk(file, kAudioProxyStampChunk, &stamp, sizeof(stamp), &written);
  // AudioProxy_Render has already completed the file header, so its size must grow by the bytes
  // just appended.
  if (SUCCEEDED(hr)) hr = riff64_UpdateRIFFSize(file, written);
  CloseHandle(file);
  return hr;
}

HRESULT AudioProxy_MakeStamp(const wchar_t* sourcePath, uint16_t channels, uint32_t rate, uint16_t bits,
                             AudioProxyStamp* stamp) {
  if (!sourcePath || !stamp) return E_POINTER;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(sourcePath, GetFileExInfoStandard, &data)) return QzErrorHandler_TranslateWin(GetLastError());
  *stamp = AudioProxyStamp{kAudioProxyStampVersion, data.ftLastWriteTime, channels, rate, bits};
  return S_OK;
}

HRESULT AudioProxy_Render(IQzReadAudioStream* audio, const wchar_t* path, uint16_t bits, AudioProxyProgress progress,
                          void* context) {
  if (!audio || !path) return E_INVALIDARG;
  _QZFILESTREAMFORMATINFOv2 format{};
  format.size = QZFILESTREAMFORMATINFO_SIZE;
  HRESULT hr = audio->GetFormat(&format);
  if (FAILED(hr)) return hr;
  int64_t samples = 0;
  hr = audio->GetSampleCount(&samples);
  if (FAILED(hr)) return hr;
  const _qzwaveformat in = format.format.wave;
  const QzSampleType outType = QzSampleType_FromBits(false, bits);
  if (in.IsEmpty() || outType == QZSAMPLE_NONE) return E_INVALIDARG;
  _qzwaveformat out{};
  out.Init(outType, in.sampleRate, in.channels);
  WAVEFORMATEXTENSIBLE wfx{};
  out.ToWfx(&wfx);
  HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return QzErrorHandler_TranslateWin(GetLastError());
  int64_t dataStart = 0;
  // The sizes are not known yet; the header is written with zero and completed after the last
  // block.
  hr = riff64_WriteFileID(file, kWave64Form, 0, 0);
  if (SUCCEEDED(hr))
    hr = riff64_WriteChunk(file, kWave64Fmt, &wfx, sizeof(WAVEFORMATEX) + wfx.Format.cbSize, nullptr);
  if (SUCCEEDED(hr)) hr = riff64_PrepareChunk(file, kWave64Data, &dataStart);
  std::vector<uint8_t> raw(size_t(kRenderFrames) * in.blockAlign), converted(size_t(kRenderFrames) * out.blockAlign);
  const QzSampleType inType = static_cast<QzSampleType>(in.sampleType);
  for (int64_t at = 0; SUCCEEDED(hr) && at < samples;) {
    // The last block is cut to what remains: 40000 samples are asked for as 16384, 16384 and 7232.
    const int32_t want = static_cast<int32_t>(std::min<int64_t>(kRenderFrames, samples - at));
    _qzmemorytoken token{};
    QzMemoryToken_Init(&token, raw.data(), static_cast<uint32_t>(size_t(want) * in.blockAlign));
    int32_t read = 0;
    hr = audio->ReadSamples(at, token, want, &read);
    // A read that yields nothing ends the loop with `hr` still a success, so the file is completed
    // with the samples got so far.
    if (FAILED(hr) || read <= 0) break;
    hr = QzAudio_Copy(converted.data(), outType, raw.data(), inType, uint32_t(read), in.channels, 1.0f);
    DWORD written = 0;
    const DWORD bytes = DWORD(read) * out.blockAlign;
    if (SUCCEEDED(hr) && (!WriteFile(file, converted.data(), bytes, &written, nullptr) || written != bytes))
      hr = QzErrorHandler_TranslateWin(GetLastError());
    // Advances by what was really read, not by what was asked for, so a short read leaves no gap.
    // After 32768 of 40000 samples the progress gets 81.
    at += read;
    if (SUCCEEDED(hr) && progress) hr = progress(context, static_cast<int>(at * 100 / samples));
  }
  // The data chunk is completed first, then the file header at position 0.
  if (SUCCEEDED(hr)) hr = riff64_CompleteChunk(file, dataStart);
  if (SUCCEEDED(hr)) hr = riff64_CompleteChunk(file, 0);
  CloseHandle(file);
  // The handle has to be closed by now: it was opened without delete sharing, so deleting would
  // fail while it is open.
  if (FAILED(hr)) DeleteFileW(path);
  return FAILED(hr) ? hr : S_OK;
}


namespace {

QzService<IAudioProxyProjectHost> g_proxyHost;  // none: nothing to lock or suspend
// Without an installed notice the user is not told that a proxy is being built.
class QuietNotice final : public IAudioProxyNotice {
 public:
  void ProxyQueued() override {}
};
QzService<IAudioProxyNotice, QuietNotice> g_queuedNotice;

// The project's modify lock for a scope, through the host.
class ModifyLockScope {
 public:
  // The host is looked up again on leaving, so it must not be exchanged while a scope is alive, or
  // lock and unlock would reach different hosts.
  explicit ModifyLockScope(QZPROJECT* project) : project_(project) {
    if (g_proxyHost) g_proxyHost->LockModify(project_);
  }
  ~ModifyLockScope() {
    if (g_proxyHost) g_proxyHost->UnlockModify(project_);
  }
  ModifyLockScope(const ModifyLockScope&) = delete;
  ModifyLockScope& operator=(const ModifyLockScope&) = delete;

 private:
  QZPROJECT* project_;
};

// The transport held for a scope when it is active.
class TransportHold {
 public:
  TransportHold() = default;
  ~TransportHold() { Resume(); }
  TransportHold(const TransportHold&) = delete;
  TransportHold& operator=(const TransportHold&) = delete;
  // The first stream acted on suspends the transport; the engine then drops its readers of it.
  void Suspend(MediaStream* stream) {
    // Later calls do nothing, even when the first found the transport idle. Only the first stream
    // is flushed here; AudioProxy_Attach flushes its own stream itself.
    if (!tried_ && g_proxyHost) {
      suspended_ = g_proxyHost->SuspendTransport() != FALSE;
      if (suspended_) g_proxyHost->FlushStream(stream);
    }
    tried_ = true;
  }
  bool Suspended() const { return suspended_; }
  void Resume() {
    if (suspended_ && g_proxyHost) g_proxyHost->ResumeTransport();
    // Cleared so that an early Resume followed by the destructor resumes the transport once.
    suspended_ = false;
  }

 private:
  bool tried_ = false;
  bool suspended_ = false;
};

}  // namespace

void AudioProxy_SetProjectHost(IAudioProxyProjectHost* host) { g_proxyHost.Install(host); }
void AudioProxy_InstallNotice(IAudioProxyNotice* notice) { g_queuedNotice.Install(notice); }
IAudioProxyProjectHost* AudioProxy_GetProjectHost() { return g_proxyHost.Installed(); }

// Opens the file, its stream and the audio interface before touching `stream`, so on failure the
// stream keeps its present reader and flags.
HRESULT MediaStream_OpenFromSideFile(MediaStream* stream, const wchar_t* path) {
  if (!stream || !path) return E_INVALIDARG;
  IQzFileIOMgrForApp* manager = nullptr;
  HRESULT hr = QzFileIOMgr_GetInstance(&manager);
  if (FAILED(hr) || !manager) return FAILED(hr) ? hr : E_FAIL;
  IQzReadFile* file = nullptr;
  IQzReadStream* base = nullptr;
  IQzReadAudioStream* audio = nullptr;
  GUID waveClass = CLSID_QzWaveFileClass;
  hr = manager->OpenFileWithClass(path, &file, &waveClass, 0);
  manager->Release();
  if (SUCCEEDED(hr)) hr = file->OpenStream(&base, QZSTREAM_AUDIO, 0, 0, nullptr);
  if (SUCCEEDED(hr) && base) hr = base->QueryInterface(IID_IQzReadAudioStream, reinterpret_cast<void**>(&audio));
  if (FAILED(hr) || !audio) {
    if (base) base->Release();
    if (file) file->Release();
    return FAILED(hr) ? hr : E_FAIL;
  }
  // The old reader goes only now that the new one is complete, and before its fields are
  // overwritten. The three new references then belong to the stream and are not released here.
  MediaStream_Close(stream);
  stream->streamInterface = base;
  stream->typedInterface = audio;
  stream->sideReader = file;
  // BUSY and the hint bits stay as they are: 0x29 (NEEDED, BUSY, NOTUSABLE) becomes 0x2C.
  // ProxyDone clears BUSY afterwards.
  stream->flags = (stream->flags & ~(AUDIOPROXY_F_NOTUSABLE | AUDIOPROXY_F_FAILED)) | AUDIOPROXY_F_ATTACHED;
  return S_OK;
}

HRESULT AudioProxy_Attach(QZPROJECT* project, MediaStream* stream, const wchar_t* path, BOOL transportHeld) {
  if (!stream || !path) return E_INVALIDARG;
  TransportHold hold;
  // Media_BuildAudioProxies passes TRUE because its own hold spans all streams; ProxyDone passes
  // FALSE because that hold has ended by then.
  if (!transportHeld) hold.Suspend(stream);
  // Whatever the transport does, no reader of the old stream may stay with the engine.
  if (g_proxyHost) g_proxyHost->FlushStream(stream);
  HRESULT hr;
  {
    // Taken after the flush, which waits for the engine's readers. The inner scope ends before
    // `hold` is destroyed, so the lock is left before the transport resumes.
    ModifyLockScope lock(project);
    hr = MediaStream_OpenFromSideFile(stream, path);
    // Told on failure as well, with `attached` false, so that the tracks are marked either way.
    if (g_proxyHost && stream->media) g_proxyHost->MediaReadersChanged(project, stream->media, SUCCEEDED(hr));
    RefreshFlags_Or(REFRESH_WORD_PROJECT_EXTRA, 0x60);
  }
  return hr;
}

namespace {

enum : UINT { IDS_AUDIOPROXY_BUILDING = 16362 };
constexpr uint16_t kProxyBits = 16;

// A proxy build: the media is held by a use in the program-wide list.
struct ProxyJob {
  QZPROJECT* project;
  QZMEDIA* media;
  // An index and not a pointer: ProxyDone looks the stream up again after the work and copes with
  // finding none.
  int32_t slot;
  IQzReadAudioStream* audio;
  wchar_t proxyPath[MAX_PATH];
  wchar_t mediaPath[kMediaPathChars];
  wchar_t title[MAX_PATH];
  // Holds the source's time from before the render, so a source written during the build no longer
  // matches its proxy.
  AudioProxyStamp stamp;
};

HRESULT ProxyProgress(void*, int percent) {
  MediaJobs_SetValue(percent);
  // The failure code ends the loop in AudioProxy_Render, which then deletes the partial file.
  return MediaJobs_IsCancelled() ? QZ_E_CANCELLED : S_OK;
}

HRESULT ProxyWork(void* context) {
  auto* job = static_cast<ProxyJob*>(context);
  HRESULT hr = AudioProxy_Render(job->audio, job->proxyPath, job->stamp.bitsPerSample, ProxyProgress, nullptr);
  // The stamp goes in last, so a build cut off midway leaves a file without one.
  if (SUCCEEDED(hr)) hr = AudioProxy_WriteStamp(job->proxyPath, job->stamp);
  return hr;
}

void ProxyTitle(void* context, HRESULT, wchar_t* text, int capacity) {
  wcsncpy_s(text, capacity, static_cast<ProxyJob*>(context)->title, _TRUNCATE);
}

// Ends a queued job whatever its result: it settles the stream, drops the media's use and frees
// the job.
void ProxyDone(void* context, HRESULT result) {
  auto* job = static_cast<ProxyJob*>(context);
  job->audio->Release();
  MediaStream* stream = Media_StreamAtSlot(job->media, job->slot);
  // A failed attach becomes the job's result, so the file is deleted and the flags set below just
  // as for a failed render.
  if (SUCCEEDED(result) && stream) result = AudioProxy_Attach(job->project, stream, job->proxyPath, FALSE);
  if (SUCCEEDED(result) && stream) MediaJobs_TellWritten(job->proxyPath);
  if (stream) {
    ModifyLockScope lock(job->project);
    if (result == QZ_E_CANCELLED) stream->flags |= AUDIOPROXY_F_CANCELLED;
    stream->flags &= ~AUDIOPROXY_F_BUSY;
    if (FAILED(result)) {
      DeleteFileW(job->proxyPath);
      // A needed stream goes from 0x29 to 0x23 and is then skipped by Media_BuildAudioProxies
      // because of FAILED. An advised one goes from 0x49 to 0x40 and may be offered again, unless
      // CANCELLED was set.
      if (!(stream->flags & AUDIOPROXY_F_ADVISED) || (stream->flags & AUDIOPROXY_F_FAILED)) {
        stream->flags |= AUDIOPROXY_F_NOTUSABLE | AUDIOPROXY_F_FAILED;  // needed: unusable without it
      } else {
        stream->flags &= ~(AUDIOPROXY_F_NOTUSABLE | AUDIOPROXY_F_FAILED);  // advised: plays without it
        if (g_proxyHost) g_proxyHost->MediaReadersChanged(job->project, job->media, FALSE);
      }
    }
  } else if (FAILED(result)) {
    // With the stream gone only a failed file is deleted; a finished proxy stays on disk, where
    // AudioProxy_Check can find it later.
    DeleteFileW(job->proxyPath);
  }
  RefreshFlags_Or(REFRESH_WORD_PROJECT_EXTRA, 0x40);
  // The use is dropped after the last access to the media, and before the job that holds the path
  // is freed.
  if (MediaList* list = MediaList_GetGlobal()) list->ReleaseByPath(job->mediaPath, FALSE, nullptr, FALSE);
  delete job;
}

}  // namespace

HRESULT Media_BuildAudioProxies(QZMEDIA* media, QZPROJECT* project) {
  if (!media) return E_INVALIDARG;
  media->SetAudioStreamsOption(0);
  if (!g_mediaSettings.createAudioProxies) return S_OK;
  MediaList* list = MediaList_GetGlobal();
  if (!list) return E_OUTOFMEMORY;
  if (media->flags & QZMEDIA_F_OFFLINE) return S_OK;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // Read once, so the streams of this media share one source time. A failure matters only when
  // some stream really wants a proxy.
  const bool haveTime = GetFileAttributesExW(media->path, GetFileExInfoStandard, &data) != 0;
  TransportHold hold;
  bool queued = false;
  HRESULT hr = S_OK;
  int ordinal = 0;
  for (int i = 0; SUCCEEDED(hr) && i < media->streamCount; ++i) {
    MediaStream* stream = &media->streams[i];
    if (stream->type != kMediaStreamAudio) continue;
    // Counts the skipped audio streams too, so file names do not depend on flags: with video,
    // audio, audio the slots 1 and 2 get ordinals 0 and 1.
    const int n = ordinal++;
    if ((stream->flags & (AUDIOPROXY_F_FAILED | AUDIOPROXY_F_BUSY)) ||
        !(stream->flags & (AUDIOPROXY_F_NEEDED | AUDIOPROXY_F_ADVISED)) || (stream->flags & AUDIOPROXY_F_CANCELLED))
      continue;
    if (!haveTime) {
      hr = QzErrorHandler_TranslateWin(GetLastError());
      break;
    }
    hold.Suspend(stream);
    {
      ModifyLockScope lock(project);
      stream->flags |= AUDIOPROXY_F_NOTUSABLE;
    }
    // Rounds the depth up to a PCM size: 8 and 16 give 16, 20 and 24 give 24, 32 gives 32.
    const uint16_t bits = stream->bitsPerSample > 16 ? static_cast<uint16_t>(stream->bitsPerSample > 24 ? 32 : 24)
                                                     : kProxyBits;
    wchar_t path[MAX_PATH];
    hr = AudioProxy_Check(path, MAX_PATH, n, media->path, static_cast<uint16_t>(stream->channels),
                          static_cast<uint32_t>(stream->sampleRate), bits, data.ftLastWriteTime);
    // Compared with S_OK itself, because QZ_S_PROXYSTALE is a success code too and must lead to a
    // rebuild. Other results are overwritten by the AddRef below.
    if (hr == S_OK) {
      hr = AudioProxy_Attach(project, stream, path, TRUE);
      continue;
    }
    auto* job = new (std::nothrow) ProxyJob{};
    if (!job) {
      hr = E_OUTOFMEMORY;
      break;
    }
    ModifyLockScope lock(project);
    // Set before queueing, so that ProxyDone cannot clear the bit before it is there.
    stream->flags |= AUDIOPROXY_F_BUSY;
    job->project = project;
    job->media = media;
    job->slot = i;
    wcsncpy_s(job->mediaPath, media->path, _TRUNCATE);
    wchar_t name[MAX_PATH];
    media->GetName(name, MAX_PATH, kMediaNameShort);
    const wchar_t* title = QzGetString(nullptr, IDS_AUDIOPROXY_BUILDING);
    wcsncpy_s(job->title, QzFormat(title && *title ? title : L"Building audio proxy for %s", name).c_str(), _TRUNCATE);
    job->stamp = AudioProxyStamp{kAudioProxyStampVersion, data.ftLastWriteTime, static_cast<uint16_t>(stream->channels),
                                 static_cast<uint32_t>(stream->sampleRate), bits};
    hr = list->AddRef(media, 1);
    // Kept apart from `hr`, since a later step may fail after the use was taken and it must then
    // be given back.
    const bool held = SUCCEEDED(hr);
    if (SUCCEEDED(hr)) hr = AudioProxy_CreateFile(job->proxyPath, MAX_PATH, n, media->path);
    if (SUCCEEDED(hr)) hr = MediaStream_GetAudioStream(stream, &job->audio);
    if (SUCCEEDED(hr)) hr = MediaJobs_Queue(ProxyWork, ProxyDone, ProxyTitle, job);
    // Until the queue accepts the job it is owned here. It was created zeroed, so a null `audio`
    // or an empty path means that step was not reached.
    if (FAILED(hr)) {
      // FAILED is not set, so a later call tries this stream again.
      stream->flags = (stream->flags & ~AUDIOPROXY_F_BUSY) | AUDIOPROXY_F_NOTUSABLE;
      if (job->audio) job->audio->Release();
      if (job->proxyPath[0]) DeleteFileW(job->proxyPath);
      if (held) list->ReleaseByPath(job->mediaPath, FALSE, nullptr, FALSE);
      delete job;
      break;
    }
    queued = true;
  }
  // Attached streams were reported by AudioProxy_Attach; this covers the ones that now wait for a
  // job.
  if (queued && g_proxyHost) g_proxyHost->MediaReadersChanged(project, media, FALSE);
  if (hold.Suspended()) {
    RefreshFlags_Or(REFRESH_WORD_PROJECT_EXTRA, 0x60);
    hold.Resume();
  }
  // Told once the locks are left and the transport runs again: the notice may
  // be a modal box.
  if (queued) g_queuedNotice->ProxyQueued();
  return FAILED(hr) ? hr : S_OK;
}
