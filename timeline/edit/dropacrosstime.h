// The rows of files dropped across time: each kind of stream goes onto the
// track of its kind at the pointer, or next to it when the track there is of
// the other kind (video onto the video track just above an audio track,
// audio onto the audio track just below a video track), or onto a new track
// inserted there when no such neighbour is, video above audio.
#pragma once

struct DropPlan;
struct TrackViewContext;

// Plans the rows of the plan's items from `row` (the row under the pointer;
// at or past the track count, new tracks below the last). Items the plan
// inserts a track for get `insert` set: a new track goes in at `row`, above
// the track there now. False, with nothing planned, when a file brings more
// than one stream of a kind (those keep a row of their own per stream).
bool DropPlan_PlaceAcrossTime(TrackViewContext* ctx, DropPlan* plan, int row);
