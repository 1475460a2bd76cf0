// Copy from the media list: the event clipboard made from a video and an
// audio description (media, stream, range and channels) instead of events,
// published on the Windows clipboard like a copy of events, so that a paste
// lays the media out as new events.
#pragma once

#include <windows.h>

#include "timeline/view/layout/trackviewtypes.h"

struct QZTAKE;

// S_FALSE when both descriptions are null; else the clipboard holds one
// video item, one audio item (one group when both), and the header.
HRESULT EventClipboard_CopyMedia(TrackViewContext* ctx, const QZTAKE* video, const QZTAKE* audio);
// The second entry of the same copy, for callers that hand over a pair.
HRESULT EventClipboard_CopyMediaPair(TrackViewContext* ctx, const QZTAKE* video, const QZTAKE* audio);
