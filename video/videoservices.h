// The video engine's handling of video events: their cached sources and the
// changes of their media.
#pragma once

#include <windows.h>

struct QZEVENT;

// Takes note that an event's media changed (take changes).
HRESULT VideoEngine_EventMediaChanged(QZEVENT* event);
// Releases and clears the cached video source of a video event.
HRESULT VideoEngine_ReleaseEventSource(QZEVENT* event);
// Creates the cached video source of a video event from its take's stream;
// S_FALSE for other events, E_FAIL when the media is offline or the stream unavailable.
HRESULT VideoEngine_CreateEventSource(QZEVENT* event);
