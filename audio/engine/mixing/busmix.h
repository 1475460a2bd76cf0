// Mixing a bus's buffer (the sum of what its tracks and buses fed it, after
// its effect chain) into its output and into its sends: its pair of gains and
// volume envelope, its pan and pan envelope by its pan law (never for a bus
// on an output port), its own mute and its mute envelope walked in runs, and
// the dim gain of a bus on an output port. `cursor` 0 or more mixes at the
// cursor (as record monitoring does): the envelopes and the mute envelope are
// read once, at that timeline frame, for all the frames.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>

#include "audio/engine/graph/mixplan.h"

class CQzXSpline;

// Adds `frames` stereo frames of `source`, from timeline frame `position`, into
// `destination` through the bus's gains, pan and mute. `hardware` stands for
// the bus's own flag (the master passes true); `dimGain` multiplies the gains
// of a hardware bus. Nothing is added for an inactive or muted bus or over a
// run its mute envelope silences. `scratch` holds `frames` stereo frames.
// `gains` (may be null) stands for the bus's own pair (volume, rightVolume):
// the master passes the gains of the 5.1 pair it mixes.
void BusMix_Output(const MixPlanBus& bus, bool hardware, float dimGain, const WAVEFORMATEX& format,
                   const float* source, int64_t position, uint32_t frames, float* destination, float* scratch,
                   const float* gains = nullptr, int64_t cursor = -1);
// The bus into a 5.1 master: three stereo pairs of `frames` frames one after
// the other in `destination` (front, centre and LFE, rear), each panned by
// the bus's surround pan and law (its x following its pan envelope, or its
// position its surround pan path) through
// its gains and volume envelope, over the runs its mute and mute envelope let play.
// `panOnly`: the source has been through the bus's gains, volume envelope and
// mute already (a post-volume chain ran in between); only the pan is left.
// `path`: the calling thread's surround pan path object (see TrackMixRun).
// `pairStride`: frames from one pair's start to the next's (0: `frames`),
// for fewer frames than a chunk's buffer holds.
void BusMix_OutputSurround(const MixPlanBus& bus, const WAVEFORMATEX& format, const float* source, int64_t position,
                           uint32_t frames, float* destination, float* scratch, bool panOnly = false,
                           CQzXSpline* path = nullptr, uint32_t pairStride = 0, int64_t cursor = -1);
// Adds `source`, which has been through the bus's gains, volume envelope and
// mute (and a chain after them), into `destination` by the bus's pan and law
// (none for a hardware bus) at `dimGain`: the rest of the bus's fader.
void BusMix_Pan(const MixPlanBus& bus, bool hardware, float dimGain, const WAVEFORMATEX& format, const float* source,
                int64_t position, uint32_t frames, float* destination, float* scratch, int64_t cursor = -1);
// Adds the bus's send: its level (or level envelope) and its pan by the bus's
// law (none when unpanned), silent where the bus is; after the fader (the
// send not `preFader`) also through the bus's gains and volume envelope,
// unless `sourceFaded` says the source has been through them and the bus's
// mute already (a chain placed after the fader ran over it).
void BusMix_Send(const MixPlanBus& bus, const MixPlanSend& send, const WAVEFORMATEX& format, const float* source,
                 int64_t position, uint32_t frames, float* destination, float* scratch, int64_t cursor = -1,
                 bool sourceFaded = false);
// Whether the mute envelope lets the frame at `position` play, and in `*frames`
// how many frames from there (at most the value passed in) share that state.
bool BusMix_MuteRun(Envelope* muteEnvelope, uint32_t rate, int64_t position, uint32_t* frames);
