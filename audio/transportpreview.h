// Media preview playback as the project model sees it.
#pragma once

#include <windows.h>

// True while a media preview plays.
BOOL TransportState_IsPreviewPlaying();
// Stops the media preview; timeline playback goes on.
void TransportState_StopPreview();
