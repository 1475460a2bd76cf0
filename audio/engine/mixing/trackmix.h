// Mixing a rendered track into its destinations: its output (the master or a
// bus) through its volume, static pan, volume envelope and pan envelope by
// its pan law, and each send (before or after the fader, following the
// track's pan or not).
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>

#include "audio/engine/graph/mixplan.h"
#include "audio/engine/signal/mixrun.h"

// `source` holds `frames` stereo frames of the track from timeline frame
// `position`; they are added into `destination`. `scratch` holds as many frames.
// `audible` false: the track is muted (or another soloed), and only a
// pre-fader send entry of its output bus still plays into it.
// `cursor` 0 or more mixes at the cursor (TrackMix_AtCursor): every
// envelope is read once, at that timeline frame, for all the frames.
void TrackMix_MixOutput(const MixPlanTrack& track, const WAVEFORMATEX& format, const float* source,
                        int64_t position, uint32_t frames, float* destination, float* scratch, bool audible = true,
                        int64_t cursor = -1);
// Whether the track's output sounds: while it is heard, or through a
// pre-fader send entry of its output bus.
bool TrackMix_OutputIsHeard(const MixPlanTrack& track, bool trackAudible);
// `postFaderSkipsPan`: a post-fader send that does not follow the track's
// pan is not panned (MixPlan::postFaderSendsSkipPan).
void TrackMix_MixSend(const MixPlanTrack& track, const MixPlanSend& send, const WAVEFORMATEX& format,
                      const float* source, int64_t position, uint32_t frames, float* destination, float* scratch,
                      bool postFaderSkipsPan = false, int64_t cursor = -1);
// The track's output on a 5.1 master: three stereo pairs of `frames` frames
// one after the other in `destination` (front, centre and LFE, rear), each
// panned by the track's surround pan and law, its x following its pan
// envelope or its position following its surround pan path, through its
// volume and volume envelope.
// `path`: the calling thread's surround pan path object (see TrackMixRun).
// `pairStride`: frames from one pair's start to the next's (0: `frames`),
// for a run within a longer chunk.
void TrackMix_MixOutputSurround(const MixPlanTrack& track, const WAVEFORMATEX& format, const float* source,
                                int64_t position, uint32_t frames, float* destination, float* scratch,
                                CQzXSpline* path = nullptr, uint32_t pairStride = 0, int64_t cursor = -1);
// The pairs of a 5.1 mix in that order.
constexpr int32_t TRACKMIX_SURROUND_PAIRS = 3;
extern const uint32_t kTrackMixSurroundPairs[TRACKMIX_SURROUND_PAIRS];
// Whether a send of a track sounds: always while the track is heard, and
// while it is muted (or another track soloed) only before the fader, unless
// pre-fader sends listen to mute.
bool TrackMix_SendIsHeard(const MixPlanSend& send, bool trackAudible, bool preFaderListensToMute);
// True when the track is heard: not muted, and soloed when any track is.
bool TrackMix_IsAudible(const MixPlanTrack& track, bool anySolo);

// A run of `frames` stereo frames of `source` from timeline frame `position`
// at `gain` on both sides, panned to `pan` by `law`.
TrackMixRun TrackMix_MakeRun(const WAVEFORMATEX& format, const float* source, int64_t position, uint32_t frames,
                             float gain, float pan, int32_t law);
// Runs the routine until the run is done (each call may stop at an envelope
// point), adding into `destination`.
using MixRunRoutine = uint32_t (*)(TrackMixRun*, float*, float*, bool, bool);
// How a track or bus moves over a 5.1 master: at its static pan, with its x
// following its pan envelope, or along its surround pan path (a front/back
// envelope or a centre envelope: each axis follows its envelope, and one
// without an envelope holds its static value).
enum class TrackMixSurroundPan : int32_t { kStatic = 0, kPanEnvelope = 1, kPath = 2 };
TrackMixSurroundPan TrackMix_SurroundPanOf(const Envelope* pan, const Envelope* frontBack, const Envelope* centre);
// The routine mixing a run into surround pair `pair` (0 front, 1 centre and
// LFE, 2 rear) with none, one (A) or two (A and B) gain envelopes.
MixRunRoutine TrackMix_SurroundRoutine(int32_t gainEnvelopes, TrackMixSurroundPan pan, int32_t pair);
// The run's four surround pan envelopes, in the order the path reads them.
void TrackMix_SetSurroundPanEnvelopes(TrackMixRun* run, Envelope* pan, Envelope* frontBack, Envelope* smoothness,
                                      Envelope* centre);
void TrackMix_RunWhole(MixRunRoutine routine, TrackMixRun run, float* destination, float* scratch);
// Cursor-time mixing: the routine runs in block mode with the run's timeline
// position held where it is (the cursor), so that its envelopes and pan are
// read once there and hold for every frame, while the source moves on.
void TrackMix_AtCursor(MixRunRoutine routine, TrackMixRun run, float* destination, float* scratch);
// The run from its own timeline position on, or, with `cursor` 0 or more,
// held at that timeline frame (TrackMix_AtCursor).
void TrackMix_RunAt(MixRunRoutine routine, TrackMixRun run, float* destination, float* scratch, int64_t cursor);
// Follows the surround pan path once, so that the path object holds its
// point list before the mixing starts (it grows again only when the
// envelopes gain points). May allocate: call it before the mix runs.
void TrackMix_PrimePath(CQzXSpline* path, Envelope* pan, Envelope* frontBack, Envelope* smoothness, Envelope* centre);
