/*
 * Stops the transport before a change of the audio devices and starts it again afterwards, working
 * from one global record. A timeline start notes its parameters there; the outermost suspend
 * overwrites position and rate with the live values but keeps end and loop, so that a play goes on
 * from where it stood. The saved flags decide what the restore does, so they are taken before
 * anything is stopped. Suspends and restores have to come in pairs, since a count tells the
 * outermost from the inner ones.
 */
#include "audio/transportresume.h"

#include "audio/hostmixerlive.h"
#include "audio/mixerhold.h"
#include "audio/transportclient.h"
#include "audio/transportengine.h"
#include "audio/transportoperations.h"
#include "audio/transportsync.h"
#include "kernel/transport/qztransportclock.h"

namespace {

constexpr int kHoldEngine = 1;
constexpr int kReleaseEngine = 0;

TransportResumeState g_resume = {0, nullptr, 0, -1, -1, -1, FALSE, 1.0, QZTF_TIME, 0};
QZPROJECT* g_monitoredAtSuspend = nullptr;  // the project the live input graph served

uint32_t FlagsNow() {
  const uint32_t state = TransportClient_GetState();
  uint32_t flags = 0;
  if (state & kTransportPlaying) flags |= kResumeTimelineRan;
  if (state & (kTransportPreviewPlaying | kTransportMidiPreview)) flags |= kResumePreviewRan;
  if (TransportState_IsRecording()) flags |= kResumeRecording;
  if (TransportClient_IsMonitoringLive()) flags |= kResumeMonitoring;
  if (TransportClient_IsExternalSyncListening()) flags |= kResumeSyncListening;
  // Locked is noted only with a running timeline; a sync that merely listens is brought back
  // through kResumeSyncListening.
  if ((flags & kResumeTimelineRan) && (Transport_GetStatus() & QZTS_SYNC_LOCKED)) flags |= kResumeSyncLocked;
  return flags;
}

}  // namespace

void TransportResume_NotePlay(QZPROJECT* project, int64_t start, int64_t end, int64_t loopStart,
                              int64_t loopLength, BOOL loopOn, double rate) {
  g_resume.project = project;
  g_resume.start = start;
  g_resume.end = end;
  g_resume.loopStart = loopStart;
  g_resume.loopLength = loopLength;
  g_resume.loopOn = loopOn;
  g_resume.rate = rate;
  g_resume.positionFormat = QZTF_TIME;
}

void TransportResume_NoteEnd(int64_t end) { g_resume.end = end; }

HRESULT TransportClient_SuspendForEngine() {
  // The count is compared before it rises: of two nested suspends the first sees 0 and stops the
  // transport, the second sees 1 and leaves the saved record as it is.
  if (g_resume.suspendCount++ > 0) return S_OK;
  TransportPlayContext* context = TransportClient_GetPlayContext();
  g_resume.savedFlags = FlagsNow();
  uint32_t format = QZTF_TIME;
  g_resume.start = TransportClient_GetPositionAs(&format);
  g_resume.rate = Transport_GetRate();
  g_resume.positionFormat = QZTF_TIME;
  HRESULT result = S_OK;
  if (g_resume.savedFlags & kResumeRecording) {
    // As a panic stop: the take ends here and is not started again.
    g_resume.savedFlags |= kResumeStoppedAndHeld;
    HostMixer_SetEngineHold(kHoldEngine);
    result = TransportClient_StopRecording(context->project, TRUE, TRUE);
  } else {
    // A preview alone takes no hold, so kResumeStoppedAndHeld stays clear and the restore has none
    // to release.
    if (g_resume.savedFlags & (kResumeTimelineRan | kResumeMonitoring)) {
      HostMixer_SetEngineHold(kHoldEngine);
      result = TransportClient_Stop(context->project, g_resume.start, QZTF_TIME);
      g_resume.savedFlags |= kResumeStoppedAndHeld;
    }
    if (g_resume.savedFlags & kResumePreviewRan) {
      g_resume.start = Transport_GetPreviewPos();
      result = TransportClient_StopPreview(0);
    }
  }
  // The live input graph goes down with the devices.
  g_monitoredAtSuspend = HostMixer_GetMonitoringProject();
  if (HostMixer_IsMonitoringLive()) HostMixer_StopMonitoring();
  // The toggle declines while the timeline is busy, so it comes after the stops; as sync was
  // listening, it switches it off here.
  if (g_resume.savedFlags & kResumeSyncListening) TransportClient_ToggleExternalSync();
  return result;
}

HRESULT TransportClient_RestoreAfterEngine(uint32_t flag) {
  if (g_resume.suspendCount == 0) return kTransportNotDone;
  --g_resume.suspendCount;
  if (g_resume.suspendCount > 0) return kTransportNotDone;  // an inner restore
  // The outermost restore gives back the one hold the outermost suspend took,
  // also after a failed change, where nothing starts again.
  if (g_resume.savedFlags & kResumeStoppedAndHeld) HostMixer_SetEngineHold(kReleaseEngine);
  if (flag != 0) return kTransportNotDone;
  TransportPlayContext* context = TransportClient_GetPlayContext();
  const uint32_t saved = g_resume.savedFlags;
  HRESULT result = kTransportNotDone;
  if (saved & kResumeSyncLocked) {
    TransportClient_ToggleExternalSync();  // listening again: the master starts playback
    return kTransportNotDone;
  }
  // Recording is not started again, but the inputs are monitored as before
  // it; a play is started again, also one that heard its inputs.
  if (saved & (kResumeRecording | kResumeMonitoring)) {
    // The monitored project can differ from the one last played, which serves only when none was
    // noted at the suspend.
    const HRESULT hr = HostMixer_StartMonitoring(g_monitoredAtSuspend ? g_monitoredAtSuspend : context->project);
    g_monitoredAtSuspend = nullptr;
    if (hr != E_UNEXPECTED) result = hr;  // without a kernel mixer there is nothing to monitor
  }
  // Play comes after the monitoring, so its result is the one returned when both start again.
  if ((saved & kResumeTimelineRan) && !(saved & kResumeRecording))
    result = TransportClient_Play(context->project, g_resume.start, g_resume.end, g_resume.loopStart,
                                  g_resume.loopLength, QZTF_TIME, g_resume.loopOn, g_resume.rate, nullptr);
  if ((saved & kResumeSyncListening) && !(saved & kResumeTimelineRan)) result = TransportClient_ToggleExternalSync();
  return result;
}

const TransportResumeState* TransportResumeState_Get() { return &g_resume; }
BOOL TransportResumeState_IsSuspended() { return g_resume.suspendCount > 0 ? TRUE : FALSE; }

// The saved flags outlive the restore, so the count has to be checked with them; otherwise a
// preview from an earlier suspend would still be reported.
BOOL TransportResumeState_WasPreviewing() {
  return TransportResumeState_IsSuspended() && (g_resume.savedFlags & kResumePreviewRan) ? TRUE : FALSE;
}

const TransportPreviewSaved* TransportResumeState_GetSavedPreview() {
  return TransportResumeState_IsSuspended() ? TransportPreview_GetSaved() : nullptr;
}

void TransportResumeState_Reset() {
  g_monitoredAtSuspend = nullptr;
  // With the count back at 0, a restore that arrives later answers kTransportNotDone and starts
  // nothing.
  g_resume = TransportResumeState{0, nullptr, 0, -1, -1, -1, FALSE, 1.0, QZTF_TIME, 0};
}
