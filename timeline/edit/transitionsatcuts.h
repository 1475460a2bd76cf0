// The main timeline's way to the transitions at event edges: what edge a
// position of a track points at (an overlap of two events, or a cut between
// two touching events that a transition turns into an overlap), the
// transition slots of the menus and keys (the three standard transitions and
// the five most recently used ones, from the preference block) and the
// command that puts a slot's transition there. The video engine's transition
// module does the edits (model/services/videotransitions.h).
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/services/videotransitions.h"

struct QZTRACK;
struct TrackViewContext;

// The strip's view as the transition module measures and quantises by it.
TransitionView TrackView_GetTransitionView(const TrackViewContext* ctx);

// Looks the time up on the track (within 4 pixels of the strip; cuts
// between two events count): 0 none, 1 at the hit event's start, 2 at its end.
int TrackView_FindTransitionAt(const TrackViewContext* ctx, const QZTRACK* track, int64_t time, TransitionHit* hit);

// Transition slots 0 to 7: the standard transitions 1 to 3 and the recent
// transitions 1 to 5. The id of the slot, or null outside them.
constexpr int kTransitionSlotCount = 8;
const wchar_t* TrackView_TransitionSlotId(int slot);
// The name a slot's menu item shows ("Crossfade" for the plain crossfade,
// else the installed plug-in's name); FALSE when the slot's id names no
// installed transition.
BOOL TrackView_TransitionSlotName(int slot, wchar_t* name, int size);

// Commands 32794 to 32801: the slot's transition at the time on the track
// (a cut becomes an overlap of the default transition size); one undo step.
// S_FALSE when there is no overlap or cut there.
HRESULT TrackView_ApplyTransitionCommand(TrackViewContext* ctx, QZTRACK* track, int64_t time, UINT id);
