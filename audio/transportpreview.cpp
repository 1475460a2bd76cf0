#include "audio/transportpreview.h"

#include "audio/transportclient.h"

BOOL TransportClient_IsPreviewPlaying() { return (TransportClient_GetState() & kTransportPreviewPlaying) ? TRUE : FALSE; }

void TransportClient_StopPreview() {
  TransportClient_SetPlayState((TransportClient_GetState() & kTransportPlaying) ? TRUE : FALSE, FALSE);
}
