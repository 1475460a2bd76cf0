// Envelope points and keyframes following the timeline's range edits: time
// inserted at a point moves what lies after it later; a deleted range takes
// what lies inside it, and a rippled one also moves what follows earlier by
// its length. Owners: a track's envelopes, a video track's keyframes (its FX
// chain, and the motion and chain of each compositing block), the project's
// video output FX keyframes, and the envelopes of the buses a strip shows
// with the video bus's. Each records its owner in the open undo step first
// and runs under the caller's modify lock.
#pragma once

#include <windows.h>

#include <cstdint>

struct EnvelopeList;
struct QZPROJECT;
struct QZTRACK;
class IKeyframeRowSet;

enum RangeEditMode : int {
  kRangeInsert = 0,  // [start, start + length) is new time: later points move later
  kRangeDelete = 1,  // the points inside [start, start + length] go; the rest stay
  kRangeRipple = 2,  // as delete, and the points after the range move earlier by its length
  kRangeShift = 3,   // what lies at or after start moves by length (signed), as the post-edit ripple moves it
};

// A list's points (times of the list, from its own start) under the edit;
// S_FALSE when the list has no envelopes.
HRESULT EnvelopeOwner_ShiftOrDeleteRange(EnvelopeList* list, int64_t start, int64_t length, int mode);
// The keyframes of one row set under the edit; S_FALSE when none changed.
HRESULT KeyframeRows_EditRange(IKeyframeRowSet* rows, int64_t start, int64_t length, int mode);

// The track's envelopes (recorded as kind 15 when it has any).
HRESULT Track_EditEnvelopesInRange(QZPROJECT* project, QZTRACK* track, int64_t start, int64_t length, int mode);
// A video track's keyframes (recorded as kind 21 when it has any); S_FALSE
// for another track or one without keyframes.
HRESULT VideoTrack_EditKeyframesInRange(QZPROJECT* project, QZTRACK* track, int64_t start, int64_t length, int mode);
// The video output FX keyframes (recorded as project part 28 when there are any).
HRESULT VideoOutput_EditKeyframesInRange(QZPROJECT* project, int64_t start, int64_t length, int mode);
// The envelopes of the buses `view` (a strip) shows in its bus rows, each
// bus recorded, and the video bus's (project part 30) when its row is shown.
HRESULT BusEnvelopes_EditRange(QZPROJECT* project, void* view, int64_t start, int64_t length, int mode);
