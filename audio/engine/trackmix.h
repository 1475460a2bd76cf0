// Mixing a rendered track into its destinations: its output (the master or a
// bus) through its volume, static pan, volume envelope and pan envelope by
// its pan law, and each send (after the track's volume and volume envelope,
// panned by the send's own pan); a bus folded into the master through its
// volume and pan.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>

#include "audio/engine/mixplan.h"

// `source` holds `frames` stereo frames of the track from timeline frame
// `position`; they are added into `destination`. `scratch` holds as many frames.
void TrackMix_MixOutput(const MixPlanTrack& track, const WAVEFORMATEX& format, const float* source,
                        int64_t position, uint32_t frames, float* destination, float* scratch);
void TrackMix_MixSend(const MixPlanTrack& track, const MixPlanSend& send, const WAVEFORMATEX& format,
                      const float* source, int64_t position, uint32_t frames, float* destination, float* scratch);
// Adds the bus's mix into the master; nothing when the bus is muted.
void BusMix_Fold(const MixPlanBus& bus, const WAVEFORMATEX& format, const float* source, uint32_t frames,
                 float* master, float* scratch);
// True when the track is heard: not muted, and soloed when any track is.
bool TrackMix_IsAudible(const MixPlanTrack& track, bool anySolo);
