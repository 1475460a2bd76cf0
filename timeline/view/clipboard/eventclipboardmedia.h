// The media an event clip needs in another instance, and clips made from
// media rather than events. A copy adds one media item per generated medium
// (the whole record travels) and per medium whose frame rate was set by the
// program (the rate travels); reading another instance's clip gives its
// generated media copies of their own and applies the carried rates. A clip
// of media descriptions (the media list's copy) holds one video and one
// audio item, or two one-channel audio items when split.
#pragma once

#include <windows.h>

#include <cstdint>

struct tQZLIST;
struct QZTAKE;
struct ClipMediaItem;

// Appends a media item for every take of the list's event items that plays
// generated media (kClipMediaWhole, a snapshot of the record) or media with
// a carried frame rate (kClipMediaByPath with the video frame rate), one per
// path. Call before the header is added.
HRESULT EventClipboard_AddMediaRecords(tQZLIST* list);
// After reading another instance's clip: every carried generated medium is
// replaced by a copy of its own under a new media number, listed in the
// program-wide list, and the takes that played it play the copy; carried
// frame rates are applied to the program-wide list's online media of their
// path (which are then flagged 0x1000). S_FALSE when the list has no media items.
HRESULT EventClipboard_ResolveMedia(tQZLIST* list);
// The media item of the path (case-insensitive) carrying the whole record, or null.
ClipMediaItem* EventClipboard_FindMediaItem(const tQZLIST* list, const wchar_t* path);

// One event item made from a media description (its media, stream, offset,
// length and channels; a name of its own): the length divided by `rate`
// (rounded to the nearest unit) when the rate is not 1, the default flags of
// the media type, one take and no envelopes. A one-channel item of an audio
// stream (`channel` 0 or 1) plays that channel; with the mono channel
// preference (AppPrefs editing.monoClipsByChannelWord) the take keeps the
// stream's channels and the channel word picks the channel. `channel` -1
// takes the description as it is.
HRESULT EventClipboard_AddMediaEvent(tQZLIST* list, const QZTAKE* description, int32_t mediaType, int32_t sourceTrack,
                                     int32_t group, double rate, int32_t channel);
// Empties the list and fills it from the descriptions (either may be null): a
// video item on source track 0 and an audio item on the next (track 0
// without video), in one group when both are given; with `split` a
// two-channel audio description gives two one-channel items on consecutive
// tracks. Then the header. S_FALSE when both descriptions are null.
HRESULT EventClipboard_SetFromMedia(tQZLIST* list, const QZTAKE* audio, const QZTAKE* video, double rate, BOOL split);
