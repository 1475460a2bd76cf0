#include "mediapool/stabilize/stabilizecommand.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>

#include "framework/appprefs.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/refreshflags.h"
#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "media/readers/metamediapath.h"
#include "media/stabilizedata.h"
#include "media/subclipmedia.h"
#include "mediapool/stabilize/stabilizeanalyzer.h"
#include "mediapool/stabilize/stabilizedialog.h"
#include "mediapool/stabilize/stabilizejob.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/edit/mediaops.h"
#include "model/edit/takeedit.h"
#include "model/services/mediabins.h"
#include "model/services/transport.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/edit/stabilize.h"

namespace {

constexpr wchar_t kStabilizeStep[] = L"Stabilize_Media";
constexpr wchar_t kRemoveStep[] = L"Remove_Media_Stabilization";
constexpr uint32_t kChangeDialog = 0x20000;
constexpr uint32_t kChangeDone = 0x8 | 0x20000 | 0x10000;
constexpr int32_t kDefaultProfile = kStabilizeGeneralMedium;

constexpr UINT IDS_STABILIZE_FAILED = 46601, IDS_STABILIZE_NO_MOTION = 46603;
std::atomic<int> g_running{0};  // stabilizations under way, program-wide
// The media a running analysis reads (the chosen media and its sub-clip),
// each holding one use of its project's entry so that nothing frees it while
// the analysis runs. Touched on the GUI thread only.
std::vector<const QZMEDIA*> g_held;

// One use of the project's entry for each media while the analysis reads it.
class MediaHold {
 public:
  MediaHold(QZPROJECT* project, std::initializer_list<QZMEDIA*> media) : project_(project) {
    for (QZMEDIA* m : media)
      if (m && project_->mediaList.AddUse(m, FALSE) >= 0) {
        held_.push_back(m);
        g_held.push_back(m);
      }
  }
  // Under the project's lock: the uses go back.
  ~MediaHold() {
    for (QZMEDIA* m : held_) {
      project_->mediaList.Release(m);
      g_held.erase(std::find(g_held.begin(), g_held.end(), m));
    }
  }
  MediaHold(const MediaHold&) = delete;
  MediaHold& operator=(const MediaHold&) = delete;

 private:
  QZPROJECT* project_;
  std::vector<QZMEDIA*> held_;
};

MediaStream* FirstVideo(const QZMEDIA* media) { return media ? media->FindStream(kMediaStreamVideo) : nullptr; }

// The settings a stabilized sub-clip was analysed with.
StabilizeSettings SettingsOf(const QZMEDIA* media) {
  StabilizeSettings s{};
  StabilizeSettings_Init(&s, kDefaultProfile);
  auto* data = static_cast<const StabilizeMediaData_ProDAD*>(media->GetStabilizationData());
  StabilizeKitBlock block{};
  if (data && data->GetKitParameters(block.values)) {
    int32_t profile = data->GetProfile();
    StabilizeSettings_FillFromKitBlock(&s, &block, profile);
  }
  return s;
}

StabilizeSettings Defaults() {
  StabilizeSettings s{};
  if (FAILED(StabilizeSettings_ResetToProfile(&s, kDefaultProfile))) StabilizeSettings_Init(&s, kDefaultProfile);
  return s;
}

// Analyses the first video stream of `created` into new stabilization data
// (the caller's to store or free): QZ_E_CANCELLED when the user cancelled, the job's failure when it never ran.
// The analysis reads the sub-clip alone and runs without the project's lock.
HRESULT Analyse(QZMEDIA* created, const StabilizeSettings& settings, HWND owner, StabilizeMediaData_ProDAD** result) {
  *result = nullptr;
  Stabilization_ProDADMercalliAnalyzer analyzer;
  HRESULT hr = analyzer.Begin(FirstVideo(created), settings);
  if (FAILED(hr)) return hr;
  HRESULT ran = S_OK;
  const int outcome = StabilizeJob_RunAndWait(&analyzer, owner, &ran);
  if (outcome != kStabilizeJobSucceeded) {
    // Cancelled, or the analysis never ran (the job manager took no job): nothing to finish.
    analyzer.Release();
    return outcome == kStabilizeJobCancelled ? QZ_E_CANCELLED : FAILED(ran) ? ran : E_FAIL;
  }
  hr = analyzer.Finish();
  StabilizeMediaData_ProDAD* data = SUCCEEDED(hr) ? StabilizeMediaData_ProDAD::Create() : nullptr;
  if (SUCCEEDED(hr) && !data) hr = E_OUTOFMEMORY;
  if (SUCCEEDED(hr)) hr = analyzer.StoreResult(data);
  if (FAILED(hr)) {
    delete data;
    return hr;
  }
  *result = data;
  return S_OK;
}

// Under the project's lock: the analysed data goes to the sub-clip and the
// sub-clip takes the place of `source` in the events.
HRESULT ApplyAnalysis(QZPROJECT* project, QZMEDIA* source, QZMEDIA* created, StabilizeMediaData_ProDAD* data,
                      const StabilizeSettings& settings) {
  HRESULT hr = created->SetStabilizationData(data);
  if (FAILED(hr)) {
    delete data;
    return hr;
  }
  std::memcpy(created->stabilization, &settings, std::min(sizeof(settings), sizeof(created->stabilization)));
  hr = Project_ReplaceMediaInEvents(project, source, created, nullptr);
  if (SUCCEEDED(hr)) hr = UndoRecordMedia(project, kUndoKindMedia, created);
  return hr;
}

// Under the project's lock: a sub-clip made for an analysis that failed goes
// from its bin and the pool (the command's undo step records the pool as it
// was before it was made).
void ForgetSubclip(QZPROJECT* project, QZMEDIA* created) {
  const int32_t id = created->id;
  Media_ReleaseSubclipSource(created, &project->mediaList);
  if (SUCCEEDED(project->mediaList.ReleaseEntry(created))) MediaBins_RemoveMedia(project, id);
}

// One media: its sub-clip made under the lock, analysed without it (the
// preview, autosave and the GUI read the project meanwhile) while both
// records are held, then applied under it. S_OK when the media was
// stabilized, S_FALSE when it has no video to stabilize, else the failure.
HRESULT StabilizeOne(QZPROJECT* project, HWND owner, QZMEDIA* media, const StabilizeSettings& settings) {
  QZMEDIA* created = nullptr;
  std::unique_ptr<MediaHold> hold;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    const MediaStream* video = FirstVideo(media);
    if (!video) return S_FALSE;
    HRESULT hr = UndoRecordMedia(project, kUndoKindMediaPool, nullptr);
    if (SUCCEEDED(hr)) hr = MediaPool_CreateStabilizedMedia(media, 0, video->length, &created, project, &settings);
    if (FAILED(hr)) return hr;
    if (!created) return E_FAIL;
    hold = std::make_unique<MediaHold>(project, std::initializer_list<QZMEDIA*>{media, created});
  }
  StabilizeMediaData_ProDAD* data = nullptr;
  HRESULT hr = Analyse(created, settings, owner, &data);
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  hold.reset();
  if (FAILED(hr)) {
    // Nothing plays the sub-clip yet: a failed analysis leaves none behind
    // in the pool or its bin, whatever the other media of the command do.
    if (hr != QZ_E_CANCELLED) ForgetSubclip(project, created);
    return hr;
  }
  hr = ApplyAnalysis(project, media, created, data, settings);
  if (FAILED(hr)) return hr;
  UndoMarkModified(project);
  return S_OK;
}

// The reason named for a still picture or a stream without a frame rate.
std::wstring NoMotionText() {
  const wchar_t* text = QzGetString(nullptr, IDS_STABILIZE_NO_MOTION);
  return text && *text ? text : L"it holds no moving video to analyse.";
}

// One box for every media that could not be stabilized: its name and why.
void ShowFailures(HWND owner, const std::vector<std::pair<std::wstring, std::wstring>>& failures) {
  if (failures.empty()) return;
  const wchar_t* head = QzGetString(nullptr, IDS_STABILIZE_FAILED);
  std::wstring text = head && *head ? head : L"These media could not be stabilized:";
  text += L"\n";
  for (const auto& [name, reason] : failures) text += L"\n" + name + L": " + reason;
  QzErrorHandler_ShowText(owner, nullptr, text.c_str(), MB_OK | MB_ICONERROR);
}

std::wstring NameOf(const QZMEDIA* media) {
  wchar_t name[kMediaPathChars] = {};
  media->GetDisplayName(name, kMediaPathChars);
  return name;
}

// Each media in turn: a failure of one is named in the box at the end and
// the others still go; a cancel stops them all.
HRESULT Stabilize(QZPROJECT* project, HWND owner, const std::vector<QZMEDIA*>& media, const StabilizeSettings& settings) {
  HRESULT hr = UndoBegin(project, kUndoOpStabilizeMedia, kStabilizeStep);
  if (FAILED(hr)) return hr;
  ++g_running;
  bool changed = false;
  std::vector<std::pair<std::wstring, std::wstring>> failures;  // name and reason
  HRESULT failed = S_OK;  // the first failure's code
  for (QZMEDIA* m : media) {
    const std::wstring name = NameOf(m);
    // A still picture or a stream without a frame rate has no motion to analyse.
    if (!Media_CanStabilize(m)) {
      failures.emplace_back(name, NoMotionText());
      if (SUCCEEDED(failed)) failed = E_INVALIDARG;
      continue;
    }
    hr = StabilizeOne(project, owner, m, settings);
    if (hr == QZ_E_CANCELLED) break;
    if (hr == S_OK) changed = true;
    if (FAILED(hr)) {
      failures.emplace_back(name, QzErrorHandler_CodeText(hr));
      if (SUCCEEDED(failed)) failed = hr;
    }
  }
  --g_running;
  // A cancelled analysis takes the whole step back: no sub-clip, bin entry
  // or take of it stays behind.
  UndoEnd(project, hr == QZ_E_CANCELLED || !changed);
  Project_SetChanged(project, kChangeDialog);
  if (hr == QZ_E_CANCELLED) return hr;
  ShowFailures(owner, failures);
  if (FAILED(failed) && !changed) return failed;
  return changed ? S_OK : S_FALSE;
}

HRESULT RemoveStabilization(QZPROJECT* project, const std::vector<QZMEDIA*>& media) {
  HRESULT hr = UndoBegin(project, kUndoOpRemoveStabilization, kRemoveStep);
  if (FAILED(hr)) return hr;
  bool changed = false;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    for (QZMEDIA* m : media) {
      if (FAILED(hr)) break;
      if (!m->HasStabilization()) continue;
      hr = UndoRecordMedia(project, kUndoKindMedia, m);
      MetaMediaDescriptor d{};
      if (SUCCEEDED(hr)) hr = MetaMediaPath_Parse(m->path, &d);
      if (FAILED(hr)) break;
      const MediaStream* video = FirstVideo(m);
      const int64_t start = d.rangeCount > 0 ? d.starts[0] : 0;
      const int64_t length = video ? video->length : d.length;
      Stereo3DLayout none{};
      QZMEDIA* plain = nullptr;
      if (project->mediaList.FindByRange(d.name, start, length, m->GetAudioTimeTolerance(), d.reversed, &none, &plain,
                                         MEDIALIST_RANGE_ANY | MEDIALIST_RANGE_SPAN | MEDIALIST_RANGE_REVERSED |
                                             MEDIALIST_RANGE_LAYOUT) != S_OK ||
          !plain || plain->HasStabilization())
        plain = nullptr;
      if (!plain) {
        hr = UndoRecordMedia(project, kUndoKindMediaPool, nullptr);
        QZMEDIA* source = m;
        int64_t s = 0, l = length;
        if (SUCCEEDED(hr)) hr = QZMEDIA::MapToSourceTime(&source, &s, &l);
        const int64_t range[2] = {s, l};
        const int32_t values[3] = {d.reversed, 0, 0};
        if (SUCCEEDED(hr)) hr = Project_AddSubclip(project, source->path, range, values, nullptr, &plain, TRUE, nullptr);
        if (SUCCEEDED(hr) && plain) MediaBins_AddMediaToCurrentBin(project, plain);
      }
      if (SUCCEEDED(hr) && plain) hr = Project_ReplaceMediaInEvents(project, m, plain, nullptr);
      if (SUCCEEDED(hr)) changed = true;
    }
  }
  if (SUCCEEDED(hr) && changed) UndoMarkModified(project);
  UndoEnd(project, FAILED(hr));
  if (FAILED(hr)) return hr;
  return changed ? S_OK : S_FALSE;
}

// ---- the timeline's stabilize command ----

struct TimelineAnalysis {
  Stabilization_ProDADMercalliAnalyzer analyzer;
  StabilizeJob job{};
  StabilizeSettings settings{};
};

class TimelineAnalyser final : public IStabilizeAnalyser {
 public:
  HRESULT Begin(QZMEDIA* media, int streamIndex, const StabilizeSettings* settings, void** analysis) override {
    if (!media || !settings || !analysis) return E_POINTER;
    *analysis = nullptr;
    MediaStream* stream = media->GetStream(streamIndex);
    if (!stream || stream->type != kMediaStreamVideo) stream = FirstVideo(media);
    auto* a = new (std::nothrow) TimelineAnalysis;
    if (!a) return E_OUTOFMEMORY;
    a->settings = *settings;
    const HRESULT hr = a->analyzer.Begin(stream, *settings);
    if (FAILED(hr)) {
      delete a;
      return hr;
    }
    a->job.analyzer = &a->analyzer;
    a->job.startTick = a->job.lastValueTick = GetTickCount();
    a->job.progress = StabilizeJob_ShowProgress(GetActiveWindow(), &a->job);
    *analysis = a;
    return S_OK;
  }
  HRESULT Run(void* analysis) override {
    return StabilizeJob_Run(&static_cast<TimelineAnalysis*>(analysis)->job, 0);
  }
  HRESULT Finish(void* analysis, QZMEDIA* media) override {
    auto* a = static_cast<TimelineAnalysis*>(analysis);
    StabilizeJob_HideProgress(&a->job);
    HRESULT hr = a->analyzer.Finish();
    StabilizeMediaData_ProDAD* data = SUCCEEDED(hr) ? StabilizeMediaData_ProDAD::Create() : nullptr;
    if (SUCCEEDED(hr) && !data) hr = E_OUTOFMEMORY;
    if (SUCCEEDED(hr)) hr = a->analyzer.StoreResult(data);
    if (SUCCEEDED(hr)) hr = media->SetStabilizationData(data);
    if (FAILED(hr)) delete data;
    delete a;
    return hr;
  }
  void Discard(void* analysis) override {
    auto* a = static_cast<TimelineAnalysis*>(analysis);
    StabilizeJob_HideProgress(&a->job);
    a->analyzer.Release();
    delete a;
  }
};
TimelineAnalyser g_timelineAnalyser;

int TimelineDialog(HWND owner, StabilizeSettings* settings, bool canRemove, bool fresh) {
  StabilizeDialogParams p{};
  p.hasStabilization = canRemove ? 1 : 0;
  p.fresh = fresh ? 1 : 0;
  p.loaded = *settings;
  if (fresh) {
    // A fresh record holds only its profile: the dialog shows the profile's defaults.
    StabilizeSettings defaults = *settings;
    if (SUCCEEDED(StabilizeSettings_ResetToProfile(&defaults, settings->profile ? settings->profile : kDefaultProfile)))
      p.loaded = defaults;
  }
  const int32_t result = StabilizeMedia_RunDialog(owner, &p);
  if (result == kStabilizeResultApply) *settings = p.working;
  return result == kStabilizeResultApply ? kStabilizeApply : result == kStabilizeResultRemove ? kStabilizeRemove
                                                                                              : kStabilizeCancel;
}

// The timeline's Stabilize opens the pool's full settings dialog.
struct FullStabilizeDialog final : IStabilizeDialog {
  int Run(HWND owner, StabilizeSettings* settings, bool canRemove, bool fresh) override {
    return TimelineDialog(owner, settings, canRemove, fresh);
  }
};
FullStabilizeDialog g_fullDialog;

}  // namespace

bool MediaPool_IsBeingStabilized(const QZMEDIA* media) {
  return media && std::find(g_held.begin(), g_held.end(), media) != g_held.end();
}

bool Media_CanStabilize(const QZMEDIA* media) {
  if (!media || (media->flags & QZMEDIA_F_OFFLINE)) return false;
  const MediaStream* video = FirstVideo(media);
  return video && video->frameRate > 0 && !(video->flags & MEDIASTREAM_F_NOTOPENED);
}

HRESULT MediaPool_CreateStabilizedMedia(QZMEDIA* media, int64_t start, int64_t length, QZMEDIA** created,
                                        QZPROJECT* project, const StabilizeSettings* settings) {
  if (!created) return E_POINTER;
  *created = nullptr;
  if (!media || !project || !settings) return E_POINTER;
  QZMEDIA* source = media;
  HRESULT hr = QZMEDIA::MapToSourceTime(&source, &start, &length);
  if (FAILED(hr)) return hr;
  if (!source || source->IsPseudo()) return E_INVALIDARG;
  const int64_t range[2] = {start, length};
  const int32_t values[3] = {media->IsReversed() ? 1 : 0, 0, 0};
  hr = Project_AddSubclip(project, source->path, range, values, nullptr, created, TRUE, settings);
  if (FAILED(hr)) return hr;
  if (*created) MediaBins_AddMediaToCurrentBin(project, *created);
  return *created ? S_OK : E_FAIL;
}

HRESULT MediaPool_StabilizeMedia(QZPROJECT* project, HWND owner, const std::vector<QZMEDIA*>& chosen, bool ctrlHeld) {
  if (!project) return E_POINTER;
  TransportClient_StopPlayback();
  TransportClient_StopPreview();
  std::vector<QZMEDIA*> listed;
  StabilizeDialogParams p{};
  {
    ProjectLockGuard lock(project, QZLOCK_READ);
    for (QZMEDIA* m : chosen)
      if (m && !(m->flags & QZMEDIA_F_OFFLINE) && FirstVideo(m)) listed.push_back(m);
    if (ctrlHeld) return S_FALSE;
    // The first stabilized media gives the dialog its settings, unless
    // another listed media follows it.
    for (QZMEDIA* m : listed) {
      if (m->HasStabilization() && !p.hasStabilization) {
        p.hasStabilization = 1;
        p.loaded = SettingsOf(m);
        p.fresh = 0;
      } else {
        p.loaded = Defaults();
        p.fresh = 1;
      }
      p.working = p.loaded;
    }
    Project_SetChanged(project, kChangeDialog);
  }
  if (listed.empty()) return S_FALSE;
  const int32_t choice = StabilizeMedia_RunDialog(owner, &p);
  HRESULT hr = S_FALSE;
  if (choice == kStabilizeResultRemove)
    hr = RemoveStabilization(project, listed);
  else if (choice == kStabilizeResultApply)
    hr = Stabilize(project, owner, listed, p.working);
  if (hr == S_OK) {
    InterlockedOr(&RefreshFlags[kMediaPoolRefreshMask], static_cast<LONG>(kMediaPoolRefreshBit));
    Project_SetChanged(project, kChangeDone);
  }
  return hr;
}

void StabilizeTimeline_Install() {
  Stabilize_SetAnalyser(&g_timelineAnalyser);
  Stabilize_InstallDialog(&g_fullDialog);
}

void StabilizeTimeline_Uninstall() {
  Stabilize_SetAnalyser(nullptr);
  Stabilize_InstallDialog(nullptr);
}
