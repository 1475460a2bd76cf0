/*
 * Both readings take the same course: the time is brought to the timeline, one source is chosen,
 * and a result other than S_OK becomes zeros with S_FALSE. The source is the input port of the
 * record device or the engine stream. The engine is asked only while the track's client count for
 * that kind of reading is above 0.
 */
#include "model/mixer/trackmeters.h"

#include "kernel/mixer/qzmixer.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/tracksettings.h"
#include "model/mixer/audioproperties.h"
#include "model/services/audioengine.h"
#include "model/services/recordinputs.h"
#include "model/services/transport.h"

namespace {

bool IsAudio(const QZTRACK* track) { return track && track->type == QZTRACK_AUDIO; }

int64_t TimelineTime(QZTRACK* track, int64_t time, int timeMode) {
  // Only tick times are converted, under a read lock while the tempo map is in use. Without a
  // project the time comes back unchanged.
  if (timeMode != QZTIMEMODE_TICKS || !track->project) return time;
  ProjectLockGuard lock(track->project, QZLOCK_READ);
  return TempoMap_TicksToTime(&track->project->tempoMap, time);
}

// Input monitoring is in effect when the track monitors and the program allows it.
bool MonitoringInEffect(const QZTRACK* track) {
  return (track->audio.monitorPhase & 2u) && g_appPrefs.enableRecordInputMonitoring;
}

bool ReadsRecordInput(const QZTRACK* track, bool* monitoring) {
  *monitoring = MonitoringInEffect(track);
  // Monitoring is reported separately because an armed track that monitors is read from the engine
  // instead.
  return (track->flags & QZTRACK_F_ARMED) && !TransportClient_IsPlaying();
}

void ApplyRecordChannelMode(const QZTRACK* track, float pair[2]) {
  // For 0.2 and 0.8, mode 1 gives 0.2 twice and mode 2 gives 0.8 twice; other modes leave the pair
  // alone.
  if (track->audio.recordChannelMode == 1) pair[1] = pair[0];
  if (track->audio.recordChannelMode == 2) pair[0] = pair[1];
}

}  // namespace

HRESULT Track_GetMeterLevels(QZTRACK* track, int64_t time, int timeMode, int selector, float levels[2],
                             int32_t values[2]) {
  if (!levels || !values) return E_POINTER;
  if (!IsAudio(track)) return S_FALSE;
  time = TimelineTime(track, time, timeMode);
  bool monitoring = false;
  HRESULT hr = S_FALSE;
  if (ReadsRecordInput(track, &monitoring) && !monitoring) {
    const MixerChannel* port = Project_GetInputPort(track->project, Track_GetRecordDevice(track));
    if (port) hr = AudioInput_GetLevels(port->GetIndex(), levels, values);
    if (hr == S_OK) ApplyRecordChannelMode(track, levels);
  } else if (InterlockedCompareExchange(&track->audio.meterClients[0], 0, 0) > 0) {
    // Exchanging 0 for 0 in the condition reads the client count atomically without changing it.
    hr = AudioEngineHost_GetLevels(track->audio.engineStream, selector, time, levels, values);
  }
  if (hr != S_OK) {
    levels[0] = levels[1] = 0.0f;
    values[0] = values[1] = 0;
    return S_FALSE;
  }
  return S_OK;
}

HRESULT Track_GetPeakLevels(QZTRACK* track, int64_t time, int timeMode, int selector, float peaks[2]) {
  if (!peaks) return E_POINTER;
  if (!IsAudio(track)) return S_FALSE;
  time = TimelineTime(track, time, timeMode);
  bool monitoring = false;
  bool input = ReadsRecordInput(track, &monitoring);
  HRESULT hr = S_FALSE;
  if (input && !monitoring) {
    const MixerChannel* port = Project_GetInputPort(track->project, Track_GetRecordDevice(track));
    if (port) hr = AudioInput_GetPeaks(port->GetIndex(), peaks);
    if (hr == S_OK) ApplyRecordChannelMode(track, peaks);
  } else if (InterlockedCompareExchange(&track->audio.meterClients[1], 0, 0) > 0) {
    // An armed, monitored track with the transport not playing asks with -1 instead of the
    // timeline time.
    hr = AudioEngineHost_GetPeaks(track->audio.engineStream, selector, input ? -1 : time, peaks);
  }
  if (hr != S_OK) {
    peaks[0] = peaks[1] = 0.0f;
    return S_FALSE;
  }
  return S_OK;
}
