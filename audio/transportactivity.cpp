/*
 * Answers two yes-or-no questions from the transport client's state and keeps none itself.
 */
#include "audio/transportactivity.h"

BOOL TransportState_IsAnyActive() {
  return (TransportClient_GetState() & kTransportActivityBits) || TransportState_IsRecording() ? TRUE : FALSE;
}

BOOL TransportState_IsFollowingExternalSync() {
  return (TransportClient_GetState() & kTransportExternalSyncBits) ? TRUE : FALSE;
}
