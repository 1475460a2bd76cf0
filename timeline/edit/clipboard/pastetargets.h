// The tracks a paste uses: before the clip is placed, the tracks the mapper
// sends its source tracks to are marked, the new tracks it asks for inside
// the track list are inserted, and the marks spread to the tracks of the
// marked tracks' grouped events, so that a ripple after the paste moves the
// whole groups.
#pragma once

#include <cstdint>

#include "model/edit/ripple.h"
#include "timeline/view/layout/trackviewtypes.h"

struct tQZLIST;
struct QZPROJECT;
class QZEventMapper;

// The track flag of a track the current paste uses or ripples: the ripple
// record takes the marked tracks as its affected tracks.
constexpr uint32_t kTrackFlagPasteMark = QZTRACK_F_RIPPLE_CANDIDATE;

void TrackView_ClearPasteMarks(QZPROJECT* project);
// Marks, again and again until nothing changes, the tracks of the group
// members of every grouped event on a marked track that ends after `time`.
void TrackView_MarkGroupNeighbours(TrackViewContext* ctx, int64_t time);
// Clears the marks, then maps each source track of the clip's event and
// track-envelope items once: a used track is marked, a new track inside the
// list is inserted at once (recorded in the open undo step); a
// new track at or past the end stops the pass. Unless group timelock is
// defeated the marks then spread through the groups.
void TrackView_PrepareTargetTracks(TrackViewContext* ctx, const tQZLIST* list, int focusTrack, QZEventMapper* mapper,
                                   int64_t time);
