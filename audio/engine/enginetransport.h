// Live playback through the engine's mix: the transport's render hook mixes
// the playing project's master into each output block from the engine
// mixdown's callbacks, at normal rate; winds and scrubs play silence and let
// the meter readings go.
//
// The same mix reaches the kernel's playback graph through the engine's
// mixer (audiomixer.h) and these services: the master's node gets the
// block, the metronome's node its clicks, a start, a cue and a stop end the
// mix of the run before (the next block mixes the project afresh from where
// it plays); the latency becomes the engine's and the play's look-ahead, the
// loop point live playback's loop (liveloop.h); the envelopes let go while
// playing are freed at a stop, a start or a cue once no mix and no record
// monitoring is left that could read them.
#pragma once

#include <windows.h>

#include <cstdint>

struct AudioMixerServices;
struct QZPROJECT;

// The transport's render hook; the context points at the playing project (QZPROJECT* slot).
void EngineTransport_RenderHook(void* context, float* buffer, uint32_t frames, uint32_t channels, int64_t timeline,
                                int64_t stream);
// Lets the mix of the last playback go (after a stop).
void EngineTransport_EndPlayback();
// Whether a plan is in hand that reads the project's envelopes: a play's, a
// render's or record monitoring's (an envelope let go meanwhile must wait).
bool EngineTransport_ReadsEnvelopes();
// The services the engine's mixer answers the playback graph with.
const AudioMixerServices& EngineTransport_Services();
