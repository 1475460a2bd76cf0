// The engine's mix of a project for the kernel mixer's mixdown renders: the
// render callback builds the project's mix plan and an engine mixer at the
// first block of a render and mixes each block from it; the render's end (or
// a block that does not continue the last one, or the project being freed)
// lets them go.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/fileio/qzreadinterfaces.h"
#include "kernel/transport/qztransportclock.h"
#include "model/services/audioengine.h"

struct QZPROJECT;

// The callbacks to install with AudioEngine_InstallRenderCallbacks.
const AudioEngine_RenderCallbacks* EngineMixdown_Callbacks();
// The master's block of live playback: as the render callback, from a plan
// built for playback ("Dim Mixer Output" applies); a render to a file and
// playback never continue each other's mix. A play goes on in one mix
// through its loop's wrap and its winds; a locate starts a new one. At a `speed` other
// than 1 (a wind or a scrub, per output frame) the block is the mix heard at
// that speed from `frame` on.
HRESULT EngineMixdown_RenderLive(QZPROJECT* project, int64_t frame, float* buffer, int32_t frames, int32_t channels,
                                 double speed = 1.0);
// The project's faders, pans, mutes, solos and send levels as they are now,
// handed to its play in hand (the thread that calls this reads the project;
// the play takes them at its next chunk without waiting: a change is heard
// there, ramped in; one of routing, sends or envelopes makes the play's mix
// again where it stands). S_FALSE when the project does not play or nothing
// changed since the last call; the project's read failure.
HRESULT EngineMixdown_PublishLiveSettings(QZPROJECT* project);
// Stream workers of the renders from now on (0: one per processor and one more).
void EngineMixdown_SetWorkerCount(int32_t workers);
// The session's meter readings are forgotten (the mix stopped being heard
// at its place: a wind or a scrub); the mix itself goes on.
void EngineMixdown_ClearMeters();
// Frees the mixer and plan of the render in hand, if any.
void EngineMixdown_Reset();
// Whether a render or a play is in hand: its plan points at the project's
// envelopes as they were when it was built (waits for a block being mixed).
bool EngineMixdown_InHand();
// The output's latency (100-ns) changed: a play in hand renders ahead by it.
void EngineMixdown_SetOutputLatency(int64_t latency);
// The loop record of the stream workers of the play in hand (false without one).
bool EngineMixdown_GetPlayLoopRecord(QzTransportLoop* loop);
// The rate the project mixes at: its own, or 48 kHz when it gives none.
uint32_t EngineMixdown_ProjectRate(const QZPROJECT* project);
// Lets the render in hand go when its plan reads the stream (null: any
// stream), waiting for the block being mixed; the next block builds its plan
// again from the stream's current reader.
void EngineMixdown_FlushStream(IQzReadAudioStream* stream);
