// Record monitoring while the transport stands: the monitored tracks (armed,
// input monitoring on) hear the live input of their own devices through their
// record-monitor chains and effect graphs and are mixed as playback mixes
// them (their output buses and sends, the buses' and the master's chains and
// faders) in every output block the stopped transport hands over, and the
// meters show it (the tracks' shares, the buses, the output, the armed
// tracks' inputs). A running timeline
// plays through live playback instead, where the monitored tracks hear the
// inputs the clock reads for each played block (EngineMonitor_PlayInputHook);
// monitoring is heard again once it stands.
//
// What is heard is a run (audio/engine/monitorrun.h) made on the GUI thread
// from the project as it is. EngineMonitor_Refresh compares the project with
// the run in force and, when its monitoring settings changed (arming, input
// monitoring, input, fader, pan, mute, solo, sends, effect graph, or any
// bus's, FX send's or the master's settings), hands a new run to
// the clock's thread, which takes it up at its next block without waiting on
// anything; the run it replaces is freed back on the GUI thread.
#pragma once

#include <windows.h>

#include <mmreg.h>

#include <cstdint>

#include "kernel/transport/qztransportclock.h"

struct QZPROJECT;

// Starts (or starts afresh) monitoring the project; `position` is the
// timeline frame the transport stands at. E_POINTER without a project, or the
// failure to build the run (nothing is left of it).
HRESULT EngineMonitor_Start(QZPROJECT* project, int64_t position);
// Ends monitoring: the run and its readers go, the inputs it registered are
// let go and the meters it fed show no signal (unless the transport plays).
void EngineMonitor_Stop();
// The monitored project changed, or the transport moved to `position`: when
// the run in force no longer matches it, a new one takes over from the
// clock's next monitoring block. S_OK when a new run was handed over,
// S_FALSE when nothing changed or nothing is monitored, or the failure to
// build it (the run in force goes on).
HRESULT EngineMonitor_Refresh(int64_t position);
// What runs (for checks): whether monitoring does, how many tracks the run
// handed over last hears, which devices it reads (up to `capacity` into
// `devices`; the count is returned) and its worker pool's state (*started
// whether its start is in force).
bool EngineMonitor_IsRunning();
int32_t EngineMonitor_TrackCount();
int32_t EngineMonitor_GetInputDevices(int32_t* devices, int32_t capacity);
int32_t EngineMonitor_PoolState(bool* started);
// What the transport's monitor sink monitoring installs does: the run in force mixes
// the block from its inputs into `buffer`.
void EngineMonitor_Hook(void* context, float* buffer, uint32_t frames, uint32_t channels, int64_t sample,
                        const QzTransportMonitorInput* inputs, uint32_t inputCount);
// And what it does before a played block: the block's inputs go to the
// monitored tracks' record-monitor buffers, where the play's monitored
// tracks hear them in the same block.
void EngineMonitor_PlayInputHook(uint32_t frames, int64_t position, int64_t stream,
                                 const QzTransportMonitorInput* inputs, uint32_t inputCount);
