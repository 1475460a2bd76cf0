// The clock plays a project at the project's own rate: before a play, a
// record or a real-time render starts, the clock's devices are set to it, so
// that the project's frames are heard at their speed and pitch and the
// transport's times count at that rate. Record monitoring starts at its
// project's rate too (HostMixer_StartMonitoring), and afresh at a new one.
#pragma once

#include <windows.h>

struct QZPROJECT;

// S_OK when the clock runs at the project's rate (it may have been set to
// it now); S_FALSE without a project, or while the timeline runs or a
// preview plays (the clock goes on at its rate); the output's failure to
// run at the rate (it stays at the one it had).
HRESULT TransportClient_UseProjectRate(const QZPROJECT* project);
