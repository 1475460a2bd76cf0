// The Sync commands of the frame: chasing MIDI time code (external sync) and
// generating MIDI time code or MIDI clock, handed to the transport client.
// Their answers of 1 (not now) and QZ_S_SYNC_UNAVAILABLE (no MIDI engine or no port) are
// no failures, so no error box follows them.
#include "audio/transportsync.h"
#include "shell/dispatch/commandhandlers.h"

HRESULT SyncCommand_ListenToMtc(CommandCall* call) {
  call->errorContext = CMDERR_SYNC_CHASE_MTC;
  return TransportClient_ToggleExternalSync();
}

HRESULT SyncCommand_GenerateMtc(CommandCall* call) {
  call->errorContext = CMDERR_SYNC_GENERATE_MTC;
  return TransportClient_ToggleMTCOutput();
}

HRESULT SyncCommand_GenerateMidiClock(CommandCall* call) {
  call->errorContext = CMDERR_SYNC_GENERATE_MIDI_CLOCK;
  return TransportClient_ToggleMIDIClockOutput();
}
