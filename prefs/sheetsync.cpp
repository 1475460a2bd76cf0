/*
 * The caller carries the returned record from one function to the other, since no state is kept
 * here between the two calls.
 */
#include "prefs/sheetsync.h"

#include "audio/transportsync.h"

SheetSyncStates SheetSync_Suspend() {
  SheetSyncStates states;
  // Only S_OK counts as running; S_FALSE or a failure leaves the flag false, so Resume won't start
  // that generator.
  states.timeCodeOut = TransportClient_QuerySync(kMidiSyncTimeCode, TRUE) == S_OK;
  states.clockOut = TransportClient_QuerySync(kMidiSyncClock, TRUE) == S_OK;
  states.externalSync = TransportClient_IsExternalSyncListening() != FALSE;
  // All three states are read before the first switch-off, so none of these calls can alter the
  // record.
  if (states.timeCodeOut) TransportClient_SetSyncOutput(FALSE, kMidiSyncTimeCode);
  if (states.clockOut) TransportClient_SetSyncOutput(FALSE, kMidiSyncClock);
  if (states.externalSync) TransportClient_EnableExternalSync(FALSE, kMidiSyncTimeCode);
  return states;
}

void SheetSync_Resume(const SheetSyncStates& states) {
  if (states.clockOut && TransportClient_IsSyncOutputAvailable(kMidiSyncClock) == S_OK)
    TransportClient_SetSyncOutput(TRUE, kMidiSyncClock);
  if (states.timeCodeOut && TransportClient_IsSyncOutputAvailable(kMidiSyncTimeCode) == S_OK)
    TransportClient_SetSyncOutput(TRUE, kMidiSyncTimeCode);
  if (states.externalSync && TransportClient_CanEnableExternalSync(kMidiSyncTimeCode) == S_OK)
    TransportClient_EnableExternalSync(TRUE, kMidiSyncTimeCode);
}
