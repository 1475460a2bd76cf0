#include "audio/transportactivity.h"

BOOL TransportClient_IsAnyActive() {
  return (TransportClient_GetState() & kTransportActivityBits) || TransportClient_IsRecording() ? TRUE : FALSE;
}

BOOL TransportClient_IsFollowingExternalSync() {
  return (TransportClient_GetState() & kTransportExternalSyncBits) ? TRUE : FALSE;
}
