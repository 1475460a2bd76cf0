/*
 * Swaps the active take of a video event for one that plays a stabilized sub-clip, or for one that
 * plays a plain range again. TrackView_StabilizeEventMedia checks the event, asks its questions,
 * gets a choice from Stabilize_RunDialog and hands it to Apply or Remove. Both open the undo step
 * first, take the project lock inside it and add the take through AddTakeOf; a failed HRESULT is
 * carried down to UndoEnd, which then rolls the whole step back. Apply gives up the lock while the
 * analysis runs, so it checks the event again before changing it.
 */
#include "timeline/edit/stabilize.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include <algorithm>
#include <initializer_list>
#include <memory>

#include "framework/appprefs.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/text/qzlang.h"
#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/refreshflags.h"
#include "kernel/vocabulary/results.h"
#include "kernel/base/qzservice.h"
#include "kernel/text/qzerrortext.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "media/readers/metamediapath.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/analysishold.h"
#include "model/edit/mediaops.h"
#include "model/services/jobs.h"
#include "model/services/transport.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "ui/dialogtemplatebuilder.h"
#include "model/edit/takeedit.h"

namespace {

constexpr wchar_t kStepText[] = L"Stabilize_Media_FromTrack";
// The comparison is strict: of a 10 s stream, an event covering 7.9 s raises the sub-clip question
// and one covering 8 s does not.
constexpr double kSubclipShare = 0.8;
constexpr int64_t kShortStream = 5000000;  // 0.5 s
constexpr int64_t kRangeTolerance = 10;
constexpr uint32_t kRefreshMedia = 0x20;
constexpr uint32_t kChangeBits = 0x8 | 0x20000 | 0x10000;
constexpr int kStabilizeMessageChars = 512;

QzService<IStabilizeAnalyser> g_analyser;  // none: stabilizing is unavailable
QzService<IStabilizeDialog> g_dialog;  // none: the short form
std::atomic<int> g_runningAnalyses{0};

const wchar_t* StabilizeText(UINT id, const wchar_t* fallback) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text && *text ? text : fallback;
}

// One set bit in either flag word is enough to lock the event.
bool StabilizeLocked(const QZEVENT* e) { return ((e->flags | e->flags2) & QZEVENT_F_LOCKED) != 0; }

// Counts events by their active take alone, the same test Apply uses to find the other references.
// The event being edited is counted too, so a result above 1 means at least one other event plays
// the media.
int CountMediaUses(QZPROJECT* project, const QZMEDIA* media) {
  int uses = 0;
  for (int t = 0; project->tracks && t < project->tracks->count; ++t) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    for (int i = 0; track->events && i < track->events->count; ++i) {
      const QZEVENT* e = *QzList_Item<QZEVENT*>(track->events, i);
      if (e->activeTake && e->activeTake->media == media) ++uses;
    }
  }
  return uses;
}

// The source of a media (the source of a sub-clip, else the media) and the
// start of the media within it.
void SourceOf(const QZMEDIA* media, const wchar_t** path, int64_t* start, wchar_t* buffer, int size) {
  *path = media->path;
  *start = 0;
  MetaMediaDescriptor d{};
  // The path of a sub-clip is itself a descriptor that names the source and its ranges. If it does
  // not parse or holds no range, the defaults set above stay: the media's own path and 0.
  if ((media->flags & QZMEDIA_F_SUBCLIP) && SUCCEEDED(MetaMediaPath_Parse(media->path, &d)) && d.rangeCount > 0) {
    // The descriptor is a local, so the name is copied into the caller's buffer; a pointer into it
    // would dangle after the return.
    lstrcpynW(buffer, d.name, size);
    *path = buffer;
    *start = d.starts[0];
  }
}

// Needs an open undo step, because the event is recorded before the take is added. After
// Event_AddTake, event->activeTake is the new take, and the range and name are set on that one.
HRESULT AddTakeOf(QZPROJECT* project, QZEVENT* event, QZMEDIA* media, const QZTAKE* pattern, int64_t offset) {
  HRESULT hr = UndoRecordEvent(project, event, kUndoKindEvent, 0);
  if (SUCCEEDED(hr)) hr = Event_AddTake(project, event, media, pattern, TRUE, TRUE);
  if (FAILED(hr)) return hr;
  // The event's present length is handed back as it is, so the range call chooses just the start
  // within the media.
  int64_t length = event->length;
  Event_SetTakeRange(event, event->activeTake, &offset, &length);
  wchar_t name[MAX_PATH];
  media->GetDisplayName(name, MAX_PATH);
  Take_SetName(event->activeTake, name);
  if (event->track) event->track->flags |= QZTRACK_F_DIRTY;
  return S_OK;
}

// Lives on the stack of Analyse, and a queued job and its completion callback hold a pointer to
// it. Analyse must therefore not return before done is set.
struct AnalysisJob {
  void* analysis;
  HRESULT result;
  bool done;
};
HRESULT RunAnalysis(void* context) { return g_analyser->Run(static_cast<AnalysisJob*>(context)->analysis); }
void AnalysisDone(void* context, HRESULT result) {
  auto* job = static_cast<AnalysisJob*>(context);
  // Stored before done, since the wait in Analyse ends at done and the result is read right after.
  job->result = result;
  job->done = true;
}

// Runs the analysis as a job on the worker and waits for it; inline without a job manager.
HRESULT Analyse(void* analysis) {
  AnalysisJob job{analysis, E_FAIL, false};
  ++g_runningAnalyses;
  HRESULT hr = JobManager_QueueModal(RunAnalysis, AnalysisDone, &job);
  // S_FALSE also passes SUCCEEDED, so it has to be tested first; otherwise the loop below would
  // wait for a job that was not queued.
  if (hr == S_FALSE) {
    job.result = RunAnalysis(&job);
    job.done = true;
  } else if (SUCCEEDED(hr)) {
    while (!job.done) JobManager_WaitIdle();
  } else {
    // With no job to wait for, the queueing error becomes the result and makes Apply roll back.
    job.result = hr;
  }
  --g_runningAnalyses;
  return job.result;
}

// Whether the event is still on one of the project's tracks with the take it had.
bool EventStillPlays(QZPROJECT* project, const QZEVENT* event, const QZTAKE* take) {
  // The event is looked up by address and read only once it is found in a track's list, so a
  // pointer to an event deleted meanwhile is not followed. A changed active take also answers
  // false.
  for (int t = 0; project->tracks && t < project->tracks->count; ++t) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    for (int i = 0; track->events && i < track->events->count; ++i)
      if (*QzList_Item<QZEVENT*>(track->events, i) == event) return event->activeTake == take;
  }
  return false;
}

// Reads source and range back from the stabilized media's path and reuses a plain media of that
// range before making one. The take offset carries over because both media start at the same
// source position: a stabilized sub-clip of 12 s to 15 s played at offset 0 becomes a plain one of
// 12 s to 15 s at offset 0. The path is parsed before the step opens, so a failure there leaves
// nothing to roll back.
HRESULT Remove(QZPROJECT* project, QZEVENT* event) {
  QZTAKE* take = event->activeTake;
  QZMEDIA* stabilized = take->media;
  MetaMediaDescriptor d{};
  HRESULT hr = MetaMediaPath_Parse(stabilized->path, &d);
  if (FAILED(hr)) return hr;
  hr = UndoBegin(project, kUndoOpStabilizeRemove, kStepText);
  if (FAILED(hr)) return hr;
  {
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  const int64_t start = d.rangeCount > 0 ? d.starts[0] : 0;
  QZMEDIA* plain = nullptr;
  // The range searched is the stabilized media's own, so a hit may be stabilized as well; such a
  // hit is dropped and a new sub-clip is made.
  if (project->mediaList.FindByRange(d.name, start, d.length, kRangeTolerance, d.reversed, &d.layout, &plain,
                                     MEDIALIST_RANGE_ANY) != S_OK ||
      !plain || plain->HasStabilization())
    plain = nullptr;
  if (!plain) {
    // The pair is start and length, not start and end.
    const int64_t range[2] = {start, d.length};
    const int32_t values[3] = {d.reversed, 0, 0};
    hr = Project_AddSubclip(project, d.name, range, values, nullptr, &plain, TRUE, nullptr);
  }
  if (SUCCEEDED(hr)) hr = AddTakeOf(project, event, plain, take, take->offset);
  }
  if (SUCCEEDED(hr)) UndoMarkModified(project);
  UndoEnd(project, FAILED(hr));
  return hr;
}

// The caller never sets both flags: it offers the sub-clip of the event only when allReferences is
// false. The loop over the other events relies on that.
HRESULT Apply(QZPROJECT* project, QZEVENT* event, const StabilizeSettings& settings, bool subclipOfEvent,
              bool allReferences) {
  if (!g_analyser) {
    QzErrorHandler_DetailsAddString(kStabilizeUnavailable,
                                    StabilizeText(IDS_STABILIZE_UNAVAILABLE, L"The stabilization component is not installed."));
    return kStabilizeUnavailable;
  }
  QZTAKE* take = event->activeTake;
  QZMEDIA* old = take->media;
  const MediaStream* stream = Take_GetStream(take);
  const double rate = Event_GetEffectiveRate(event);
  // Offset and length count in event time, and the rate turns them into media time. At rate 2.0, a
  // 3 s event with offset 1 s reads the media from 2 s for 6 s. Without subclipOfEvent the range
  // is the whole stream from 0.
  int64_t start = subclipOfEvent ? std::llround(take->offset * rate) : 0;
  const int64_t length = subclipOfEvent ? std::llround(event->length * rate) : stream->length;
  wchar_t buffer[kMediaPathChars];
  const wchar_t* source = nullptr;
  int64_t base = 0;
  SourceOf(old, &source, &base, buffer, kMediaPathChars);
  // The new sub-clip is cut from the source, not from the old sub-clip. If the old one begins at
  // 10 s of its source, a start of 2 s becomes 12 s.
  start += base;
  HRESULT hr = UndoBegin(project, kUndoOpStabilizeApply, kStepText);
  if (FAILED(hr)) return hr;
  QZMEDIA* media = nullptr;
  // Declared outside the locked block, as it must last through the unlocked analysis.
  std::unique_ptr<MediaAnalysisHold> hold;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    const int64_t range[2] = {start, length};
    const int32_t values[3] = {0, 0, 0};
    hr = Project_AddSubclip(project, source, range, values, nullptr, &media, TRUE, &settings);
    // The event's media and the sub-clip stay in the project while the analysis reads them.
    if (SUCCEEDED(hr)) hold = std::make_unique<MediaAnalysisHold>(project, std::initializer_list<QZMEDIA*>{old, media});
  }
  // The analysis reads the new sub-clip alone and runs without the project's
  // lock: the preview, still drawing the frame the stopped play left, reads
  // the project while the analysis job ends, and the job's end waits for it.
  void* analysis = nullptr;
  // The pointer stays null unless Begin hands out an analysis; the test after the run depends on
  // that.
  if (SUCCEEDED(hr)) hr = g_analyser->Begin(media, take->streamIndex, &settings, &analysis);
  if (SUCCEEDED(hr)) hr = Analyse(analysis);
  {
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  // Dropped with the lock held again, on failed paths too; it is simply empty if the sub-clip was
  // never made.
  hold.reset();
  // An event deleted while its analysis ran takes no take: the step goes back whole.
  if (SUCCEEDED(hr) && !EventStillPlays(project, event, take)) hr = QZ_E_NOTFOUND;
  // An analysis that was handed out ends in either Finish or Discard, also when the run failed or
  // the event is gone.
  if (analysis) {
    if (SUCCEEDED(hr)) {
      hr = g_analyser->Finish(analysis, media);
      // The settings travel with the media, for the dialog of a later change.
      if (SUCCEEDED(hr)) std::memcpy(media->stabilization, &settings, std::min(sizeof(settings), sizeof(media->stabilization)));
    } else {
      g_analyser->Discard(analysis);  // a cancelled analysis leaves no media behind: the step rolls back
    }
  }
  // A sub-clip cut from the event begins where the event does, so its take starts at 0. One of the
  // whole stream begins where the old media did, so the old offset still fits.
  if (SUCCEEDED(hr)) hr = AddTakeOf(project, event, media, take, subclipOfEvent ? 0 : take->offset);
  // The track list needs no null test: success up to here means EventStillPlays found the event on
  // a track. Each other event keeps its own offset, which fits because the sub-clip then spans the
  // whole stream.
  for (int t = 0; SUCCEEDED(hr) && allReferences && t < project->tracks->count; ++t) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    for (int i = 0; SUCCEEDED(hr) && track->events && i < track->events->count; ++i) {
      QZEVENT* other = *QzList_Item<QZEVENT*>(track->events, i);
      if (other != event && other->activeTake && other->activeTake->media == old)
        hr = AddTakeOf(project, other, media, other->activeTake, other->activeTake->offset);
    }
  }
  }
  if (SUCCEEDED(hr)) UndoMarkModified(project);
  UndoEnd(project, FAILED(hr));
  return hr;
}

// Borrowed by the dialog for its modal run; settings is the caller's object and is written only on
// Apply.
struct DialogState {
  StabilizeSettings* settings;
  bool canRemove;
};

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null for messages that come before WM_INITDIALOG stores the pointer, so no other case may rely
  // on it that early.
  auto* s = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      s = reinterpret_cast<DialogState*>(lparam);
      // The order is the mapping: entry 0 is profile 1, entry 5 is profile 6.
      static const wchar_t* const kProfiles[] = {L"General (fast)", L"General (medium)", L"General (intensive)",
                                                 L"Handheld (slow)", L"Handheld (fast)", L"Handheld (smooth)"};
      for (const wchar_t* name : kProfiles)
        SendDlgItemMessageW(dialog, kStabilizeTypeCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
      const int profile = StabilizeSettings_GetProfile(s->settings);
      // Profile 3 selects entry 2; a number outside 1 to 6 selects the first entry.
      SendDlgItemMessageW(dialog, kStabilizeTypeCombo, CB_SETCURSEL, profile >= 1 && profile <= 6 ? profile - 1 : 0, 0);
      CheckDlgButton(dialog, kStabilizeRollingShutter, s->settings->rollingShutter ? BST_CHECKED : BST_UNCHECKED);
      EnableWindow(GetDlgItem(dialog, kStabilizeRemoveButton), s->canRemove);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK: {
          const int profile = static_cast<int>(SendDlgItemMessageW(dialog, kStabilizeTypeCombo, CB_GETCURSEL, 0, 0)) + 1;
          if (FAILED(StabilizeSettings_ResetToProfile(s->settings, profile))) StabilizeSettings_Init(s->settings, profile);
          // Read after the profile is applied, so that a profile's value cannot replace the user's
          // choice.
          s->settings->rollingShutter = IsDlgButtonChecked(dialog, kStabilizeRollingShutter) == BST_CHECKED;
          EndDialog(dialog, kStabilizeApply);
          return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, kStabilizeCancel); return TRUE;
        case kStabilizeRemoveButton:
          if (s->canRemove) EndDialog(dialog, kStabilizeRemove);
          return TRUE;
        default: return FALSE;
      }
    default:
      return FALSE;
  }
}

}  // namespace

void Stabilize_SetAnalyser(IStabilizeAnalyser* analyser) { g_analyser.Install(analyser); }

void Stabilize_InstallDialog(IStabilizeDialog* dialog) { g_dialog.Install(dialog); }

// An installed dialog answers alone, and fresh matters only to it; the short form ignores that
// argument.
int Stabilize_RunDialog(HWND owner, StabilizeSettings* settings, bool canRemove, bool fresh) {
  if (IStabilizeDialog* dialog = g_dialog.Installed()) return dialog->Run(owner, settings, canRemove, fresh);
  DialogTemplateBuilder builder(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 220, 96,
                                L"Stabilize Media");
  builder.Add(L"Static", L"Type:", 0xFFFF, SS_LEFT | WS_VISIBLE, 7, 9, 50, 10);
  builder.Add(L"ComboBox", L"", kStabilizeTypeCombo, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 60, 7,
              153, 80);
  builder.Add(L"Button", L"Rolling shutter correction:", kStabilizeRollingShutter,
              BS_AUTOCHECKBOX | BS_LEFTTEXT | WS_TABSTOP | WS_VISIBLE, 7, 26, 120, 12);
  builder.Add(L"Static", L"The media is analysed; a stabilized sub-clip replaces the event's take.", kStabilizeNote,
              SS_LEFT | WS_VISIBLE, 7, 44, 206, 20);
  builder.Add(L"Button", L"Remove", kStabilizeRemoveButton, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 7, 75, 50, 14);
  builder.Add(L"Button", L"Apply", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 107, 75, 50, 14);
  builder.Add(L"Button", L"Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 163, 75, 50, 14);
  const DLGTEMPLATE* dialogTemplate = builder.Template();
  if (!dialogTemplate) return kStabilizeCancel;
  DialogState state{settings, canRemove};
  const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialogTemplate, owner, DialogProc,
                                                 reinterpret_cast<LPARAM>(&state));
  // Any other result, including the 0 or -1 of a dialog that could not be created, counts as a
  // cancel.
  return result == kStabilizeApply || result == kStabilizeRemove ? static_cast<int>(result) : kStabilizeCancel;
}

// S_FALSE also answers a cancelled question or dialog, so a caller cannot tell those from a locked
// event.
HRESULT TrackView_StabilizeEventMedia(TrackViewContext* ctx, QZEVENT* event) {
  QZPROJECT* project = ctx ? ctx->project : nullptr;
  if (!project || !event) return E_POINTER;
  if (StabilizeLocked(event)) return S_FALSE;
  const QZTAKE* take = event->activeTake;
  QZMEDIA* media = take ? take->media : nullptr;
  const MediaStream* stream = take ? Take_GetStream(take) : nullptr;
  if (!media || (media->flags & QZMEDIA_F_OFFLINE) || !stream || event->type != QZTRACK_VIDEO) return E_FAIL;
  // Nothing plays while the analysis holds the project: the timeline's play
  // and a media preview stop before the first question (a locked event or
  // one the command cannot take leaves the play as it is).
  TransportClient_StopPreview();
  TransportClient_StopPlayback();
  // Stabilized media skips both questions, which leaves both flags false; Apply then analyses the
  // same range of the source again with the changed settings.
  const bool stabilized = (media->flags & QZMEDIA_F_SUBCLIP) && media->HasStabilization();
  StabilizeSettings settings{};
  bool allReferences = false, subclipOfEvent = false;
  if (!stabilized) {
    StabilizeSettings_Init(&settings, kStabilizeGeneralMedium);
    if (CountMediaUses(project, media) > 1) {
      const int answer = MessageBoxW(ctx->window, StabilizeText(IDS_STABILIZE_ALL_REFERENCES,
                                                       L"Several events use the same media. Stabilize all timeline references?"),
                                     L"Stabilize Media", MB_YESNOCANCEL | MB_ICONQUESTION);
      if (answer == IDCANCEL) return S_FALSE;
      allReferences = answer == IDYES;
    }
    // A 3 s event at rate 2.0 covers 6 s. Of a 10 s stream that is under the 8 s limit, so the
    // question appears and shows 60.
    const double covered = static_cast<double>(std::llround(event->length * Event_GetEffectiveRate(event)));
    if (!allReferences && stream->length > kShortStream && covered < kSubclipShare * stream->length) {
      wchar_t text[kStabilizeMessageChars];
      wsprintfW(text, StabilizeText(IDS_STABILIZE_SUBCLIP_INSTEAD,
                           L"The event covers less than %d%% of the media. Apply stabilization to a sub-clip made "
                           L"from the event instead?"),
                static_cast<int>(covered * 100 / stream->length));
      const int answer = MessageBoxW(ctx->window, text, L"Stabilize Media", MB_YESNOCANCEL | MB_ICONQUESTION);
      if (answer == IDCANCEL) return S_FALSE;
      // No still goes on, with the whole stream as the sub-clip.
      subclipOfEvent = answer == IDYES;
    }
  } else {
    // The settings the media was stabilized with.
    std::memcpy(&settings, media->stabilization, std::min(sizeof(settings), sizeof(media->stabilization)));
  }
  Project_SetChanged(project, 0x20000);
  const int choice = Stabilize_RunDialog(ctx->window, &settings, stabilized, !stabilized);
  if (choice == kStabilizeCancel) return S_FALSE;
  const HRESULT hr = choice == kStabilizeRemove ? Remove(project, event) : Apply(project, event, settings, subclipOfEvent, allReferences);
  // Reached after a failed edit as well; only a cancel returns before it.
  RefreshFlags_Or(REFRESH_WORD_UI, kRefreshMedia);
  Project_SetChanged(project, kChangeBits);
  MainTimeline_InvalidateEvents(ctx);
  return hr;
}
