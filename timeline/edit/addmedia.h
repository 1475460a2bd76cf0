// Adding a media file at the edit cursor: its streams are placed from the
// focus track (video on a video track above, audio on audio tracks below,
// new tracks where none fit), grouped when there are several, and the
// cursor moves to the end of what was added. The placement rows are this
// file's; the events are made by the drop plan (timelinedrop.h) inside one
// undo step, so adding and dropping put media on tracks the same way.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/view/layout/trackviewtypes.h"

struct QZMEDIA;
struct QZPROJECT;
struct QZTRACK;
struct tQZLIST;

constexpr int kUndoOpAddMedia = 55;  // "tvDropAddMedia"
// The room the timeline keeps past what an add put at its end.
constexpr int64_t kTimelineTail = 10LL * 10000000;

// Placement flags of a request.
enum : uint32_t {
  kAddMediaRangeGiven = 0x8,   // offset and length given
  kAddMediaTimeGiven = 0x100,  // a timeline time given
  kAddMediaTimeExact = 0x200,  // that time kept as given, not moved onto the next frame
};
// The attached-object value that appends on fresh tracks at the end.
constexpr int32_t kAddMediaAppend = -2;

// Stream filter bits.
enum : uint32_t {
  kAddStreamAudio = 0x1,
  kAddStreamVideo = 0x2,
};

// The start row code that places nothing.
constexpr int32_t kAddMediaNoRow = static_cast<int32_t>(0x80000000u);

// One file to add (the shell fills it from an open-list entry).
struct MediaAddRequest {
  wchar_t path[MAX_PATH];
  uint32_t placement;
  int64_t offset;
  int64_t length;  // -1 to the end
  int64_t time;
  int32_t attached;
};

// Adds the file at the main timeline's cursor (or the request's time),
// starting on the track at `trackIndex` (-1 the focus track). 1 without a
// main timeline; the error when the file cannot be added, with nothing changed.
HRESULT TrackView_AddMediaAtCursor(const MediaAddRequest* request, void* unused, int trackIndex);

// The worker: places the range [offset, offset + length) of the streams
// `filter` lets through (length -1: to the end) at `start` from `row`: video
// one row up from the last, audio one row down, new tracks where none fit.
// An audio stream with more channels than the project's output gives one
// event per channel (or stereo pair) on consecutive tracks, and an empty
// track it lands on is panned to the channel's speaker. With a rate other
// than 0 the events play at that rate (their length divided by it); with
// overwrite they clear what lies under them on their tracks. Appends the made
// events to `events` (a list of QZEVENT*, or null), reports the longest
// event's length and moves the cursor past it. 1 when nothing can be placed,
// 0 for the row code kAddMediaNoRow, E_INVALIDARG for a range outside the
// media; on failure nothing changed.
HRESULT tvDropAddMedia(TrackViewContext* ctx, QZMEDIA* media, tQZLIST* events, int64_t* longest, int64_t offset,
                       int64_t length, int64_t start, int32_t row, uint32_t filter, double rate, BOOL overwrite);

// Records an add as a post-edit ripple from `start` over `length`, with every
// event in `events` (a list of QZEVENT*) staying where the add put it.
// Nothing for an empty list or no length.
void TrackView_RippleAfterAdd(QZPROJECT* project, const tQZLIST* events, int64_t start, int64_t length);

// The track at `row` that takes a stream of `trackType`, or null with the
// row at which a new track is to be made. Always 1.
int TrackView_FindDropTrack(TrackViewContext* ctx, int row, int trackType, QZTRACK** track, int* outRow);
