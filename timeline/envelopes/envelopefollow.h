// Track envelopes following moved events: the points under the events that
// a drag or a move carries go with them, within the track or onto another.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "model/core/envelope.h"

struct QZPROJECT;
struct QZTRACK;
struct QZEVENT;

struct EnvelopeTimeRange {
  int64_t start;
  int64_t length;
};
static_assert(sizeof(EnvelopeTimeRange) == 16, "a time range is two 64-bit words");
using EnvelopeTimeRanges = std::vector<EnvelopeTimeRange>;

// Follow sets of Event_IsInFollowSet.
enum EnvelopeFollowSet : int {
  kFollowMoving = 0,        // the event takes part in the running move
  kFollowMovedAlone = 1,    // moved for itself
  kFollowMovedInGroup = 2,  // moved as a member of an event group
  kFollowSelected = 3,
};
bool Event_IsInFollowSet(const QZEVENT* event, int set);

// Follow types ("Envelope Follow Type"): 0 whole spans, any other value the
// covered span; this one also reaches into the empty places beside the events.
constexpr int kFollowIntoEmptyPlaces = 2;

// The stretches of the track that move with the events of the set.
HRESULT EnvelopeFollow_BuildRanges(EnvelopeTimeRanges* ranges, const QZTRACK* track, int followType, int set);
bool Envelope_HasPointsInRanges(const Envelope* envelope, const EnvelopeTimeRange* ranges, int count);
// Follow type 0: the points of whole ranges move, the target spans are cleared.
HRESULT Envelope_MoveRangePoints(Envelope* envelope, int64_t offset, const EnvelopeTimeRange* ranges, int count);
// Other follow types: the moved points are marked 0x4 and only the span they
// cover is cleared; the target may be another envelope.
HRESULT Envelope_MoveRangePointsTo(Envelope* source, Envelope* target, int64_t offset,
                                   const EnvelopeTimeRange* ranges, int count);
HRESULT EnvelopeList_MovePointsInRanges(EnvelopeList* list, int64_t offset, const EnvelopeTimeRanges* ranges,
                                        int32_t key);
HRESULT EnvelopeList_CopyRangePointsTo(EnvelopeList* source, EnvelopeList* target, void* targetOwner, int64_t offset,
                                       const EnvelopeTimeRanges* ranges, int32_t key);

// A drag: begin takes a snapshot, every step restores it and moves the
// points by the total offset, end keeps the result or restores the snapshot.
HRESULT TrackEnvelopes_BeginFollow(QZTRACK* track);
HRESULT TrackEnvelopes_FollowDrag(QZTRACK* track, int64_t offset);
HRESULT TrackEnvelopes_EndFollow(QZTRACK* track, BOOL restore);
bool TrackEnvelopes_IsFollowing(const QZTRACK* track);
// The drag hook of the event move: each track holding moving events follows
// by `offset` (a follow is begun on the first step and its envelopes are
// recorded into the open undo step); `end` finishes every follow.
void EnvelopeFollow_OnEventDrag(QZPROJECT* project, int64_t offset, BOOL end, BOOL cancel);
// Begins the follows of the tracks holding moving events that have none yet:
// the stretches that move are taken where the events lie now, so a drag
// begins them before it moves its events.
void EnvelopeFollow_BeginDrag(QZPROJECT* project);
// A move in one go (not a drag) of events that stay on their video track:
// the track's keyframes under the moving events (marked by the caller) go
// along by `offset`, recorded into the open undo step. S_FALSE when the
// track has nothing to carry or the undo store could not keep its data.
HRESULT TrackKeyframes_FollowMove(QZTRACK* track, int64_t offset);

// Moves between tracks: one entry per project track.
struct EnvelopeMoveEntry {
  QZTRACK* track;
  int32_t destination;
  int64_t offset;
  int32_t staysOnOwnTrack;
};
struct EnvelopeMoveHeader {
  int32_t trackCount;
  int32_t trackDelta;
};
HRESULT EnvelopeMoves_Create(QZPROJECT* project, HGLOBAL* block);
HRESULT EnvelopeMoves_Set(QZPROJECT* project, HGLOBAL block, QZTRACK* track, int32_t from, int32_t to,
                          int64_t offset);
HRESULT EnvelopeMoves_Apply(QZPROJECT* project, HGLOBAL block, BOOL cancel);
