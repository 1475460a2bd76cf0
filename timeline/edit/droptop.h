// Media dropped above the tracks (on the time ruler or a marker bar) go onto
// fresh tracks inserted at the first visible row, whatever lies below: across
// time one track per stream kind and rank (the files one after another on
// it), across tracks one track per item, as takes one track per kind.
#pragma once

#include <windows.h>

#include "timeline/edit/timelinedrop.h"

// The drop kind of the ruler and the marker bars.
constexpr int32_t kDropKindAtTop = 10;

// Whether the pane of a hit code lies above the tracks (ruler and marker bars).
bool TrackView_DropPaneIsAboveTracks(int pane);
// Plans every item of the plan on a new track from the first visible row
// down, starting at the plan's start time. The number of items placed.
int TrackView_DropLayoutAtTop(MainTimeline* timeline, DropPlan* plan);
// Inserts the plan's new tracks at its top rows inside the open undo step
// and gives, for each row from the plan's top row, the track made there
// (`made` holds room for `capacity` rows).
HRESULT DropPlan_InsertTopTracks(MainTimeline* timeline, const DropPlan* plan, QZTRACK** made, int capacity);
// The feedback of a drop above the tracks: one outline from the start to the
// end of the longest item, along the top of the event area.
RECT DropPlan_TopFeedbackRect(MainTimeline* timeline, const DropPlan* plan);
