#include "audio/transportpreview.h"

#include "audio/transportclient.h"

BOOL TransportState_IsPreviewPlaying() { return (TransportClient_GetState() & kTransportPreviewPlaying) ? TRUE : FALSE; }

void TransportState_StopPreview() {
  TransportClient_SetPlayState((TransportClient_GetState() & kTransportPlaying) ? TRUE : FALSE, FALSE);
}
