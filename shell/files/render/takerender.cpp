/*
 * Renders an event's active take, with or without an effect graph, into a new file and adds that
 * file to the event as its new take. TakeRender_Start settles folder, name and format on the
 * caller's side and queues a job that owns copies of what it needs. In the run phase the writer
 * pulls samples from TakeCopyStream and reports to TakeProgress; in the later phase the GUI thread
 * edits the project, calls the follow-up and frees the job's objects. The progress window lives in
 * globals, so one is shown at a time, and it reads the job's data while the run phase writes it.
 */
#include "shell/files/render/takerender.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

#include "audio/engine/mediapreview.h"
#include "audio/transportoperations.h"
#include "model/services/transport.h"
#include "framework/appprefs.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/audio/qzaudiosamples.h"
#include "kernel/base/qzrefcounted.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/qzfilelessstream.h"
#include "kernel/fileio/qzpathname.h"
#include "kernel/fileio/writers/renderformat.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/folderpaths.h"
#include "model/core/projectfolders.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlock.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/mixer/audioproperties.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "render/renderestimate.h"
#include "render/rendertemplates.h"
#include "shell/app/framecontext.h"
#include "shell/app/programstate.h"
#include "shell/docking/dockplacement.h"
#include "shell/files/externaleditors.h"
#include "shell/files/render/nonrealtimefxdialog.h"
#include "shell/files/render/renderasdialog.h"
#include "shell/files/render/takemarkers.h"
#include "shell/jobs/donebar.h"
#include "shell/jobs/job.h"
#include "shell/jobs/jobmanager.h"
#include "shell/files/render/renderprogressdialog.h"
#include "ui/dialogskinhook.h"
#include "timeline/edit/eventcommandtables.h"
#include "timeline/edit/eventselection.h"
#include "timeline/view/layout/trackviewselection.h"

namespace {

constexpr int kUndoOpTakeRender = 47;
constexpr int kFirstTakeNumber = 2;
constexpr int kLastTakeNumber = 1001;
// MAX_PATH less the closing zero.
constexpr int kMostPathChars = 259;
constexpr UINT kTailTitle = 1926;
constexpr UINT kProcessTitle = 1927;
constexpr UINT kCopyTitle = 1928;
constexpr UINT kCopyOfTitle = 1929;
constexpr UINT kPartOfProject = 1930;
constexpr UINT kCancelledText = 1931;
constexpr UINT kFolderReadOnly = 18336;
constexpr UINT kFolderInvalid = 16149;
constexpr UINT kRenderingTitle = 16156;
constexpr UINT kProgressDialog = 166;
constexpr UINT_PTR kUpdateTimer = 1;
constexpr UINT kUpdateMs = 950;
constexpr int32_t kChannelsBoth = 1000;
constexpr int32_t kFolderNewTake = 14;
// The effect tail: processed silence after the event until a block comes out
// below this level, at most this long.
constexpr float kTailSilence = 1.0f / 65536.0f;
constexpr double kMostTailSeconds = 30.0;
constexpr int32_t kTailBlockFrames = 4096;
constexpr int32_t kReadBlockFrames = 8192;
constexpr uint16_t kWorkingBits = 32;  // the engine's float samples
constexpr LONG kTakeJobFlags = JOB_F_BUSYOVERLAY | JOB_F_MODAL | JOB_F_SUBJECTPATH;

volatile LONG g_running = 0;
HWND g_progress = nullptr;
CQzDialogSkinHook g_progressSkin;  // the skin's look of the progress window and its bar
// Set just before the window is made and cleared at the job's end; UpdateProgress does nothing
// while it is null.
Job* g_progressJob = nullptr;
RenderEstimate g_progressEstimate;  // the progress seen and when

std::wstring FileNameOf(const wchar_t* path) {
  const wchar_t* slash = wcsrchr(path, L'\\');
  return slash ? slash + 1 : path;
}

std::wstring Formatted(UINT id, const std::wstring& subject, const wchar_t* fallback) {
  std::wstring text = QzGetString(nullptr, id);
  if (text.empty()) text = fallback;
  // Plain replacement of the first %s, not a printf call, so a percent sign inside a file name
  // comes through unchanged.
  const size_t at = text.find(L"%s");
  if (at != std::wstring::npos) text.replace(at, 2, subject);
  return text;
}

// Channels of an event's channel mode: both, one, or the pair chosen.
int32_t ModeChannels(int32_t mode) {
  switch (mode) {
    case 1003: case 1004: case 1006: return 2;
    case 1001: case 1002: case 1005: return 1;
    // Zero means the mode fixes no count. OutputFormat then falls back to two channels, or to the
    // count it took from the media.
    default: return 0;
  }
}

WAVEFORMATEX Pcm(uint32_t rate, uint16_t bits, uint16_t channels) {
  WAVEFORMATEX w{};
  w.wFormatTag = WAVE_FORMAT_PCM;
  w.nChannels = channels;
  w.nSamplesPerSec = rate;
  w.wBitsPerSample = bits;
  // For 24 bits and two channels this is 3 * 2 = 6 bytes a frame, and 288000 bytes a second at
  // 48000 Hz.
  w.nBlockAlign = uint16_t(bits / 8 * channels);
  w.nAvgBytesPerSec = w.nBlockAlign * rate;
  return w;
}

// True when the list holds the path with a reference count of at least leastUses. A threshold of 1
// guards the final target; 2 is the looser test used while trying names.
bool IsProjectMedia(QZPROJECT* project, const wchar_t* path, int leastUses) {
  QZMEDIA* media = nullptr;
  if (FAILED(project->mediaList.FindByPath(path, &media)) || !media) return false;
  return project->mediaList.GetRefCount(media) >= leastUses;
}

bool WritableFolder(const wchar_t* folder) { return folder && folder[0] && QzIsDirectoryWritable(folder); }

// ---- the job ----

struct TakeJobData {
  // Project, event and stream are stored as plain pointers without a reference, so they have to
  // stay alive until the job's last phase has run.
  QZPROJECT* project;
  QZEVENT* event;
  MediaStream* stream;      // the active take's
  int64_t offset;           // the take's start in its media, 100 ns
  int64_t length;           // the event's
  WAVEFORMATEX working;     // float, read and processed in
  WAVEFORMATEX output;      // the file's
  wchar_t path[MAX_PATH];
  // The file class and template belong to the job once QueueJob has succeeded, and the later phase
  // of TakeJobProc frees them. Until then they are the caller's.
  IQzRenderFileClass* fileClass;
  QZTEMPLATE* format;
  CQzAudioGraph* graph;     // referenced, or null
  IQzReadMeta* markers;     // the media's markers in the event's span, or null
  // In working frames. Zero without a graph, otherwise set by the run phase before the stream
  // exists, because TakeCopyStream counts it in the length it tells the writer.
  int64_t tailFrames;
  // Nonzero while MeasureTail runs. It is written by the run phase and read by JobTitle for the
  // window, hence the interlocked writes.
  volatile LONG measuringTail;
  volatile LONG percent;
  TakeRenderFinished finished;
};

// The take's samples as the writer reads them: the event's chain from the
// take's start, silence after the event's end (the effect tail), through the
// graph, in the file's format.
class TakeCopyStream final : public QzFilelessAudioStream {
 public:
  explicit TakeCopyStream(TakeJobData* job) : job_(job) {
    const double rate = job->working.nSamplesPerSec;
    // From 100-ns units to the nearest frame: an offset of 15000000 is 1.5 s, which at 48000 Hz is
    // frame 72000.
    start_ = int64_t(double(job->offset) * 1e-7 * rate + 0.5);
    length_ = int64_t(double(job->length) * 1e-7 * rate + 0.5);
  }
  int64_t Frames() const { return length_ + job_->tailFrames; }
  // Put off until a read needs samples of the event. Later calls return at once, and opened_ tells
  // the destructor whether there is a chain to close.
  HRESULT Open() {
    if (opened_) return S_OK;
    HRESULT hr = EventStream_Open(job_->project, job_->stream, &job_->working, job_->event);
    opened_ = SUCCEEDED(hr);
    return hr;
  }
  // Reads the working-format frames of the event from `position` (frames
  // from the take's start), silence past the event; then through the graph.
  HRESULT ReadWorking(int64_t position, float* out, int32_t frames) {
    const uint32_t channels = job_->working.nChannels;
    // Silence goes in first, so the part past the event and whatever a short read leaves unfilled
    // need no further handling.
    std::fill(out, out + size_t(frames) * channels, 0.0f);
    // The part of the block inside the event. With length_ 1000, a read of 300 frames at 900 takes
    // 100 from the chain and leaves 200 silent; a read at 1200 gives -200, clamped to 0, and does
    // not touch the chain.
    const int64_t inEvent = std::clamp<int64_t>(length_ - position, 0, frames);
    if (inEvent > 0) {
      HRESULT hr = Open();
      if (FAILED(hr)) return hr;
      for (int32_t done = 0; done < inEvent;) {
        const int32_t got = EventStream_Read(out + size_t(done) * channels, start_ + position + done,
                                             int32_t(inEvent - done));
        if (got <= 0) break;  // the media ended: silence
        done += got;
      }
    }
    if (job_->graph) {
      // The graph is given the time in the media, not in the new file. With start_ 72000 and
      // position 24000 at 48000 Hz, frame 96000 becomes 20000000, or 2 s. Silent blocks go through
      // it as well, which is what puts the effect tail into the file.
      const int64_t time = int64_t(double(start_ + position) * 1e7 / job_->working.nSamplesPerSec + 0.5);
      job_->graph->ProcessInPlace(out, uint32_t(frames), channels, job_->working.nSamplesPerSec, time);
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    if (!format) return E_POINTER;
    const HRESULT hr = QzFio_SetStreamFormatInfo(format, &job_->output, nullptr, 0);
    format->length = Frames();
    return hr;
  }
  // The file's own format only: S_FALSE for any other (the record shows the file's).
  HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    if (!format) return E_POINTER;
    // Copied first, because GetFormat below overwrites the caller's record with the file's own
    // format.
    const _qzwaveformat proposed = format->format.wave;
    _qzwaveformat own{};
    own.InitAsWfx(&job_->output, sizeof(WAVEFORMATEX));
    // A record that is not audio or has no sample rate counts as a question, not as a refusal: it
    // is filled in and answered with S_OK.
    const bool empty = format->type != QZSTREAM_AUDIO || proposed.sampleRate == 0;
    const bool same = !empty && proposed.SameSamples(own);
    GetFormat(format);
    return empty || same ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE ReadSamples(int64_t position, _qzmemorytoken buffer, int32_t frames,
                                        int32_t* read) override {
    if (read) *read = 0;
    if (position < 0 || frames < 0) return E_INVALIDARG;
    // With 1000 frames in all, a read of 300 at 900 is cut to 100, one at exactly 1000 gives
    // S_FALSE with nothing read, and one at 1001 is an error.
    const int64_t remaining = Frames() - position;
    if (remaining < 0) return HRESULT(0x800A0026);
    if (remaining == 0) return S_FALSE;
    frames = int32_t(std::min<int64_t>(frames, remaining));
    CMappingOfQzMemoryToken map(buffer, QZTOKEN_ACCESS_WRITE);
    uint8_t* out = static_cast<uint8_t*>(map.Pointer());
    const WAVEFORMATEX& o = job_->output;
    // Tested after frames has been cut to what remains, so a last short block needs room for its
    // own frames alone.
    if (!out || buffer.size < uint32_t(frames) * o.nBlockAlign) return E_INVALIDARG;
    const uint32_t channels = job_->working.nChannels;
    _qzwaveformat type{};
    type.InitAsWfx(&o, sizeof(WAVEFORMATEX));
    for (int32_t done = 0; done < frames;) {
      // Works in pieces to bound the scratch buffers whatever the writer asks for: 20000 frames
      // are done as 8192, 8192 and 3616.
      const int32_t n = std::min(kReadBlockFrames, frames - done);
      // The writer calls this through a COM interface, which an exception must not cross, so a
      // failed allocation becomes a result code.
      try {
        scratch_.resize(size_t(n) * channels);
        folded_.resize(size_t(n) * o.nChannels);
      } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
      }
      const HRESULT hr = ReadWorking(position + done, scratch_.data(), n);
      if (FAILED(hr)) return hr;
      const float* from = scratch_.data();
      if (o.nChannels != channels) {
        // Mono from stereo: mixed when effects or the preference say so, else
        // the left channel; stereo from mono: the one channel on both.
        const bool mix = job_->graph || !g_appPrefs.render.useMediaFormatOnCopyExternal;
        // For stereo to mono, a left sample of 0.8 and a right one of 0.2 give 0.5 when mixed and
        // 0.8 when not. In the remaining cases each output channel takes the working channel of
        // the same number, and channels beyond the last working one repeat that one.
        for (int32_t f = 0; f < n; ++f)
          for (uint32_t c = 0; c < o.nChannels; ++c) {
            const float* frame = from + size_t(f) * channels;
            folded_[size_t(f) * o.nChannels + c] =
                channels == 1 ? frame[0] : mix && o.nChannels == 1 ? 0.5f * (frame[0] + frame[1]) : frame[std::min(c, channels - 1)];
          }
        from = folded_.data();
      }
      // The samples stay float up to this call, which converts them to the file's sample type.
      // When the channel counts agree, from still points at the scratch buffer and nothing was
      // copied in between.
      const HRESULT copied = QzAudio_Copy(out + size_t(done) * o.nBlockAlign, QzSampleType(type.sampleType), from,
                                          QZSAMPLE_FLOAT32, uint32_t(n), o.nChannels, 1.0f);
      if (FAILED(copied)) return copied;
      done += n;
    }
    if (read) *read = frames;
    return S_OK;
  }

 private:
  int64_t StreamFrames() const override { return Frames(); }
  uint32_t StreamRate() const override { return job_->output.nSamplesPerSec; }
  int32_t StreamBlockAlign() const override { return job_->output.nBlockAlign; }
  // Private, so the object ends through Release. By then the writer must have let go of the
  // stream, as closing ends the chain that ReadWorking reads from.
  ~TakeCopyStream() override {
    if (opened_) EventStream_Close();
  }
  TakeJobData* job_;
  int64_t start_ = 0;   // working frames: the take's start in its media
  int64_t length_ = 0;  // working frames: the event's length
  bool opened_ = false;
  std::vector<float> scratch_, folded_;
};

// The progress object of the writer: the job's percent, the job's cancel.
class TakeProgress final : public QzComObject<IQzRenderProgress, IID_IQzRenderProgress> {
 public:
  explicit TakeProgress(TakeJobData* job) : job_(job) {}
  HRESULT STDMETHODCALLTYPE Begin(DWORD, uint64_t total) override {
    total_ = total;
    position_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reserved1(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetTotal(uint64_t total) override {
    total_ = total;
    // A total that shrinks pulls the position down with it, which keeps the percent from going
    // over 100.
    position_ = std::min(position_, total_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPosition(uint64_t position) override {
    position_ = std::min(position, total_);
    // Rounded down, so 999 of 1000 is still 99 and 100 is shown at the true end. A total of zero
    // counts as done and avoids a division by zero.
    const int percent = total_ ? int(double(position_) / double(total_) * 100.0) : 100;
    InterlockedExchange(&job_->percent, percent);
    JobManager_SetJobValue(percent);
    // This result is how a cancel reaches the writer while it renders: each position it reports is
    // answered with QZ_E_CANCELLED once the user has cancelled.
    return IsCancelled();
  }
  HRESULT STDMETHODCALLTYPE IsCancelled() override { return JobManager_IsCancelled() ? QZ_E_CANCELLED : S_OK; }
  HRESULT STDMETHODCALLTYPE Reserved2(DWORD) override { return S_OK; }

 private:
  ~TakeProgress() override = default;
  TakeJobData* job_;
  uint64_t total_ = 1, position_ = 0;
};

// The graph's tail after the event: its latency, then processed silence
// until a block comes out silent.
int64_t MeasureTail(TakeJobData* job) {
  if (!job->graph) return 0;
  const uint32_t rate = job->working.nSamplesPerSec, channels = job->working.nChannels;
  // The latency is the least the tail can be, even if the very first block of silence comes out
  // quiet.
  int64_t tail = job->graph->GetProperty(QZAUDIOGRAPH_PROP_LATENCY);
  std::vector<float> block(size_t(kTailBlockFrames) * channels);
  const int64_t most = int64_t(kMostTailSeconds * rate);
  // The silent blocks carry on in time from the event's end in its media, as the tail part of the
  // real render does.
  const int64_t end = int64_t(double(job->offset + job->length) * 1e-7 * rate + 0.5);
  // The limit is tested at the start of a block, so the tail can pass it by part of one. At 48000
  // Hz it is 1440000 frames, and 352 blocks make 1441792. A cancel ends the search early as well.
  for (int64_t at = 0; at < most && !JobManager_IsCancelled(); at += kTailBlockFrames) {
    std::fill(block.begin(), block.end(), 0.0f);
    job->graph->ProcessInPlace(block.data(), kTailBlockFrames, channels, rate,
                               int64_t(double(end + at) * 1e7 / rate + 0.5));
    float peak = 0;
    for (float v : block) peak = std::max(peak, std::fabs(v));
    if (peak < kTailSilence) break;
    // The tail grows by whole blocks. If the first two blocks are audible and the third is not, it
    // is 8192 frames, or the latency if that is longer.
    tail = std::max<int64_t>(tail, at + kTailBlockFrames);
  }
  return tail;
}

TakeJobData* DataOf(Job* job) { return Job_Data<TakeJobData>(job); }

// Everything happens under the project's modify lock and in one undo step. A failure at any point
// skips the remaining steps through hr, but still reaches the release of the media and the end of
// the undo step.
HRESULT AddTake(TakeJobData* d) {
  QZPROJECT* project = d->project;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  HRESULT hr = UndoBegin(project, kUndoOpTakeRender, nullptr);
  if (FAILED(hr)) return hr;
  UndoRecordMedia(project, kUndoKindMediaPool, nullptr);
  QZMEDIA* media = nullptr;
  int added = 0;
  hr = project->mediaList.FindOrCreate(d->path, nullptr, &media, 0, &added, 0);
  if (SUCCEEDED(hr) && added) UndoRecordMedia(project, kUndoKindMediaAdded, media);
  // This has to come before the event's fields are changed below, so that the undo step records
  // the event as it was.
  if (SUCCEEDED(hr)) hr = UndoRecordEvent(project, d->event, kUndoKindEvent, 0);
  if (SUCCEEDED(hr)) {
    QZEVENT* event = d->event;
    // The new take plays the rendered samples as they are.
    event->rate = 1.0;
    event->audio.second = 0.0;
    event->audio.stretch &= ~uint32_t(0x4 | 0x8);
    if (g_appPrefs.render.takeRenderKeepsPitch) event->audio.stretch &= ~uint32_t(0x2);
    else event->audio.stretch |= 0x2;
    // OutputFormat has already used the old mode to propose the file's channel count, so the new
    // take plays both channels of the file.
    event->audio.channelMode = kChannelsBoth;
    QZTAKE pattern{};
    // The length is the event's, and the zeroed pattern starts the take at the beginning of the
    // file. An effect tail therefore lies in the file past the event's end, without making the
    // event longer.
    pattern.length = d->length;
    hr = Event_AddTake(project, event, media, &pattern, TRUE, TRUE);
    if (SUCCEEDED(hr) && event->activeTake) Take_SetName(event->activeTake, FileNameOf(d->path).c_str());
  }
  if (media) project->mediaList.Release(media);  // the take holds it now
  if (SUCCEEDED(hr)) UndoMarkModified(project);
  // The step is ended on both paths, and the second argument tells it whether the edit failed. The
  // first failure is returned in preference to the result of ending the step.
  const HRESULT ended = UndoEnd(project, FAILED(hr));
  return FAILED(hr) ? hr : ended;
}

// The run phase makes the file and leaves the project's contents alone; the other phase starts
// from job->result and makes the edits. Keep project changes and message boxes in the second,
// which runs on the GUI thread.
HRESULT TakeJobProc(Job* job, int phase) {
  TakeJobData* d = DataOf(job);
  if (phase == JOB_PHASE_RUN) {
    if (job->flags & JOB_F_CANCELLED) return QZ_E_CANCELLED;
    InterlockedIncrement(&g_running);
    if (d->graph) {
      // The flag switches the window's title to the tail text while no percent is moving yet.
      InterlockedExchange(&d->measuringTail, 1);
      d->tailFrames = MeasureTail(d);
      InterlockedExchange(&d->measuringTail, 0);
    }
    TakeCopyStream* stream = new (std::nothrow) TakeCopyStream(d);
    TakeProgress* progress = new (std::nothrow) TakeProgress(d);
    IQzRenderFile* writer = nullptr;
    // Both objects are created before the check, so one failed allocation skips all of the
    // writer's steps and the releases below still free the other.
    HRESULT hr = stream && progress ? d->fileClass->CreateRenderFile(d->format, &writer) : E_OUTOFMEMORY;
    if (SUCCEEDED(hr) && d->markers) hr = writer->SetMetaSupplier(d->markers);
    if (SUCCEEDED(hr)) hr = writer->AddStream(0, stream);
    if (SUCCEEDED(hr)) hr = writer->SetOutputPath(d->path);
    if (SUCCEEDED(hr)) hr = writer->Render(progress);
    // The writer may have ended with another name than the one it was given. The path is replaced
    // by that name, since AddTake, the follow-up and the error box all use it.
    if (SUCCEEDED(hr)) writer->GetFinalFileName(d->path, MAX_PATH);
    // The writer goes first because it was handed the stream and the progress object. Close comes
    // before its release, and the stream's own release follows.
    if (writer) {
      writer->Close();
      writer->Release();
    }
    if (stream) stream->Release();  // closes the event's chain
    if (progress) progress->Release();
    return hr;
  }
  // On the GUI thread.
  HRESULT result = job->result;
  // A cancel that arrives after the writer has finished still counts, so no take is added for it.
  if ((job->flags & JOB_F_CANCELLED) && SUCCEEDED(result)) result = QZ_E_CANCELLED;
  if (SUCCEEDED(result)) result = AddTake(d);
  InterlockedDecrement(&g_running);
  // Runs after the take is in the project, so the follow-up sees the finished event. Its result
  // replaces the job's, and a failure there gets the same error box as a failed render.
  if (SUCCEEDED(result) && d->finished) result = d->finished(d->event, d->path);
  // The references taken for the job end here. The pointers are cleared so that nothing can use or
  // free them again through the job's data.
  if (d->graph) d->graph->Release();
  if (d->markers) d->markers->Release();
  if (d->fileClass) d->fileClass->Release();
  QzFio_FreeTemplate(d->format);
  d->graph = nullptr;
  d->markers = nullptr;
  d->fileClass = nullptr;
  d->format = nullptr;
  // A cancel is the user's own doing and is not reported as an error.
  if (FAILED(result) && result != QZ_E_CANCELLED) {
    QzErrorHandler_DetailsInit();
    QzErrorHandler_MsgBox(JobManager_GetFrameWindow(), MB_OK | MB_ICONERROR, kRenderingTitle, result, d->path, 0);
  }
  return S_OK;  // reported here
}

// ---- the progress window (dialog 166 without its completed state) ----

std::wstring JobTitle(Job* job) {
  TakeJobData* d = DataOf(job);
  const std::wstring name = FileNameOf(d->path);
  // A follow-up without effects is the copy made for the audio editor. It is tested first, which
  // loses nothing, since without a graph there is no tail to measure.
  if (d->finished && !d->graph) return Formatted(kCopyOfTitle, name, L"Creating a copy of %s");
  if (d->measuringTail) return Formatted(kTailTitle, name, L"Calculating the effect tail of %s");
  return Formatted(d->graph ? kProcessTitle : kCopyTitle, name, d->graph ? L"Processing to %s" : L"Copying to %s");
}

std::wstring TimeText(int64_t milliseconds) {
  // Parts of a second are dropped: 3725900 ms is 3725 s and reads 1:02:05.
  const int64_t seconds = milliseconds / 1000;
  wchar_t text[32];
  swprintf(text, 32, L"%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

void UpdateProgress(HWND dialog) {
  if (!g_progressJob) return;
  // After a cancel the title alone changes; the bar and the times stay where they were until the
  // window closes.
  if (g_progressJob->flags & JOB_F_CANCELLED) {
    SetDlgItemTextW(dialog, kRenderDialogTitle, QzGetString(nullptr, kCancelledText));
    return;
  }
  int percent = 0;
  // Starts as the present moment, so the elapsed time is about zero if the job manager leaves it
  // untouched.
  DWORD started = GetTickCount();
  JobManager_GetStatus(nullptr, &percent, &started, nullptr, nullptr, nullptr, nullptr);
  // The subtraction is done in 32 bits before widening, so it stays right when the tick count
  // wraps: from 0xFFFFFF00 to 0x100 is 512 ms.
  const int64_t elapsed = int64_t(GetTickCount() - started);
  const double fraction = percent / 100.0;
  const int64_t total = RenderEstimate_Total(&g_progressEstimate, elapsed, fraction);
  SendMessageW(GetDlgItem(dialog, kRenderDialogDoneBar), DONEBAR_SETPOS, WPARAM(percent), 0);
  SetDlgItemTextW(dialog, kRenderDialogElapsed, TimeText(elapsed).c_str());
  // The estimated total can fall behind the time already spent, and the time left is then shown as
  // zero.
  SetDlgItemTextW(dialog, kRenderDialogRemaining, TimeText(std::max<int64_t>(0, total - elapsed)).c_str());
  SetDlgItemTextW(dialog, kRenderDialogTitle, JobTitle(g_progressJob).c_str());
}

INT_PTR CALLBACK ProgressProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR skinned = 0;
  // The skin sees each message first, and one it takes does not reach the switch.
  if (g_progressSkin.Route(dialog, message, wParam, lParam, &skinned)) return skinned;
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowTextW(dialog, L"Take Render");
      HWND bar = GetDlgItem(dialog, kRenderDialogDoneBar);
      SendMessageW(bar, DONEBAR_SETRANGE, 0, 100);
      SendMessageW(bar, DONEBAR_SETPOS, 0, 0);
      // Dialog 166 is shared with other renders. These controls belong to the completed state, the
      // bar of all jobs and the help, none of which this window offers.
      const int hidden[] = {kRenderDialogOpen,       kRenderDialogOpenFolder,   kRenderDialogCloseWhenDone,
                            kRenderDialogOverallBar, kRenderDialogOverallLabel, IDHELP};
      for (int id : hidden) ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
      if (g_progressJob) SetDlgItemTextW(dialog, kRenderDialogTitle, JobTitle(g_progressJob).c_str());
      SetTimer(dialog, kUpdateTimer, kUpdateMs, nullptr);
      return TRUE;
    }
    case WM_TIMER:
      if (wParam == kUpdateTimer) UpdateProgress(dialog);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {
        // This asks for the cancel and leaves the window open. It goes when the job manager sends
        // JOB_WINDOW_END.
        JobManager_CancelCurrent();
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      KillTimer(dialog, kUpdateTimer);
      if (g_progress == dialog) g_progress = nullptr;
      return TRUE;
    default:
      return FALSE;
  }
}

LRESULT ProgressCallback(JobManager*, Job* job, int code) {
  if (code == JOB_WINDOW_START) {
    // A window left from an earlier job is closed first, because the globals describe one window
    // and one job.
    if (g_progress) DestroyWindow(g_progress);
    HWND frame = JobManager_GetFrameWindow();
    if (!frame || App_HasFlag(APPF_NO_WINDOW)) return 0;
    HINSTANCE instance = g_appState.instance ? g_appState.instance : GetModuleHandleW(nullptr);
    DoneBar_Register(instance);
    // Job and estimate must be set before the dialog is created: WM_INITDIALOG arrives during that
    // call and takes the title from the job.
    g_progressJob = job;
    g_progressEstimate = RenderEstimate{};
    g_progress = CreateDialogParamW(instance, MAKEINTRESOURCEW(kProgressDialog), frame, ProgressProc, 0);
    if (g_progress) {
      Window_PlaceAtFreePosition(g_progress);
      // Shown without being activated, so the keyboard focus stays where the user had it.
      ShowWindow(g_progress, SW_SHOWNA);
    }
  } else if (code == JOB_WINDOW_TICK) {
    // A tick of a job other than the one shown is ignored.
    if (g_progress && g_progressJob == job) UpdateProgress(g_progress);
  } else if (code == JOB_WINDOW_END) {
    if (g_progressJob == job) g_progressJob = nullptr;
    if (g_progress) DestroyWindow(g_progress);
  }
  return 0;
}

void TitleFormatter(Job* job, wchar_t* text, int capacity) { lstrcpynW(text, JobTitle(job).c_str(), capacity); }

// On success the job owns fileClass and format and holds its own reference to graph. On failure
// the caller keeps all three, and this function undoes only its own additions: the graph
// reference, the marker supplier and the job.
HRESULT QueueJob(QZPROJECT* project, QZEVENT* event, MediaStream* stream, const WAVEFORMATEX& output,
                 const wchar_t* path, IQzRenderFileClass* fileClass, QZTEMPLATE* format, CQzAudioGraph* graph,
                 TakeRenderFinished finished) {
  // One block holds the job, its subject path and the TakeJobData; DataOf finds the last of these
  // again.
  Job* job = Job_Alloc(sizeof(Job) + kJobSubjectPathLength * sizeof(wchar_t) + sizeof(TakeJobData));
  if (!job) return E_OUTOFMEMORY;
  job->flags = kTakeJobFlags;
  job->procedure = &TakeJobProc;
  job->windowCallback = &ProgressCallback;
  job->titleFormatter = &TitleFormatter;
  job->titleStringId = kRenderingTitle;
  lstrcpynW(Job_SubjectPath(job), path, kJobSubjectPathLength);
  TakeJobData* d = DataOf(job);
  *d = TakeJobData{};
  d->project = project;
  d->event = event;
  d->stream = stream;
  // The span is copied now, so the file is rendered from the values the event had when the job was
  // queued.
  d->offset = event->activeTake->offset;
  d->length = event->length;
  // Read and processed as float at the file's rate: two channels, or the take's.
  const uint16_t takeChannels = event->activeTake->channelCount ? event->activeTake->channelCount : output.nChannels;
  // With the preference off, samples are always worked on in stereo, even for a mono take or a
  // mono file; ReadSamples folds them to the file's channels at the end.
  const uint16_t channels = g_appPrefs.render.useMediaFormatOnCopyExternal ? takeChannels : 2;
  d->working = Pcm(output.nSamplesPerSec, kWorkingBits, channels ? channels : 2);
  d->working.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
  d->output = output;
  lstrcpynW(d->path, path, MAX_PATH);
  d->fileClass = fileClass;
  d->format = format;
  d->graph = graph;
  if (graph) graph->AddRef();
  d->finished = finished;
  // The media file's markers and regions of the event's span go into the new file.
  // Markers that cannot be read do not stop the render: it goes on without them, and the log says why.
  const HRESULT markers = TakeMarkers_CreateSupplier(event->activeTake->media, d->offset, d->length, &d->markers);
  if (FAILED(markers))
    TakeRender_Log().Write(kQzLogWarning, L"Take render \"%ls\" goes on without the markers of \"%ls\" (0x%08lX)",
                           path, event->activeTake->media->path, static_cast<unsigned long>(markers));
  HRESULT hr = JobManager_IsStarted() ? JobManager_Queue(job) : E_UNEXPECTED;
  if (FAILED(hr)) {
    if (graph) graph->Release();
    if (d->markers) d->markers->Release();
    Job_Free(job);
    return hr;
  }
  return S_OK;
}

// The folder the new take goes to; the folder's failure, reported.
HRESULT TakeFolder(HWND owner, QZPROJECT* project, const QZMEDIA* media, wchar_t* folder) {
  folder[0] = 0;
  if (Project_IsUntitled(project)) {
    std::wstring path = media->path;
    const size_t slash = path.find_last_of(L'\\');
    // A path without a backslash gives an empty folder, which fails the test below and leads to
    // the recording folder of the preferences.
    path = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
    if (!WritableFolder(path.c_str())) path = g_appPrefs.recordPath;
    lstrcpynW(folder, path.c_str(), MAX_PATH);
    // The folder found for an untitled project is also kept in the preferences as the new takes
    // folder.
    lstrcpynW(g_appPrefs.folders.newTakesPath, folder, MAX_PATH);
  } else if (FAILED(Project_GetFolderPath(folder, MAX_PATH, project, TRUE, kFolderNewTake)) || !WritableFolder(folder)) {
    // Second choice for a saved project whose new takes folder is not set or cannot be written to:
    // its recording folder.
    HRESULT hr = Project_GetFolderPath(folder, MAX_PATH, project, TRUE, QZFOLDER_RECORD);
    // Neither folder set (the preferences of a fresh start keep none): the
    // take goes beside the project file.
    if (FAILED(hr) && !folder[0]) {
      ProjectFolders_GetProjectFolder(project->path, folder, MAX_PATH);
      hr = folder[0] ? S_OK : hr;
    }
    if (FAILED(hr) || !folder[0]) {
      // An empty folder can come with a success code. It is turned into E_INVALIDARG so that the
      // caller does not go on without a folder.
      const HRESULT reported = FAILED(hr) ? hr : E_INVALIDARG;
      QzErrorHandler_DetailsAddString(reported, Formatted(kFolderInvalid, folder, L"The folder %s is not valid.").c_str());
      QzErrorHandler_MsgBox(owner, MB_OK | MB_ICONERROR, 0, reported, folder, 0);
      return reported;
    }
  }
  // The fallbacks above were accepted without a write test, so the test is made here for whichever
  // folder came out.
  if (!WritableFolder(folder)) {
    QzErrorHandler_DetailsAddString(QZ_E_FOLDERREADONLY,
                                    Formatted(kFolderReadOnly, folder, L"The folder %s is read-only.").c_str());
    QzErrorHandler_MsgBox(owner, MB_OK | MB_ICONERROR, 0, QZ_E_FOLDERREADONLY, folder, 0);
    return QZ_E_FOLDERREADONLY;
  }
  return S_OK;
}

// The format of the new file (step 4 of the start).
WAVEFORMATEX OutputFormat(QZPROJECT* project, const QZEVENT* event, const MediaStream* stream, bool graph) {
  const int32_t mode = event->audio.channelMode;
  // With effects, or with the preference off, the project's recording format decides, with 48000
  // Hz and 16 bits standing in for fields that are zero. Otherwise the format follows the media.
  if (!g_appPrefs.render.useMediaFormatOnCopyExternal || graph) {
    WAVEFORMATEX record{};
    Project_GetRecordFileFormat(project, &record);
    const uint32_t rate = record.nSamplesPerSec ? record.nSamplesPerSec : 48000;
    const uint16_t bits = record.wBitsPerSample ? record.wBitsPerSample : 16;
    const int32_t channels = mode == kChannelsBoth || mode == 0 ? 2 : ModeChannels(mode);
    return Pcm(rate, bits, uint16_t(channels ? channels : 2));
  }
  const uint32_t rate = stream->sampleRate > 0 ? uint32_t(stream->sampleRate) : 48000;
  const uint16_t bits = stream->bitsPerSample > 0 ? uint16_t(stream->bitsPerSample) : 16;
  uint16_t channels = uint16_t(stream->channels > 0 ? stream->channels : 2);
  if (mode == kChannelsBoth || mode == 0) {
    // When the event plays both channels, the take's own count, if it has one, goes before the
    // stream's.
    const uint16_t take = event->activeTake->channelCount;
    if (take && take != channels) channels = take;
  } else if (ModeChannels(mode)) {
    channels = uint16_t(ModeChannels(mode));
  }
  // Samples of 8 bits or fewer are written with 16, so an 8-bit mono file at 22050 Hz gives a
  // 16-bit mono one at the same rate.
  return Pcm(rate, bits <= 8 ? 16 : bits, channels);
}

// ---- the commands ----

HRESULT StopPlayback() {
  return TransportClient_IsAnyActive() ? TransportClient_StopAll(FALSE, TRUE, TRUE) : S_OK;
}

std::vector<QZEVENT*> AudioEventsOf(TrackViewContext* ctx, QZEVENT* clicked) {
  std::vector<QZEVENT*> events;
  const int count = ctx ? TrackView_GetSelectedEventCount(ctx) : 0;
  for (int i = 0; i < count; ++i) {
    QZEVENT* e = TrackView_SelectedEventAt(ctx, i);
    if (e && e->type == QZTRACK_AUDIO) events.push_back(e);
  }
  // The clicked event goes in front, as ApplyEffects opens its dialog on the first. With A and B
  // selected, a click on C gives C, A, B; a click on B leaves A, B, so that no event is rendered
  // twice.
  if (clicked && std::find(events.begin(), events.end(), clicked) == events.end()) events.insert(events.begin(), clicked);
  return events;
}

// One effects dialog for the events (its chain starts as `chosen`'s effects,
// or empty), then a take render of each.
HRESULT ApplyEffects(HWND owner, QZPROJECT* project, const std::vector<QZEVENT*>& events,
                     CQzAudioGraph* chosen = nullptr) {
  if (events.empty()) return S_FALSE;
  const HRESULT stopped = StopPlayback();
  if (FAILED(stopped)) return stopped;
  CQzAudioGraph* graph = chosen;
  HRESULT hr = S_OK;
  if (graph) {
    // Taken so that the single release at the end is right for a graph passed in and for one made
    // here.
    graph->AddRef();
  } else {
    hr = QzAudio_CreateGraphObject(&graph);
    if (SUCCEEDED(hr)) hr = graph->Init();
  }
  if (FAILED(hr)) {
    if (graph) graph->Release();
    return hr;
  }
  HRESULT result = 1;  // cancelled
  const int answer = NonRealTimeFxDlg_Run(owner, events.front(), graph);
  if (answer == kNonRealTimeFxChooseFormat || answer == kNonRealTimeFxDefaultFormat) {
    // The events share one graph, and each queued job holds its own reference to it, so it
    // outlives the release below. With the format to be chosen, the Render As dialog comes up once
    // for each event.
    for (QZEVENT* e : events) {
      result = TakeRender_Start(owner, project, e, graph, answer == kNonRealTimeFxChooseFormat, nullptr);
      // A cancel or a failure stops the rest of the events, while jobs queued before it stay
      // queued.
      if (FAILED(result) || result == 1) break;
    }
  }
  graph->Release();
  return result;
}

HRESULT RunCommand(TrackViewContext* ctx, UINT id, QZEVENT* event) {
  QZPROJECT* project = ctx && ctx->project ? ctx->project : App_CurrentProject;
  if (!project || !event) return S_FALSE;
  HWND owner = Frame_GetWindow();
  // This id alone is singled out; any other command that arrives here applies effects to the
  // selected audio events and the clicked one.
  if (id == CMD_TOOLS_AUDIO_OPEN_COPY_IN_AUDIO_EDITOR) return TakeRender_OpenCopyInAudioEditor(owner, project, event);
  return ApplyEffects(owner, project, AudioEventsOf(ctx, event));
}

HRESULT OpenInEditor(QZEVENT*, const wchar_t* path) {
  return AudioEditor_OpenRegion(path, 0, 0, DWORD(-1), FALSE) ? S_OK : E_FAIL;
}

}  // namespace

// Finds the first free name in the folder: a source called Drums.wav gives "Drums Take 2.wav",
// then "Drums Take 3.wav". When all numbers up to kLastTakeNumber are taken it answers S_FALSE
// with an empty result, so callers must test for S_OK and not merely for success.
HRESULT TakeRender_MakeTakeName(QZPROJECT* project, const wchar_t* source, const wchar_t* folder, wchar_t* result) {
  if (!source || !folder || !result) return E_POINTER;
  result[0] = 0;
  if (!WritableFolder(folder)) return QZ_E_FOLDERREADONLY;
  std::wstring base = FileNameOf(source);
  if (const size_t dot = base.rfind(L'.'); dot != std::wstring::npos) base.resize(dot);
  std::wstring dir = folder;
  if (!dir.empty() && dir.back() != L'\\') dir += L'\\';
  for (int n = kFirstTakeNumber; n <= kLastTakeNumber; ++n) {
    wchar_t suffix[32];
    swprintf(suffix, 32, L" Take %d", n);
    std::wstring candidate = dir + base + suffix + L".wav";
    // A path too long for MAX_PATH gives up the source's name and keeps just the take number,
    // which leaves the folder as the main part of the length.
    if (candidate.size() > size_t(kMostPathChars)) candidate = dir + suffix + L".wav";
    // A listed media with a single use passes this test if its file is gone from the disk.
    // TakeRender_Start checks the name again with a threshold of 1.
    if (project && IsProjectMedia(project, candidate.c_str(), 2)) continue;
    if (GetFileAttributesW(candidate.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
    lstrcpynW(result, candidate.c_str(), MAX_PATH);
    return S_OK;
  }
  return S_FALSE;
}

// S_OK means that the job is queued, not that the file exists; the take is added later by
// TakeJobProc. A cancelled dialog gives 1. Events without usable media, with offline media or
// locked are refused with E_FAIL before anything is shown.
HRESULT TakeRender_Start(HWND owner, QZPROJECT* project, QZEVENT* event, CQzAudioGraph* graph, BOOL ask,
                         TakeRenderFinished finished) {
  if (!project || !event) return E_FAIL;
  QZTAKE* take = event->activeTake;
  QZMEDIA* media = take ? take->media : nullptr;
  MediaStream* stream = take ? Take_GetStream(take) : nullptr;
  if (!media || (media->flags & QZMEDIA_F_OFFLINE) || !stream || (event->flags & QZEVENT_F_LOCKED)) return E_FAIL;
  wchar_t folder[MAX_PATH];
  HRESULT hr = TakeFolder(owner, project, media, folder);
  if (FAILED(hr)) return hr;
  wchar_t path[MAX_PATH];
  hr = TakeRender_MakeTakeName(project, take->name && take->name[0] ? take->name : media->path, folder, path);
  if (hr != S_OK) return E_FAIL;
  const WAVEFORMATEX proposed = OutputFormat(project, event, stream, graph != nullptr);
  RenderTarget target;
  RenderTarget_Init(&target);
  // The dialog comes up even when the caller did not want it if the generated name still belongs
  // to the project's media.
  bool askNow = ask != FALSE || IsProjectMedia(project, path, 1);
  for (;;) {
    // Frees the file class and template of the round before; the first time round the target is
    // still empty.
    RenderTarget_Free(&target);
    if (askNow) {
      lstrcpynW(target.path, path, MAX_PATH);
      if (RenderAsDlg_Run(owner, project, &target, 0, 0) != IDOK) {
        RenderTarget_Free(&target);
        return 1;
      }
      DWORD kinds = 0;
      if (target.fileClass) target.fileClass->GetOutputKinds(&kinds);
      // The dialog can offer formats of other kinds, and a take needs a file class that writes
      // audio and a template with an audio stream.
      if (!(kinds & QZRENDER_KIND_AUDIO) || !target.format || !target.format->audioStreams) {
        RenderTarget_Free(&target);
        return QZ_E_UNKNOWNFORMAT;
      }
    } else {
      IQzFileIOMgrForApp* manager = nullptr;
      hr = QzFileIOMgr_GetInstance(&manager);
      if (SUCCEEDED(hr)) hr = manager->FindRenderFileClass(L".wav", &target.fileClass);
      if (manager) manager->Release();
      if (SUCCEEDED(hr)) hr = Render_CreateTemplateFromWaveFormat(&target.format, target.fileClass, &proposed);
      if (FAILED(hr)) {
        RenderTarget_Free(&target);
        return hr;
      }
      lstrcpynW(target.path, path, MAX_PATH);
    }
    if (!IsProjectMedia(project, target.path, 1)) break;
    const std::wstring text = Formatted(kPartOfProject, FileNameOf(target.path),
                                        L"%s is part of the project and cannot be used as the new take.");
    MessageBoxW(owner, text.c_str(), L"Take Render", MB_OK | MB_ICONERROR);
    // Without this, a round that did not ask would propose the same name again and the loop would
    // not end.
    askNow = true;
  }
  const WAVEFORMATEX output = *QzFio_TemplateWaveFormat(target.format);
  WAVEFORMATEX plain = output;
  // The stream describes itself with a bare WAVEFORMATEX, which has no room for the extensible
  // part, so the format is rebuilt from rate, bits and channels. The writer still gets the
  // template as it was chosen.
  if (plain.wFormatTag == WAVE_FORMAT_EXTENSIBLE) plain = Pcm(output.nSamplesPerSec, output.wBitsPerSample, output.nChannels);
  IQzRenderFileClass* fileClass = target.fileClass;
  QZTEMPLATE* format = target.format;
  // Taken out of the target, which therefore needs no freeing after this point. The two objects
  // are freed once: by the job if it was queued, or below if it was not.
  target.fileClass = nullptr;
  target.format = nullptr;
  hr = QueueJob(project, event, stream, plain, target.path, fileClass, format, graph, finished);
  if (FAILED(hr)) {
    fileClass->Release();
    QzFio_FreeTemplate(format);
  }
  return hr;
}

HRESULT TakeRender_ApplyEventFx(HWND owner, QZPROJECT* project, QZEVENT* event) {
  if (!project || !event) return S_FALSE;
  return ApplyEffects(owner, project, {event});
}

// No effects and no question about the format. The copy also becomes the event's new take, because
// TakeJobProc adds it before it calls OpenInEditor.
HRESULT TakeRender_OpenCopyInAudioEditor(HWND owner, QZPROJECT* project, QZEVENT* event) {
  const HRESULT stopped = StopPlayback();
  if (FAILED(stopped)) return stopped;
  return TakeRender_Start(owner, project, event, nullptr, FALSE, &OpenInEditor);
}

namespace {
struct TimelineTakeRenderer final : ITrackViewTakeRenderer {
  HRESULT Run(TrackViewContext* ctx, UINT id, QZEVENT* event) override { return RunCommand(ctx, id, event); }
  // Works on the given event alone, whatever is selected, and opens the effects dialog with the
  // given chain already in it.
  HRESULT RunThrough(TrackViewContext* ctx, QZEVENT* event, CQzAudioGraph* graph) override {
    QZPROJECT* project = ctx && ctx->project ? ctx->project : App_CurrentProject;
    if (!project || !event || !graph) return S_FALSE;
    return ApplyEffects(Frame_GetWindow(), project, {event}, graph);
  }
};
// Has static lifetime because the timeline view is handed its address and calls it later.
TimelineTakeRenderer g_timelineTakeRenderer;
}  // namespace

// Passing false hands the view a null renderer in place of this one.
void TakeRender_InstallCommands(bool install) {
  TrackView_InstallTakeRenderer(install ? &g_timelineTakeRenderer : nullptr);
}

// Comparing with 0 and storing 0 changes nothing, so this is an atomic read of the count from
// whichever thread asks.
LONG TakeRender_RunningCount() { return InterlockedCompareExchange(&g_running, 0, 0); }

// Null while no window is up, which includes renders run without a frame.
HWND TakeRender_ProgressWindow() { return g_progress; }
