/*
 * Builds the peaks of a media record's audio streams in background jobs and attaches the results
 * to the streams. StartPeakJob wraps a stream reader in a peak object, takes a use of the media in
 * the global list and queues the job; PeakJobWork builds, and PeakJobDone hands the peak to the
 * stream's audio side or releases it. Stream and job share the `linked` flag: clearing it makes a
 * running build stop at its next progress call and leaves the job to free itself. The side's
 * peaksTried keeps a failed stream from being tried again until it is reset.
 */
#include "media/mediapeaks.h"

#include <cwchar>
#include <new>

#include "framework/appprefs.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/vocabulary/refreshflags.h"
#include "kernel/vocabulary/results.h"
#include "kernel/base/qzservice.h"
#include "media/mediajobs.h"
#include "media/medialist.h"
#include "media/mediastreamopen.h"
#include "media/mediastreamside.h"

namespace {

// Either bit marks a stream that waits for a proxy, unless kStreamProxyCancelled is set too.
constexpr uint32_t kStreamProxyHints = 0x20 | 0x40;
constexpr uint32_t kStreamProxyCancelled = 0x10;
constexpr int kRefreshWaveformsMask = REFRESH_WORD_UI;
constexpr uint32_t kRefreshWaveforms = 0x40;
// A success code, so FAILED() is false for it: the title shows no failure, and PeakJobDone has to
// test for it by name.
constexpr HRESULT kJobStopped = 1;

const wchar_t* Text(UINT id, const wchar_t* builtIn) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text && *text ? text : builtIn;
}

// Owns the audio reference given to the constructor and releases it in Close, which the destructor
// also calls; a second Close does nothing.
class MediaPeakStreamReader final : public CQzAudioPeakStreamReader {
 public:
  MediaPeakStreamReader(IQzReadAudioStream* audio, const _qzwaveformat& format, int64_t length, int32_t index,
                        const wchar_t* path)
      : audio_(audio), format_(format), length_(length), index_(index) {
    wcsncpy_s(path_, path, _TRUNCATE);
  }
  ~MediaPeakStreamReader() override { Close(); }
  HRESULT Read(int64_t first, int32_t frames, void* destination, int32_t capacity, int32_t* read) override {
    if (read) *read = 0;
    if (!audio_ || !destination || !read) return E_UNEXPECTED;
    // A read at or past the end succeeds with *read at 0.
    if (first >= length_) return S_OK;
    // Frames are cut to the buffer and to what is left: with length_ 1000, first 900, frames 256
    // and capacity 128, want is 100. At a blockAlign of 4 the token then covers 400 bytes.
    const int32_t want = static_cast<int32_t>(std::min<int64_t>(std::min(frames, capacity), length_ - first));
    _qzmemorytoken token{};
    QzMemoryToken_Init(&token, destination, static_cast<uint32_t>(want) * format_.blockAlign);
    const HRESULT hr = audio_->ReadSamples(first, token, want, read);
    return FAILED(hr) ? hr : S_OK;
  }
  HRESULT Close() override {
    if (audio_) audio_->Release();
    audio_ = nullptr;
    return S_OK;
  }
  const _qzwaveformat* Format() override { return &format_; }
  int32_t StreamIndex() override { return index_; }
  int64_t Length() override { return length_; }
  HRESULT SourcePath(wchar_t* buffer, int32_t capacity) override {
    return wcscpy_s(buffer, capacity, path_) == 0 ? S_OK : E_INVALIDARG;
  }

 private:
  IQzReadAudioStream* audio_;
  _qzwaveformat format_;
  int64_t length_;
  int32_t index_;
  wchar_t path_[MAX_PATH];
};

}  // namespace

// A running peak build: the media is held by a use in the program-wide list.
struct MediaPeakJob {
  QZMEDIA* media;
  int32_t slot;
  // The job's own reference, until PeakJobDone passes it to the stream's side or releases it.
  IQzAudioPeak* peak;
  volatile LONG linked;  // cleared when the stream let the job go
  wchar_t path[kMediaPathChars];
  wchar_t name[MAX_PATH];
};

namespace {

class CPeakProgress final : public CQzPeakBuildProgress {
 public:
  explicit CPeakProgress(MediaPeakJob* job) : job_(job) {}
  int Start(int64_t total) override {
    // A total of 0 gives a scale of 0, so the percentage stays at 0 and nothing is divided by
    // zero.
    scale_ = total != 0 ? 100.0 / static_cast<double>(total) : 0;
    last_ = 0;
    return GoOn();
  }
  int Progress(int64_t done) override {
    const int percent = static_cast<int>(done * scale_);
    // The value is posted only when the whole percentage moves: with a total of 400, done 101
    // gives 25, and done 103 gives 25 again and posts nothing.
    if (percent != last_) {
      last_ = percent;
      MediaJobs_SetValue(percent);
    }
    return GoOn();
  }
  void End(HRESULT result) override {
    if (SUCCEEDED(result)) MediaJobs_SetValue(100);
  }

 private:
  // Gives 0 to stop and 1 to go on. `linked` is read afresh at each call, as another thread may
  // clear it during the build.
  int GoOn() const { return MediaJobs_IsCancelled() || !job_->linked ? 0 : 1; }
  MediaPeakJob* job_;
  double scale_ = 0;
  int last_ = 0;
};

HRESULT PeakJobWork(void* context) {
  auto* job = static_cast<MediaPeakJob*>(context);
  CPeakProgress progress(job);
  const HRESULT hr = job->peak->Build(g_mediaSettings.peaks.reusePeakFiles ? FALSE : TRUE, &progress);
  // A build that fails after its stream let it go is no error to show. One cancelled while still
  // linked keeps its failure code, and its stream is then marked as tried.
  if (FAILED(hr) && !job->linked) return kJobStopped;
  return hr;
}

void PeakJobTitle(void* context, HRESULT result, wchar_t* text, int capacity) {
  auto* job = static_cast<MediaPeakJob*>(context);
  if (FAILED(result))
    wcsncpy_s(text, capacity,
              QzFormat(Text(IDS_PEAKS_FAILED, L"Building peaks failed (%08X): %s"), static_cast<unsigned>(result),
                       job->name).c_str(), _TRUNCATE);
  else
    wcsncpy_s(text, capacity, QzFormat(Text(IDS_PEAKS_BUILDING, L"Building peaks for %s"), job->name).c_str(),
              _TRUNCATE);
}

// Ends the job whatever the result. The local `peak` is null once it has been released or handed
// over, so whatever is left near the end belongs to nobody and is released there.
void PeakJobDone(void* context, HRESULT result) {
  auto* job = static_cast<MediaPeakJob*>(context);
  IQzAudioPeak* peak = job->peak;
  if (FAILED(result) || result == kJobStopped) {
    peak->DetachData();
    peak->Release();
    peak = nullptr;
  } else if (result != QZ_S_PEAKFILENOTWRITTEN) {
    wchar_t written[MAX_PATH] = {};
    if (SUCCEEDED(peak->GetPeakFilePath(written, MAX_PATH))) MediaJobs_TellWritten(written);
  }
  // Only a job its stream still waits for touches the stream and gives the media's use back.
  if (job->linked) {
    // The job keeps the stream's place in the record and not a pointer, so the stream is looked up
    // again here.
    MediaStream* stream = Media_StreamAtSlot(job->media, job->slot);
    MediaStreamAudioSide* side = stream ? MediaStream_AudioSide(stream, true) : nullptr;
    if (side) {
      side->peak = peak;
      side->peakJob = nullptr;
      side->peakAdapter.peak = peak;
      stream->peakReader = peak ? &side->peakAdapter : nullptr;
      // Without this mark the next EnsureAudioPeaks would queue the same failing build again.
      if (!peak) side->peaksTried = 1;
      peak = nullptr;
    }
    RefreshFlags_Or(kRefreshWaveformsMask, kRefreshWaveforms);
  }
  // The use taken for the job goes back also when the stream let the job go.
  if (MediaList* list = MediaList_GetGlobal()) list->ReleaseByPath(job->path, FALSE, nullptr, FALSE);
  if (peak) {
    peak->DetachData();
    peak->Release();
  }
  delete job;
}

}  // namespace

namespace {
// Without an installed factory there is no engine reader: every stream's peaks
// read over its own audio interface.
class QuietFactory final : public IMediaPeakReaderFactory {
 public:
  CQzAudioPeakStreamReader* Create(MediaStream*) override { return nullptr; }
};
// While nothing is installed, calls go to QuietFactory, whose null answer leads to the reader over
// the stream's own audio interface.
QzService<IMediaPeakReaderFactory, QuietFactory> g_peakReaderFactory;
}  // namespace

void MediaPeaks_InstallReaderFactory(IMediaPeakReaderFactory* factory) { g_peakReaderFactory.Install(factory); }

// The caller owns the reader returned. The audio reference passes to the new reader and is
// released here only when a format or count query or the allocation fails.
CQzAudioPeakStreamReader* MediaPeakStreamReader_Create(MediaStream* stream) {
  if (!stream || !stream->media) return nullptr;
  if (CQzAudioPeakStreamReader* reader = g_peakReaderFactory->Create(stream)) return reader;
  IQzReadAudioStream* audio = nullptr;
  if (FAILED(MediaStream_GetAudioStream(stream, &audio)) || !audio) return nullptr;
  _QZFILESTREAMFORMATINFOv2 format{};
  format.size = QZFILESTREAMFORMATINFO_SIZE;
  int64_t samples = 0;
  if (FAILED(audio->GetFormat(&format)) || FAILED(audio->GetSampleCount(&samples))) {
    audio->Release();
    return nullptr;
  }
  QZMEDIA* media = stream->media;
  // The stream's index is given only when there is a choice: the sole audio stream reports -1,
  // while with two audio streams each reports its own index.
  const int32_t index = media->CountStreamsOfType(kMediaStreamAudio) > 1 ? stream->index : -1;
  wchar_t source[kMediaPathChars];
  media->GetName(source, kMediaPathChars, kMediaNameSourcePath);
  auto* reader = new (std::nothrow) MediaPeakStreamReader(audio, format.format.wave, samples, index, source);
  if (!reader) audio->Release();
  return reader;
}

IQzAudioPeak* MediaStream_GetPeak(MediaStream* stream) {
  MediaStreamAudioSide* side = MediaStream_AudioSide(stream, false);
  return side ? side->peak : nullptr;
}

bool MediaStream_PeaksTried(MediaStream* stream) {
  MediaStreamAudioSide* side = MediaStream_AudioSide(stream, false);
  return side && side->peaksTried;
}

bool MediaStream_PeakJobRunning(MediaStream* stream) {
  MediaStreamAudioSide* side = MediaStream_AudioSide(stream, false);
  return side && side->peakJob;
}

namespace {
// A sub-clip of a sub-clip reads through both: deeper chains than this are not made.
constexpr int kMostSubClipLevels = 8;

// Unlinks the jobs of this record, then those of the sub-clips made from it, one level deeper at
// each step. It does not wait for the builds: each one ends by itself and PeakJobDone deletes its
// job.
void LetGoPeakJobsAt(QZMEDIA* media, int level) {
  for (int i = 0; i < media->streamCount; ++i) {
    MediaStreamAudioSide* side = MediaStream_AudioSide(&media->streams[i], false);
    if (!side || !side->peakJob) continue;
    InterlockedExchange(&side->peakJob->linked, 0);
    side->peakJob = nullptr;
  }
  // A sub-clip's build reads through the files of its sources: it goes with them.
  MediaList* list = MediaList_GetGlobal();
  // Level 8 still lets its own jobs go but looks for no further sub-clips, so a circular chain
  // ends too.
  if (!list || level >= kMostSubClipLevels) return;
  struct Walk {
    QZMEDIA* source;
    int level;
  } walk{media, level};
  list->ForEachSubClipOf(
      media->path,
      [](QZMEDIA* clip, void* context) -> HRESULT {
        auto* w = static_cast<Walk*>(context);
        if (clip != w->source) LetGoPeakJobsAt(clip, w->level + 1);
        return S_OK;
      },
      &walk);
}
}  // namespace

void Media_LetGoPeakJobs(QZMEDIA* media) {
  if (media) LetGoPeakJobsAt(media, 0);
}

// Returns S_OK only when a job was queued. S_FALSE means nothing to do now: a peak exists, a job
// runs, the stream waits for its proxy or an earlier try failed.
HRESULT MediaStream::StartPeakJob() {
  MediaStreamAudioSide* side = MediaStream_AudioSide(this, true);
  if (!side) return E_OUTOFMEMORY;
  if (side->peak || side->peakJob) return S_FALSE;
  // A stream waiting for its proxy gets its peaks once it reads from the proxy.
  if ((flags & kStreamProxyHints) && !(flags & kStreamProxyCancelled) && !(flags & MEDIASTREAM_F_SIDEREADER))
    return S_FALSE;
  if (side->peaksTried) return 1;
  CQzAudioPeakStreamReader* reader = MediaPeakStreamReader_Create(this);
  // A negative peak setting stops here without setting peaksTried, so the stream can still get its
  // peaks after the setting changes.
  if (g_mediaSettings.peaks.peakSetting < 0) {
    delete reader;
    return E_ABORT;
  }
  wchar_t base[kMediaPathChars];
  media->GetName(base, kMediaPathChars, kMediaNameSideFileBase);
  IQzAudioPeak* peak = nullptr;
  // An empty base name leaves no place for a peak file, so the reader is deleted and the result is
  // E_NOTIMPL. Otherwise the reader goes to the peak object and is not deleted here again.
  HRESULT hr = !reader ? E_FAIL
               : !base[0] ? (delete reader, E_NOTIMPL)
                          : QzAudioPeak_CreateInstance(reader, base, g_mediaSettings.peaks.peakSetting,
                                                       g_appPrefs.startup.tempFolder, &peak);
  if (FAILED(hr)) {
    // Only failures up to this point count as tried; running out of memory or a failed queueing
    // below leaves the stream free for another attempt.
    side->peaksTried = 1;
    return hr;
  }
  auto* job = new (std::nothrow) MediaPeakJob{};
  if (!job) {
    peak->DetachData();
    peak->Release();
    return E_OUTOFMEMORY;
  }
  job->media = media;
  // The place in the array: for &media->streams[2] the slot is 2.
  job->slot = static_cast<int32_t>(this - media->streams);
  job->peak = peak;
  job->linked = 1;
  wcsncpy_s(job->path, media->path, _TRUNCATE);
  media->GetName(job->name, MAX_PATH, kMediaNameShort);
  MediaList* list = MediaList_GetGlobal();
  // The use is taken before queueing, so the media is held for as long as the job can run.
  hr = list ? list->AddRef(media, 1) : E_OUTOFMEMORY;
  if (FAILED(hr)) {
    peak->DetachData();
    peak->Release();
    delete job;
    return hr;
  }
  // Set before queueing: a job that finished first would clear this field, and setting it
  // afterwards would leave a pointer to a deleted job.
  side->peakJob = job;
  hr = MediaJobs_Queue(PeakJobWork, PeakJobDone, PeakJobTitle, job);
  if (FAILED(hr)) {
    side->peakJob = nullptr;
    list->ReleaseByPath(job->path, FALSE, nullptr, FALSE);
    peak->DetachData();
    peak->Release();
    delete job;
    return hr;
  }
  return S_OK;
}

// Can be called repeatedly, since StartPeakJob turns away streams that are done, running or tried.
// Its result is ignored so that one failing stream does not hold up the others.
void QZMEDIA::EnsureAudioPeaks() {
  if (flags & QZMEDIA_F_OFFLINE) return;
  for (int i = 0; i < streamCount; ++i) {
    MediaStream& stream = streams[i];
    if (stream.type != kMediaStreamAudio || MediaStream_GetPeak(&stream)) continue;
    if (stream.flags & (MEDIASTREAM_F_NOTOPENED | MEDIASTREAM_F_OPENFAILED)) continue;
    stream.StartPeakJob();
  }
}

// `value` becomes each stream's peaksTried: 0 allows a new build, anything else blocks it. A side
// is asked for with creation only for a nonzero value, as a stream without one already counts as
// not tried.
void QZMEDIA::ResetAudioPeaks(int value, BOOL drop) {
  for (int i = 0; i < streamCount; ++i) {
    MediaStream& stream = streams[i];
    if (stream.type != kMediaStreamAudio) continue;
    MediaStreamAudioSide* side = MediaStream_AudioSide(&stream, value != 0);
    if (!side) continue;
    if (side->peakJob) {
      InterlockedExchange(&side->peakJob->linked, 0);
      side->peakJob = nullptr;
      Sleep(10);
    }
    if (side->peak) {
      wchar_t path[MAX_PATH] = {};
      side->peak->GetPeakFilePath(path, MAX_PATH);
      // Opening the file shows whether the peak file can still be read. An empty path fails as
      // well, so a peak without a file is dropped even when `drop` is false.
      HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      const bool readable = file != INVALID_HANDLE_VALUE;
      if (readable) CloseHandle(file);
      if (drop || !readable) {
        // The stream's pointer goes before the peak does, and only if it is this side's adapter;
        // another reader set there stays.
        if (stream.peakReader == &side->peakAdapter) stream.peakReader = nullptr;
        side->peakAdapter.peak = nullptr;
        side->peak->DetachData();
        side->peak->Release();
        side->peak = nullptr;
      } else {
        side->peak->Restart();
      }
    }
    side->peaksTried = value;
  }
}

void QZMEDIA::DeletePeakFiles() {
  for (int i = 0; i < streamCount; ++i) {
    MediaStream& stream = streams[i];
    if (stream.type != kMediaStreamAudio) continue;
    MediaStreamAudioSide* side = MediaStream_AudioSide(&stream, false);
    if (!side) continue;
    if (side->peak && !side->peakJob) {
      wchar_t path[MAX_PATH] = {};
      // The path is asked for while the peak still exists, and the file is deleted only after the
      // release, since a handle still open on it could make DeleteFileW fail.
      side->peak->GetPeakFilePath(path, MAX_PATH);
      if (stream.peakReader == &side->peakAdapter) stream.peakReader = nullptr;
      side->peakAdapter.peak = nullptr;
      side->peak->DetachData();
      side->peak->Release();
      side->peak = nullptr;
      if (path[0]) DeleteFileW(path);
    }
    // Cleared even where no peak existed, so the next EnsureAudioPeaks builds for streams that
    // failed before.
    side->peaksTried = 0;
  }
}

// True for a record without audio streams. Only S_OK counts as complete, so S_FALSE from
// IsComplete means not ready.
bool QZMEDIA::ArePeaksReady() {
  for (int i = 0; i < streamCount; ++i) {
    if (streams[i].type != kMediaStreamAudio) continue;
    IQzAudioPeak* peak = MediaStream_GetPeak(&streams[i]);
    if (!peak || peak->IsComplete() != S_OK) return false;
  }
  return true;
}

// Streams without a peak are passed over; the first failure ends the loop and leaves the later
// streams uncommitted.
HRESULT QZMEDIA::CommitPeaks() {
  for (int i = 0; i < streamCount; ++i) {
    if (streams[i].type != kMediaStreamAudio) continue;
    if (IQzAudioPeak* peak = MediaStream_GetPeak(&streams[i])) {
      const HRESULT hr = peak->Commit();
      if (FAILED(hr)) return hr;
    }
  }
  return S_OK;
}
