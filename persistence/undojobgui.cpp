#include "persistence/undojobgui.h"

#include "framework/appprefs.h"
#include "framework/timeformat.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/refreshflags.h"
#include "kernel/text/qzerrortext.h"
#include "media/mediaopen.h"
#include "model/core/compositing.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlength.h"
#include "model/edit/mediaops.h"
#include "model/mixer/channellist.h"
#include "model/storage/graphrestore.h"
#include "model/services/hostmixer.h"
#include "kernel/base/qzservice.h"
#include "model/services/transport.h"
#include "persistence/undobuffer.h"
#include "persistence/undorecords.h"
#include "persistence/undoresults.h"
#include "persistence/undostepfile.h"
#include "model/mixersync/channellistrestore.h"

namespace {

QzService<IUndoJobWindows> g_windows;  // none: the job tells no window

// Change-mask bits of the records a job transferred.
constexpr uint32_t kMaskMarkers = 0x1;
constexpr uint32_t kMaskTrackContent = 0x6;
constexpr uint32_t kMaskTrackFlags = 0x4;
constexpr uint32_t kMaskProject = 0x8;
constexpr uint32_t kMaskEventGroups = 0x20;
constexpr uint32_t kMaskBuses = 0x40;
constexpr uint32_t kMaskMixerChanges = 0x650;
constexpr uint32_t kMaskTrackGraph = 0x800;
constexpr uint32_t kMaskMedia = 0x4000;
constexpr uint32_t kMaskProjectVideo = 0x2000;
constexpr uint32_t kUndoJobGuiMaskTrackOrder = 0x8000;
constexpr uint32_t kMaskTrackAudio = 0x10000;
constexpr uint32_t kMaskFolderSummary = 0x80000;
constexpr uint32_t kMaskMediaBins = 0x40000;
constexpr uint32_t kMaskBusFx = 0x500;
constexpr uint32_t kMaskMasterFx = 0x200;
constexpr uint32_t kMaskMixerLayout = 0x18C0;
constexpr uint32_t kMaskSecondWord = 0x300000;

// Change-word bits without a name of their own in the model.
constexpr uint32_t kChangeMarkers = 0x100;
constexpr uint32_t kChangeMediaList = 0x200;

// The second and third refresh masks and their bits.
constexpr int kRefreshSecond = REFRESH_WORD_PROJECT_EXTRA;
constexpr uint32_t kRefreshSecondUndo = 0x80;
constexpr int kRefreshThird = REFRESH_WORD_UI;
constexpr uint32_t kRefreshMediaRestored = 0x60;
constexpr uint32_t kRefreshTimeFormat = 0x80;
constexpr uint32_t kRefreshAfterUndo = 0x8001;

constexpr wchar_t kTextStillHeld[] =
    L"The transport could not be stopped, so the edit was not undone or redone. Stop playback and recording, "
    L"then try again.";

// What a hold asks before the step can be transferred.
constexpr uint32_t kHoldsAsked =
    kUndoHoldRecording | kUndoHoldMixerRunning | kUndoHoldPendingMixer | kUndoHoldTrackChange;

HRESULT StopTransport(UndoJobGuiState* state) {
  if (!g_windows) return QZ_E_UNDOSTILLHELD;  // nothing here can stop it
  const HRESULT hr = g_windows->StopTransport();
  if (SUCCEEDED(hr)) ++state->stops;
  return hr;
}

// The project's time-code record becomes the program's again, with the
// transport held still meanwhile.
void ApplyTimeFormat(QZPROJECT* project) {
  const HRESULT suspended = TransportClient_Suspend();
  if (g_windows) g_windows->ShowTimeFormat(project);
  App_TimeFormat = project->time;
  if (suspended == S_OK) TransportClient_ResumeHeld();
  RefreshFlags_Or(kRefreshThird, kRefreshTimeFormat);
}

// The change-word bits the views refresh by, for what the steps touched.
void MarkChanges(QZPROJECT* project, uint32_t mask) {
  constexpr uint32_t kLayout = QZCHANGE_LENGTH | QZCHANGE_VIDEO_FORMAT;
  uint32_t bits = 0;
  if (mask & kMaskTrackContent) bits |= kLayout;
  if (mask & kMaskTrackFlags) bits |= QZCHANGE_TRACK_FLAGS | QZCHANGE_NAMES;
  if (mask & kMaskMarkers) bits |= kChangeMarkers;
  if (mask & (kMaskProject | kMaskProjectVideo | kMaskEventGroups)) bits |= kLayout;
  if (mask & kMaskFolderSummary) bits |= QZCHANGE_VIDEO_FORMAT;
  if (mask & kMaskBuses) bits |= QZCHANGE_BUSES | QZCHANGE_ENVELOPES;
  if (mask & kMaskBusFx) bits |= QZCHANGE_BUS_SETTING;
  if (mask & kMaskMasterFx) bits |= QZCHANGE_MASTER_MODE;
  if (mask & kMaskMixerLayout) bits |= QZCHANGE_TRACK_FLAGS | QZCHANGE_MASTER_MODE;
  if (mask & kMaskTrackAudio) bits |= QZCHANGE_ENVELOPES;
  Project_SetChanged(project, bits);
  if (mask & kMaskSecondWord) RefreshFlags_Or(kRefreshSecond, kRefreshSecondUndo);
}

}  // namespace

void UndoJobWindows_Install(IUndoJobWindows* windows) { g_windows.Install(windows); }
IUndoJobWindows* UndoJobWindows_Get() { return g_windows.Installed(); }
void UndoJobWindows_CommitPendingEdits() {
  if (g_windows) g_windows->CommitPendingEdits();
}
void UndoJobWindows_ReleaseTargets() {
  if (g_windows) g_windows->ReleaseTargets();
}

void UndoJobGui_Begin(QZPROJECT* project, UndoJobGuiState* state) {
  *state = UndoJobGuiState{};
  state->trackCount = Project_GetTrackCount(project);
  state->focusTrack = g_windows ? g_windows->FocusTrackIndex() : -1;
  if (g_windows) {
    g_windows->BeginTimelineUpdate();
    state->timelineUpdate = TRUE;
  }
}

HRESULT UndoJobGui_ResolveHold(QZPROJECT* project, UndoStepFile* source, UndoJobGuiState* state) {
  if (!project || !source || !state) return E_POINTER;
  if (!(source->flags & kHoldsAsked)) return S_OK;  // nothing left to resolve
  if (++state->holdRounds > kUndoMaxHoldRounds) {
    QzErrorHandler_DetailsAddString(QZ_E_UNDOSTILLHELD, kTextStillHeld);
    return QZ_E_UNDOSTILLHELD;
  }
  HRESULT hr = S_OK;
  if (source->flags & kUndoHoldRecording) {
    source->flags &= ~kUndoHoldRecording;
    hr = StopTransport(state);
  } else if (source->flags & kUndoHoldMixerRunning) {
    if (TransportClient_IsPreviewPlaying()) {
      hr = StopTransport(state);
      if (SUCCEEDED(hr)) source->flags &= ~kUndoHoldMixerRunning;
    } else {
      // The graph goes down for the rest of the job and comes back at its end.
      hr = HostMixer_SetGraphLive(FALSE, 0, 0);
      if (SUCCEEDED(hr)) source->flags = (source->flags & ~kUndoHoldMixerRunning) | kUndoHoldGraphDown;
    }
  } else if (source->flags & kUndoHoldPendingMixer) {
    hr = Project_ApplyLoadedMixerState(project);
    if (SUCCEEDED(hr)) {
      project->mixerStateWord = 0;  // applied: the mixer is settled
      source->flags &= ~kUndoHoldPendingMixer;
    }
  }
  // Tracks come and go: the preview's outputs stay held until the job's end.
  if (SUCCEEDED(hr) && (source->flags & kUndoHoldTrackChange)) {
    if (g_windows) g_windows->HoldPreviewOutputs();
    source->flags = (source->flags & ~kUndoHoldTrackChange) | kUndoHoldOutputsHeld;
  }
  return FAILED(hr) ? hr : S_OK;
}

HRESULT UndoJobGui_Finish(QZPROJECT* project, UndoStepFile* source, uint32_t mask, HRESULT result,
                          UndoJobGuiState* state) {
  // Track graphs a record left pending; event graphs are rebuilt by the
  // event records themselves, track by track.
  if (mask & kMaskTrackGraph) Project_RestoreGraphsAfterUndo(project);
  if (mask & kUndoJobGuiMaskTrackOrder) Project_UpdateCompositingHierarchy(project);
  if (mask & kMaskTrackContent) Project_RenumberTracks(project);
  if (mask & kMaskMedia) {
    // Restored media open their audio again; the project's length follows.
    if (SUCCEEDED(result)) {
      const HRESULT opens = Project_QueuePendingAudioOpens(project);
      if (FAILED(opens)) result = opens;
    }
    Project_UpdateLength(project, TRUE, TRUE);
  }
  // Bus records wait with the project's pending bus records until here.
  if ((mask & kMaskMixerChanges) && project->audioProps) Project_ApplyLoadedMixerState(project);
  // Parts of channels the mixer just brought back.
  if (UndoStore* store = UndoBuffer_Store(project)) {
    const HRESULT parts = UndoRecords_ApplyDeferredChannelParts(store);
    if (FAILED(parts) && SUCCEEDED(result)) result = parts;
  }
  if (source && (source->flags & kUndoHoldGraphDown)) {
    HostMixer_SetGraphLive(TRUE, 0, 0);
    source->flags &= ~kUndoHoldGraphDown;
  }
  if (source && (source->flags & kUndoHoldOutputsHeld)) {
    if (g_windows) g_windows->ReleasePreviewOutputs();
    source->flags &= ~kUndoHoldOutputsHeld;
  }
  if (source) source->flags &= ~kHoldsAsked;
  if (FAILED(result) && result != QZ_E_CANCELLED && result != QZ_E_UNDOSTILLHELD) UndoBuffer_ClearHistory(project);
  if (mask & kMaskMedia) {
    Project_SetChanged(project, kChangeMediaList | QZCHANGE_MEDIA_OFFLINE | QZCHANGE_TRACK_EVENTS);
    RefreshFlags_Or(kRefreshThird, kRefreshMediaRestored);
    // The records read back are marked changed: the pool and the events catch up with them.
    RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
    // The frame builds the audio proxies of what came back.
    if (project == App_CurrentProject) Media_NotifyAllAdded(0);
  }
  if (g_windows && state && state->timelineUpdate) {
    g_windows->EndTimelineUpdate();
    state->timelineUpdate = FALSE;
  }
  if ((mask & kMaskProject) && project == App_CurrentProject) ApplyTimeFormat(project);
  // The project's video settings came back: the preview shows them, the
  // transport held still meanwhile.
  if ((mask & kMaskProjectVideo) && project == App_CurrentProject && g_windows) {
    const HRESULT suspended = TransportClient_Suspend();
    g_windows->ShowProjectInPreview(project);
    if (suspended == S_OK) TransportClient_ResumeHeld();
  }
  // Marker lists came back: the marker bars sort them and rebuild their snap points.
  if ((mask & kMaskMarkers) && g_windows) g_windows->RebuildMarkerBars();
  if ((mask & (kMaskBusFx | kMaskMasterFx)) && g_windows) g_windows->RefreshChainWindow();
  if ((mask & kMaskTrackFlags) && project == App_CurrentProject && g_windows) g_windows->ReapplyMonitorModes(project);
  if (mask & kMaskMediaBins) {
    Project_SetChanged(project, QZCHANGE_MEDIABINS);
    RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
  }
  MarkChanges(project, mask);
  if (g_windows) {
    g_windows->SyncSelectedEvents();
    const int32_t tracks = Project_GetTrackCount(project);
    if (state && tracks != state->trackCount)
      g_windows->ClampFocusTrack(state->focusTrack, state->focusTrack >= tracks ? tracks - 1 : -1);
    g_windows->InvalidateTimeline();
  }
  RefreshFlags_Or(kRefreshThird, kRefreshAfterUndo);
  return result;
}
