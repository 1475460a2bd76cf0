// Record monitoring while the transport stands: the monitored tracks (armed,
// input monitoring on) hear their live input through their record-monitor
// chains and effect graphs, at their fader and pan, in every output block the
// stopped transport hands over. A run of its own: a plan of the project as
// it is at the start, one renderer per monitored track and a stream worker
// pool in its monitoring-only state, all on the clock's thread. A running
// timeline plays through live playback instead; monitoring is heard again
// once it stands.
#pragma once

#include <windows.h>

#include <mmreg.h>

#include <cstdint>

struct QZPROJECT;

// Starts (or starts afresh) monitoring the project; `position` is the
// timeline frame the transport stands at. E_POINTER without a project, or the
// failure to build the run (nothing is left of it).
HRESULT EngineMonitor_Start(QZPROJECT* project, int64_t position);
// Ends monitoring: the graphs and readers go, the inputs it registered are let go.
void EngineMonitor_Stop();
// What runs (for checks): whether monitoring does, how many tracks it hears
// and its worker pool's state (*started whether its start is in force).
bool EngineMonitor_IsRunning();
int32_t EngineMonitor_TrackCount();
int32_t EngineMonitor_PoolState(bool* started);
// The transport's monitor hook the run installs (the input is the monitored
// tracks' first; a block the timeline stands is mixed into `buffer`).
void EngineMonitor_Hook(void* context, float* buffer, uint32_t frames, uint32_t channels, int64_t sample,
                        int32_t device, const WAVEFORMATEX* format, const void* input);
// The input the run reads (-1 without a monitored track).
int32_t EngineMonitor_InputDevice();
