// Where a track is heard: its gain towards each destination of the mix (its
// output, each of its sends, and on a 5.1 master the master's three pairs),
// worked out once for a mix plan, and how many destinations receive it. A
// track that reaches none is not rendered at all.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/engine/graph/mixplan.h"

struct TrackRouting {
  // The static gain towards the track's output (the master, or the bus it
  // plays into with its send entry's level); on a 5.1 master output each of
  // the master's pairs receives it.
  float output = 0.0f;
  int32_t outputPairs = 1;
  // Per send of the track, in its order.
  std::vector<float> sends;
};

// The track's gains with the plan's rules: `muted` is its effective mute
// (muted, or another track soloed). A muted track reaches only its output bus
// through a pre-fader entry (not the master) and its pre-fader sends, unless
// pre-fader sends listen to mute; after the fader every gain has the volume
// as a factor.
void TrackRouting_Refresh(const MixPlan& plan, const MixPlanTrack& track, bool muted, TrackRouting* routing);
// The destinations whose gain is not 0 (the master's pairs each count).
int32_t TrackRouting_CountAudible(const TrackRouting& routing);
