// The timeline's range edits on a strip's project: Split, Trim, Insert Time,
// Delete (of the selected events, or of the time selection with or without
// closing the gap) and the tagging that lets split or pasted copies of
// grouped events form groups of their own. Each user operation is one undo
// step. Excluded events (bit 0x8 in either event flag word) are never changed.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "kernel/vocabulary/refreshflags.h"
#include "timeline/view/layout/trackviewtypes.h"

struct QZEVENT;
struct QZTRACK;

// Undo operation codes.
enum : int {
  kUndoCut = 33,
  kUndoDelete = 34,
  kUndoPaste = 35,
  kUndoSplitOne = 41,
  kUndoSplitSeveral = 42,
  kUndoInsertTime = 43,
  kUndoTrimOne = 44,
  kUndoTrimSeveral = 45,
  kUndoPasteAttributes = 1172,
};

bool Event_IsExcluded(const QZEVENT* event);

// What ends every edit of the clipboard and range commands: the edit bit
// (kEditRefreshBit) in the third refresh mask, the selection handed to the
// project, a repaint of the strip.
void TrackView_EndEdit(TrackViewContext* ctx);

// Split at `time` (0: the selection's ends, or the cursor). With selected
// events only they are split; else every event crossing the ends.
void TrackView_Split(TrackViewContext* ctx, int64_t time);
// Inserts `length` at `start` on every track (or, without the flag and with
// selected events, into them: TrackView_SplitSelectedAtTime, rippling their
// tracks when auto-ripple is on). A negative start or length asks
// with the Insert Time dialog at the selection. 0 done, 1 nothing done (or
// cancelled), negative when the dialog could not be made.
int TrackView_InsertTimeCommand(TrackViewContext* ctx, int64_t start, int64_t length, int allTracks);
// Inserts `delta` at `time` into the selected events inside an open undo
// step: events ending by the time lose their selection, one across it is
// split there (the piece from the time on stays selected), later ones move.
// With `ripple` the selected pieces stay where they are split and each of
// their tracks moves on from its first selected event at or after the time,
// with the track's envelope points and keyframes while envelopes are locked
// to events. The number of changes.
int TrackView_SplitSelectedAtTime(TrackViewContext* ctx, int64_t time, int64_t delta, int ripple);
// Trims the selected events (or, without, every event) to the time selection.
void TrackView_TrimCommand(TrackViewContext* ctx);
// Deletes the time selection's range, or the selected events (with the key
// focus in the track list its tracks, in the marker bar its marker); with `ripple`
// the later events close the gap (of the selection, or the shortest one the
// deleted events leave among their tracks).
void TrackView_Delete(TrackViewContext* ctx, int takeWholeGroups, int ripple);
// Deletes [start, start + length): the events inside go, the ones across an
// end are cut; with `ripple` the later events close the gap.
void TrackView_DeleteRange(TrackViewContext* ctx, int64_t start, int64_t length, int ripple, int undoCode);
void TrackView_DeleteTime(TrackViewContext* ctx, int64_t start, int64_t length, int undoCode);

// The parts a command shares with paste: insert `delta` at `time` in the
// tracks whose flags match `mask` (0: all) inside an open undo step, their
// envelope points and video keyframes, the shown buses' envelopes and the
// video output FX keyframes following while envelopes are locked to events,
// and with `markers` the main timeline's markers and regions; the number of
// changes.
int TrackView_InsertTime(TrackViewContext* ctx, uint32_t mask, int64_t time, int64_t delta, int insert,
                         int markers = 0);
// Selected events of the project in track and start order, expanded to their
// groups' members when the settings ask for it (or `takeWholeGroups`).
std::vector<QZEVENT*> TrackView_CollectEditEvents(TrackViewContext* ctx, int takeWholeGroups);
// Deletes the listed events inside an open undo step; with `ripple` closes
// the shortest gap they leave among their tracks. The number deleted.
int TrackView_DeleteEventsRipple(TrackViewContext* ctx, const std::vector<QZEVENT*>& events, int ripple);

// Tags (in the event's callback record) the grouped events inside the range
// (or the selected ones alone), and makes of each group's tagged events a new
// group.
int TrackView_TagEventsInRange(TrackViewContext* ctx, int64_t start, int64_t length, int32_t tag);
int TrackView_TagSelectedEventsInRange(TrackViewContext* ctx, int64_t start, int64_t length, int32_t tag);
void TrackView_RegroupTaggedEvents(TrackViewContext* ctx);
