// A rendered track's shares of the mix: what it adds to its output (the
// master, or the bus it plays into) and to each of its sends, by which of
// them hear it (worked out once for a plan: muted or soloed away, pre-fader
// entries and sends, a gain of 0) and by its mute envelope walked in runs. A
// muted run plays as a muted track does: its pre-fader sends and entry only.
// Live playback and record monitoring mix their tracks with it.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>
#include <vector>

#include "audio/engine/graph/mixplan.h"

class CQzXSpline;

// Which destinations of a track sound in a plan.
struct TrackHearing {
  bool heard = false;        // not muted, and soloed when any track is
  bool outputHeard = false;  // its output sounds (heard, or through a pre-fader entry)
  std::vector<char> sends;   // per send of the track, in its order
  bool reachesAny = false;   // some destination receives it (else it need not be rendered)
};

// `anySolo`: some track of the plan is soloed. E_OUTOFMEMORY.
HRESULT TrackShares_Hearing(const MixPlan& plan, const MixPlanTrack& track, bool anySolo, TrackHearing* out);

// Adds `frames` rendered stereo frames of the track (`rendered`, from
// timeline frame `position`) into its output share `output` and into
// `sends[s]` for each send s of the track. On a 5.1 master the output share
// is the master's three pairs, `pairStride` frames apart. `cursor` 0 or more
// mixes at the cursor: the envelopes and the mute are read there, once, for
// all the frames. `scratch` holds `frames` stereo frames; `path` is the
// calling thread's surround pan path object for a track that follows one.
void TrackShares_Mix(const MixPlan& plan, const MixPlanTrack& track, const TrackHearing& hearing,
                     const float* rendered, int64_t position, uint32_t frames, float* output, uint32_t pairStride,
                     std::vector<std::vector<float>>& sends, float* scratch, CQzXSpline* path, int64_t cursor);
