// Sync by moving with the post-edit ripple on: the events move by their sync
// offsets in two passes (those moving earlier, then those moving later),
// step by step by the smallest offset left, and the envelopes under them
// follow each step (with envelopes locked to events). Runs inside the
// caller's undo step and project lock; the events are recorded there.
#pragma once

#include <windows.h>

#include <vector>

struct QZEVENT;
struct QZPROJECT;

// Moves every event by minus its sync offset (an event that would start
// before 0 stays). S_OK; the first failure stops the moves.
HRESULT SyncMove_FollowingEnvelopes(QZPROJECT* project, const std::vector<QZEVENT*>& events);
