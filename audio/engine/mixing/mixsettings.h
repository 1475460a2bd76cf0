// The mix settings a play takes while it runs: the faders, pans, mutes,
// solos and send levels of the tracks, buses and master, as a plan without
// events read from the project again. A play compares their shape (which
// tracks and buses, where each plays into, which sends and envelopes it has)
// with its own plan: the same shape is taken at the next chunk with a short
// ramp from the values before; another shape makes the play start its mix
// again where it stands.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "audio/engine/graph/mixplan.h"
#include "audio/engine/mixing/trackshares.h"

struct MixSettings {
  uint64_t session = 0;               // the play they were read for
  MixPlan plan = {};                  // no events; its pointers are not owned
  std::vector<TrackHearing> hearing;  // per track of `plan`
  MixSettings* retiredNext = nullptr; // the hand-over's list of settings done with
};

// A copy of the plan without the tracks' events. E_OUTOFMEMORY.
HRESULT MixSettings_CopyPlan(const MixPlan& from, MixPlan* to);
// Which destinations of each track sound, by the plan's mutes and solos. E_OUTOFMEMORY.
HRESULT MixSettings_Hearing(const MixPlan& plan, std::vector<TrackHearing>* out);

// Whether the two plans have the same tracks and buses routed the same way,
// with the same sends, envelopes and effect chains (their values aside).
bool MixSettings_SameShape(const MixPlan& a, const MixPlan& b);
// Whether a track's (a bus's) values are the same in both: its gains, pans,
// pan law, speakers, mute and solo, and its sends' levels.
bool MixSettings_SameTrackValues(const MixPlanTrack& a, const MixPlanTrack& b);
bool MixSettings_SameBusValues(const MixPlanBus& a, const MixPlanBus& b);
// Whether every value of the two plans of one shape is the same (the plans'
// own switches and dim gain too).
bool MixSettings_SameValues(const MixPlan& a, const MixPlan& b);
