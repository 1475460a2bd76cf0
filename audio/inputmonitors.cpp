/*
 * Switches input monitoring as single tracks gain or lose it, keeping no state of its own. Both
 * entry points check the preferences first, tell the recorder about the track, then start, refresh
 * or stop the host mixer's live monitoring, which the whole project shares.
 */
#include "audio/inputmonitors.h"

#include "audio/engine/recorder.h"
#include "audio/hostmixerlive.h"
#include "audio/transportclient.h"
#include "framework/appprefs.h"
#include "framework/engineprefs.h"
#include "kernel/base/qzlist.h"
#include "model/core/project.h"
#include "model/core/track.h"

namespace {

constexpr uint32_t kMonitorInputOn = 0x2;

bool MonitoringOn() { return g_appPrefs.enableRecordInputMonitoring && g_enginePrefs.trackBasedInputMonitoring; }

bool Monitored(const QZTRACK* track) {
  return track && track->type == QZTRACK_AUDIO && (track->flags & QZTRACK_F_ARMED) &&
         (track->audio.monitorPhase & kMonitorInputOn);
}

bool Standing() { return !(TransportClient_GetState() & kTransportPlaying); }

}  // namespace

BOOL InputMonitors_AnyMonitoredTrack(const QZPROJECT* project) {
  if (!project || !project->tracks) return FALSE;
  for (int32_t i = 0; i < project->tracks->count; ++i)
    if (Monitored(*QzList_Item<QZTRACK*>(project->tracks, i))) return TRUE;
  return FALSE;
}

HRESULT InputMonitors_StartTrack(QZPROJECT* project, QZTRACK* track) {
  if (!project || !track) return E_POINTER;
  if (!MonitoringOn()) return S_FALSE;
  if (!Monitored(track)) return E_INVALIDARG;
  // A take in hand hears the input through the track's record monitor.
  Recorder_SetTrackMonitor(track, TRUE);
  // While the timeline plays, the host mixer is left alone and the recorder call above is the only
  // effect.
  if (!Standing()) return S_OK;
  if (HostMixer_IsMonitoringLive()) {
    const HRESULT hr = HostMixer_RefreshMonitoring();
    // Success codes are folded into S_OK here, so they cannot be mistaken for the S_FALSE of the
    // preferences.
    return FAILED(hr) ? hr : S_OK;
  }
  return HostMixer_StartMonitoring(project);
}

HRESULT InputMonitors_StopTrack(QZPROJECT* project, QZTRACK* track) {
  if (!project || !track) return E_POINTER;
  if (!MonitoringOn()) return S_FALSE;
  Recorder_SetTrackMonitor(track, FALSE);
  if (!HostMixer_IsMonitoringLive()) return S_OK;
  // The scan includes this track, so its arming or monitor bit must be cleared before the call or
  // monitoring keeps running.
  if (!InputMonitors_AnyMonitoredTrack(project)) return HostMixer_StopMonitoring();
  const HRESULT hr = HostMixer_RefreshMonitoring();
  return FAILED(hr) ? hr : S_OK;
}
