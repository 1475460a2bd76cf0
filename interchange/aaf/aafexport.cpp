/*
 * Runs an export, either directly through AAFExport_Run or as a queued job around it.
 * AAFExport_Queue copies its arguments into a heap ExportJob; ExportWork runs the export with it,
 * and ExportDone reports the outcome and frees it. AAFExport_Run takes the project's read lock,
 * fixes the settings, opens the target, exports the media, then builds and writes the timeline and
 * closes the file. The media have to come first, because clips find their master mobs by media
 * path. Cancellation and progress pass through the callbacks in the options, so the same code runs
 * with or without a job.
 */
#include "interchange/aaf/aafexport.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "audio/transportoperations.h"
#include "framework/appprefs.h"
#include "framework/timeformat.h"
#include "interchange/aaf/aafexportbuild.h"
#include "interchange/aaf/aafexporter.h"
#include "kernel/ui/qzerrorbox.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlock.h"
#include "model/mixer/audioproperties.h"
#include "model/services/jobs.h"
#include "model/video/videocontext.h"

namespace {

// Stands in when the project gives no positive frame rate.
constexpr double kAafExportDefaultFrameRate = 30000.0 / 1001;
constexpr int kDefaultSampleRate = 44100;

// The job's title in the progress display ("... %s" takes the file name).
constexpr UINT IDS_JOB_EXPORTING_AAF = 18201;

// The context goes unused here and in the progress function: both act on whichever job is running.
bool RunningJobCancelled(void*) { return ModelJob_IsCancelled() != FALSE; }
void RunningJobProgress(void*, int percent) { ModelJob_SetProgress(percent); }

// What a queued export needs after AAFExport_Queue has returned. The path is a copy, while the
// project is only pointed to and must outlive the job. result keeps the export's own outcome,
// since the job manager is told S_OK for a target left alone.
struct ExportJob {
  wchar_t path[MAX_PATH];
  QZPROJECT* project;
  AAFExportOptions options;
  HWND owner;
  HRESULT result;
  AafExportEnded ended;
};

// The frame rate as a rational: the NTSC family exactly, whole rates over 1, others in thousandths.
AAF::Rational FrameRational(double rate) {
  // 29.97 lies within 0.001 of 30000/1001 and becomes exactly that, 25 becomes 25/1, and 12.5
  // becomes 12500/1000, which is not reduced.
  for (const int32_t base : {24000, 30000, 60000})
    if (std::fabs(rate - base / 1001.0) < 0.001) return AAF::Rational{base, 1001};
  if (std::fabs(rate - std::nearbyint(rate)) < 0.001) return AAF::Rational{static_cast<int32_t>(std::nearbyint(rate)), 1};
  return AAF::Rational{static_cast<int32_t>(std::nearbyint(rate * 1000)), 1000};
}

// Gathers the choices that hold for the whole export. The legacy flavour overrides two of them: it
// never embeds, and it counts audio in frames whatever the preference says.
AAF::ExportSettings SettingsFor(QZPROJECT* project, const AAFExportOptions& options) {
  AAF::ExportSettings s;
  s.flavour = &AAF::kFlavours[options.legacy ? 1 : 0];
  s.embed = options.embed && !options.legacy;
  s.frameBased = options.legacy || g_appPrefs.general.aafFrameUnitsForAudio != 0;
  s.foldVolume = g_appPrefs.general.aafClipBasedEnvelopes != 0;
  double rate = Project_GetVideoFrameRate(project, Project_GetActiveVideoContext(project, FALSE));
  // Written as a negation so that a NaN takes the default too, along with zero and negative rates.
  if (!(rate > 0)) rate = kAafExportDefaultFrameRate;
  s.frameRate = rate;
  s.videoRate = FrameRational(rate);
  QZAUDIOPROPS audio{};
  s.sampleRate = SUCCEEDED(Project_GetAudioProperties(project, &audio)) && audio.sampleRate > 0 ? audio.sampleRate
                                                                                                   : kDefaultSampleRate;
  s.audioRate = AAF::Rational{s.sampleRate, 1};
  s.dropFrame = App_TimeFormat.timeFormat == QZTIMEFORMAT_SMPTE_DROP;
  return s;
}

// The folder is cut off first, so a dot in a folder name does no harm. Only the last extension
// goes: "C:\a.b\mix.v2.aaf" gives "mix.v2".
std::wstring CompositionName(const wchar_t* path) {
  std::wstring name = path;
  const size_t slash = name.find_last_of(L"\\/");
  if (slash != std::wstring::npos) name.erase(0, slash + 1);
  const size_t dot = name.find_last_of(L'.');
  if (dot != std::wstring::npos) name.erase(dot);
  return name;
}

struct MediaGather {
  std::vector<QZMEDIA*> media;
};

// Only collects. Sorting and exporting happen after the walk over the media list is over.
void Gather(QZMEDIA* media, void* context) {
  if (media) static_cast<MediaGather*>(context)->media.push_back(media);
}

// The timeline's part of the progress: the tracks after the media.
struct TrackSteps {
  const AAFExportOptions* options;
  size_t mediaSteps;
};

// Called before each track with the number already done; true stops the build. With 4 media and 6
// tracks, 3 tracks done reports (4 + 3) * 100 / 10 = 70 percent.
bool TrackStep(void* context, int done, int count) {
  const TrackSteps& s = *static_cast<const TrackSteps*>(context);
  if (s.options->cancelled && s.options->cancelled(s.options->jobContext)) return true;
  if (s.options->progress && count > 0) {
    const size_t total = s.mediaSteps + static_cast<size_t>(count);
    s.options->progress(s.options->jobContext, static_cast<int>((s.mediaSteps + static_cast<size_t>(done)) * 100 / total));
  }
  return false;
}

// Shows the outcome to the user, if there is a window to show it over. Success and cancellation
// stay silent.
void Report(const ExportJob& job, HRESULT hr) {
  if (!job.owner) return;
  if (hr == AAF_S_NOTOVERWRITTEN) {
    QzErrorHandler_ShowText(job.owner, kAafExportCaption, AAFExport_OverwriteText(job.path).c_str(), MB_OK | MB_ICONWARNING);
    return;
  }
  if (SUCCEEDED(hr) || hr == QZ_E_CANCELLED) return;
  QzErrorHandler_MsgBox(job.owner, MB_ICONERROR, IDS_AAF_EXPORT_FAILED, hr, job.path, 0);
}

// The job's result is the export's, except that a target left alone is no
// failure of the job (the completion step says why).
HRESULT ExportWork(void* context) {
  ExportJob* job = static_cast<ExportJob*>(context);
  job->result = AAFExport_Run(job->project, job->path, job->options);
  return job->result == AAF_S_NOTOVERWRITTEN ? S_OK : job->result;
}

// A failure is the job's: the job manager's error box says it after this
// step. A target left alone is said here.
void ExportDone(void* context, HRESULT result) {
  // Runs once for a queued job and frees it, so nothing may use the job afterwards. When the job
  // itself succeeded, the callback gets the export's own result, which may be
  // AAF_S_NOTOVERWRITTEN; otherwise it gets the job's.
  ExportJob* job = static_cast<ExportJob*>(context);
  if (result == S_OK && job->result == AAF_S_NOTOVERWRITTEN) Report(*job, job->result);
  if (job->ended) job->ended(job->path, result == S_OK ? job->result : result);
  delete job;
}

}  // namespace

std::wstring AAFExport_OverwriteText(const wchar_t* path) {
  return std::wstring(L"Cannot overwrite ") + (path ? path : L"") +
         L" because it's either Read-only or currently opened by another program.";
}

HRESULT AAFExport_Run(QZPROJECT* project, const wchar_t* path, const AAFExportOptions& options) {
  if (!project) return E_POINTER;
  if (!path || !path[0]) return E_INVALIDARG;
  // Held until the function returns, so settings, media and timeline are all read from the same
  // state of the project.
  ProjectLockGuard lock(project, QZLOCK_READ);
  const AAF::ExportSettings settings = SettingsFor(project, options);
  AAF::Exporter exporter(path, settings, options.output);
  if (exporter.OpenFile() == AAF::OpenResult::kReadOnly) return AAF_S_NOTOVERWRITTEN;
  HRESULT result = S_OK;
  try {
    MediaGather gathered;
    project->mediaList.ForEach(Gather, &gathered);
    std::vector<std::pair<std::wstring, QZMEDIA*>> ordered;
    for (QZMEDIA* media : gathered.media) {
      // The sort key is the full name in capitals, which makes the order independent of letter
      // case and of the order in the media list.
      wchar_t name[kMediaPathChars];
      media->GetName(name, kMediaPathChars, kMediaNameFull);
      CharUpperBuffW(name, lstrlenW(name));
      ordered.emplace_back(name, media);
    }
    // Compares names only. Comparing whole pairs would settle equal names by pointer value, which
    // can differ from run to run; the stable sort leaves them in list order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // The media take the first part of the progress, the tracks the rest.
    const size_t steps = ordered.size() + static_cast<size_t>(std::max(1, Project_GetTrackCount(project)));
    size_t step = 0;
    for (const auto& [key, media] : ordered) {
      if (options.cancelled && options.cancelled(options.jobContext)) return QZ_E_CANCELLED;  // nothing written
      AAF::Source source;
      AAF::ExportBuild_FillSource(exporter, media, &source);
      exporter.ExportMedia(source);  // a media that fails is left out
      if (options.progress) options.progress(options.jobContext, static_cast<int>(++step * 100 / steps));
    }
    if (options.cancelled && options.cancelled(options.jobContext)) return QZ_E_CANCELLED;
    AAF::Composition composition;
    TrackSteps trackSteps{&options, ordered.size()};
    // The composition is built in memory. Nothing of it reaches the exporter's mobs until
    // WriteCompositionMob, which is skipped when no track came out of the build.
    result = AAF::ExportBuild_Composition(exporter, project, CompositionName(path), &composition, &TrackStep, &trackSteps);
    if (result == QZ_E_CANCELLED) return result;  // nothing written
    if (SUCCEEDED(result) && !(composition.videoTracks.empty() && composition.audioTracks.empty()))
      exporter.WriteCompositionMob(composition);
  } catch (const std::bad_alloc&) {
    result = E_OUTOFMEMORY;
  }
  // What was written is kept, also after a failure of the timeline.
  const HRESULT closed = exporter.CloseFile();
  // A failure to close outranks an earlier result, because then there is no finished file to speak
  // of.
  return FAILED(closed) ? closed : result;
}

HRESULT AAFExport_Queue(QZPROJECT* project, const wchar_t* path, BOOL legacy, BOOL embed, HWND owner,
                        AafExportEnded ended) {
  // The job's path buffer includes the terminator, so 259 characters is the longest path accepted;
  // a longer one is refused rather than cut.
  if (!path || !path[0] || lstrlenW(path) >= MAX_PATH) return E_INVALIDARG;
  if (!project) return E_POINTER;
  TransportClient_StopAll(FALSE, TRUE, TRUE);
  ExportJob* job = new (std::nothrow) ExportJob{};
  if (!job) return E_OUTOFMEMORY;
  lstrcpynW(job->path, path, MAX_PATH);
  job->project = project;
  job->options.legacy = legacy;
  job->options.embed = embed;
  job->owner = owner;
  job->ended = ended;
  job->options.cancelled = &RunningJobCancelled;
  job->options.progress = &RunningJobProgress;
  const HRESULT hr = JobManager_QueueTitled(ExportWork, ExportDone, job, IDS_JOB_EXPORTING_AAF, path);
  // The job was not queued, so ExportDone will not run. The export happens here on the calling
  // thread, followed by the same duties: report, callback, delete.
  if (hr == S_FALSE) {
    ExportWork(job);
    const HRESULT exported = job->result;
    Report(*job, exported);
    if (ended) ended(job->path, exported);
    delete job;
    return exported;
  }
  // A job that could not be queued still belongs to this function. Once queued, it belongs to
  // ExportDone.
  if (FAILED(hr)) delete job;
  return hr;
}
