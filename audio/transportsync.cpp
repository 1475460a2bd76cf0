#include "audio/transportsync.h"

#include "audio/transportclient.h"
#include "audio/transportengine.h"
#include "audio/transportoperations.h"
#include "framework/timeformat.h"
#include "kernel/qztransportclock.h"
#include "midi/midiengineobject.h"
#include "midi/midisync.h"
#include "model/core/project.h"

namespace {

bool HasEngine() { return MIDIEngine_Get() != nullptr; }
bool TimelineBusy() {
  return (TransportClient_GetState() & (kTransportPlaying | kTransportRecording)) || TransportState_IsRecording();
}

HRESULT Toggle(int32_t kind) {
  if (!HasEngine()) return kTransportNoMidiEngine;
  if (TimelineBusy()) return kTransportNotDone;
  if (MidiSync_IsAvailable(kind) != S_OK) return kTransportNotDone;
  if (MidiSync_IsSending(kind)) MidiSync_Stop(kind);
  else MidiSync_Start(kind);
  TransportClient_Locate(TransportClient_GetCursor(), QZTF_TIME);
  return S_OK;
}

}  // namespace

HRESULT TransportClient_QuerySync(int32_t kind, BOOL flag) {
  if (!HasEngine()) return kTransportNotDone;
  if (kind == kMidiSyncTimeCode && flag) return MidiSync_IsSending(kMidiSyncTimeCode) ? S_OK : kTransportNotDone;
  if (kind == kMidiSyncTimeCode) return (Transport_GetStatus() & kStatusExternalSyncBits) ? S_OK : kTransportNotDone;
  if (kind == kMidiSyncClock && flag) return MidiSync_IsSending(kMidiSyncClock) ? S_OK : kTransportNotDone;
  return kTransportNotDone;
}

HRESULT TransportClient_IsSyncOutputAvailable(int32_t kind) {
  if (!HasEngine()) return kTransportNoMidiEngine;
  return MidiSync_IsAvailable(kind) == S_OK ? S_OK : kTransportNoMidiEngine;
}

HRESULT TransportClient_SetSyncOutput(BOOL on, int32_t kind) {
  if (!HasEngine()) return kTransportNoMidiEngine;
  if (MidiSync_IsAvailable(kind) != S_OK) return kTransportNoMidiEngine;
  return on ? MidiSync_Start(kind) : MidiSync_Stop(kind);
}

HRESULT TransportClient_ToggleMTCOutput() { return Toggle(kMidiSyncTimeCode); }

HRESULT TransportClient_ToggleMIDIClockOutput() {
  if (HasEngine() && !TimelineBusy()) TransportClient_SetTempoFromProject(App_CurrentProject);
  return Toggle(kMidiSyncClock);
}

HRESULT TransportClient_SetTempoFromProject(const QZPROJECT* project) {
  return MidiSync_SetTempo(project ? project->time.tempo : App_TimeFormat.tempo);
}

uint32_t TransportClient_GetSyncStatus() {
  uint32_t status = TransportClient_GetStatus();
  if (HasEngine() && MidiSync_IsSending(kMidiSyncTimeCode)) status |= kStatusTimeCodeSending;
  if (HasEngine() && MidiSync_IsSending(kMidiSyncClock)) status |= kStatusClockSending;
  return status;
}

void TransportClient_UpdateSyncMenu(HMENU menu, UINT mtcId, UINT clockId, UINT syncId) {
  if (!menu || !HasEngine()) return;
  const bool busy = TimelineBusy();
  const struct {
    UINT id;
    int32_t kind;
  } outputs[] = {{mtcId, kMidiSyncTimeCode}, {clockId, kMidiSyncClock}};
  for (const auto& o : outputs) {
    if (!o.id) continue;
    EnableMenuItem(menu, o.id, MF_BYCOMMAND | (busy ? MF_GRAYED : MF_ENABLED));
    CheckMenuItem(menu, o.id, MF_BYCOMMAND | (MidiSync_IsSending(o.kind) ? MF_CHECKED : MF_UNCHECKED));
  }
  // Following an external master is not available on our transport: the item stays grey.
  if (syncId) {
    EnableMenuItem(menu, syncId, MF_BYCOMMAND | MF_GRAYED);
    CheckMenuItem(menu, syncId, MF_BYCOMMAND | MF_UNCHECKED);
  }
}
