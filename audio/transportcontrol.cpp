// Shuttle, the stop that falls back to the preview, the panic stop, the
// transport's suspension by other subsystems and the time offset.
#include <algorithm>

#include "audio/hostmixerlive.h"
#include "audio/transportclient.h"
#include "audio/transportengine.h"
#include "audio/transportoperations.h"
#include "audio/transportpreview.h"
#include "audio/transportsync.h"
#include "audio/transportview.h"
#include "framework/appprefs.h"
#include "kernel/transport/qztransport.h"
#include "kernel/transport/qztransportsuspend.h"
#include "midi/midiengineobject.h"
#include "model/core/projectaccessors.h"
#include "model/services/timelineview.h"

namespace {

// Null while no transport client exists, so callers test the result before using it.
IQzInternalTransport* TransportControlInterface() {
  TransportClient* client = TransportClient_Get();
  return client ? client->transport : nullptr;
}

// The state bit alone would miss a recording run by the MIDI engine, which
// TransportState_IsRecording also reports.
bool TransportControlRecording() { return (TransportClient_GetState() & kTransportRecording) || TransportState_IsRecording(); }
bool TransportControlPlaying() { return (TransportClient_GetState() & kTransportPlaying) != 0; }

}  // namespace

BOOL TransportClient_IsMonitoringLive() {
  return HostMixer_IsMonitoringLive() || (TransportClient_GetState() & kTransportMonitorRun) ? TRUE : FALSE;
}

int64_t TransportClient_GetRangeEnd(const QZPROJECT* project) {
  const int64_t length = project ? Project_GetLength(project) : 0;
  // A project of length 100 with 20 of play past the end and a minimum of 500 gives 500; at length
  // 600 it gives 620.
  return std::max(length + g_appPrefs.playPastEndOfProject, g_appPrefs.minProjectDisplayLength);
}

HRESULT TransportClient_Shuttle(QZPROJECT* project, int64_t position, uint32_t format) {
  IQzInternalTransport* transport = TransportControlInterface();
  if (!transport) return E_UNEXPECTED;
  if (TransportControlRecording() || TransportClient_IsMonitoringLive()) return kTransportNotDone;
  const uint32_t state = TransportClient_GetState();
  if (state & kTransportScrub) {
    // A scrub becomes the shuttle: the rate takes over from the scrub speed.
    transport->SetScrub(FALSE);
    // The shuttle begins at a standstill, rate 0; the state changes over even when this call
    // fails, and the caller gets its result.
    const HRESULT hr = transport->SetRate(0.0);
    TransportClient_SetState((state & ~kTransportScrub) | kTransportShuttle);
    TransportClient_NotifyTransportChange();
    return hr;
  }
  if (TransportControlPlaying()) {
    // A running play keeps going and only gains the shuttle bit, so the caller gets
    // kTransportNotDone although the state changed.
    TransportClient_SetState(state | kTransportShuttle);
    TransportClient_NotifyTransportChange();
    return kTransportNotDone;
  }
  int64_t selectionStart = 0, selectionLength = 0;
  Timeline_GetTimeSelection(&selectionStart, &selectionLength);
  // With a selection length of 0, both selection arguments go in as -1.
  const HRESULT hr = TransportClient_Play(project, position, TransportClient_GetRangeEnd(project),
                                          selectionLength ? selectionStart : -1, selectionLength ? selectionLength : -1,
                                          format, FALSE, 0.0, nullptr);
  // The state is read afresh because the play may have changed it; a result other than S_OK adds
  // no shuttle bit.
  if (hr == S_OK) TransportClient_SetState(TransportClient_GetState() | kTransportShuttle);
  return hr;
}

HRESULT TransportClient_EndShuttle(QZPROJECT* project, int64_t position) {
  if (!TransportControlInterface() || !(TransportClient_GetState() & kTransportShuttle)) return kTransportNotDone;
  // Cleared before the stop, so the bit is gone whatever the stop returns.
  TransportClient_SetState(TransportClient_GetState() & ~kTransportShuttle);
  return TransportClient_Stop(project, position, QZTF_TIME);
}

HRESULT TransportClient_StopOrStopPreview(QZPROJECT* project, int64_t position) {
  // Without a timeline run the stop is the preview's.
  if (!TransportControlPlaying() && TransportState_IsPreviewPlaying()) return TransportClient_StopPreview(0);
  const HRESULT hr = TransportClient_Stop(project, position, QZTF_TIME);
  // A stop refused because recording runs ends the preview instead.
  return hr == kTransportRefusedWhileRecording ? TransportClient_StopPreview(0) : hr;
}

HRESULT TransportClient_Panic() {
  if (!TransportClient_Get()) return E_UNEXPECTED;
  TransportClient_StopAll(TRUE, TRUE, TRUE);
  // The live graph is reset and started afresh, so nothing held from before sounds on.
  HostMixer_ResetMixer();
  const HRESULT hr = HostMixer_TakeLiveDown();
  if (SUCCEEDED(hr)) return HostMixer_BringLiveUp();
  // E_UNEXPECTED from taking the live graph down does not count as an error: the panic reports
  // S_OK and brings nothing up.
  return hr == E_UNEXPECTED ? S_OK : hr;
}

HRESULT TransportClient_Resume(uint32_t failed) { return Transport_ResumeEx(failed ? TRUE : FALSE); }

// The project only gates the call; the offset itself comes from the application preferences.
HRESULT TransportClient_SetOffsetFromProject(const QZPROJECT* project) {
  if (!project) return kTransportNotDone;
  const int64_t offset = g_appPrefs.defaultTime.rulerOffset;
  const HRESULT hr = Transport_SetOffset(offset);
  // The MIDI engine takes the offset with the opposite sign: a ruler offset of 500 reaches it as
  // -500.
  if (CMIDIEngine* midi = MIDIEngine_Get()) midi->SetTimeOffset(-offset);
  TransportView_RefreshTimeDisplay(FALSE);
  return hr;
}
