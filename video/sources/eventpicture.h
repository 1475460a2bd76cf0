// One video event's picture at a media time drawn into a caller's DIB, for
// the tool windows that show an event's source: the frame of its active
// take's stream, the event's own colour when it has no take, and the video
// error colour where the frame cannot be read.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZPROJECT;
struct QZEVENT;

// The only drawing mode and flag word the drawing takes.
constexpr int32_t kEventPictureModeDefault = -1;
constexpr int32_t kEventPictureFlagsNone = 0;

// How the picture is fitted: the DIB's pixel aspect (0 counts as 1).
struct EventPictureScale {
  double factor;
};

// Draws the event's frame at `position` (the take's media position, as the
// stream thumbnails take it) into the DIB (pixels null: right after the header) at `quality`
// (the stream thumbnails' reduction choice). 0 when drawn, the event's
// colour filled in for an event without a take; 1 with the DIB filled in the
// video error colour (a negative position, no stream or reader, a failed read);
// E_NOTIMPL for another mode or flag word, which draws nothing; E_POINTER
// without an event or header.
HRESULT VideoEvent_DrawFrame(QZPROJECT* project, QZEVENT* event, int64_t position, const BITMAPINFOHEADER* header,
                             void* pixels, void* reserved, const EventPictureScale* scale, int32_t mode,
                             int32_t quality, int32_t flags);
