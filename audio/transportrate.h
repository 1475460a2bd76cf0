// The clock plays a project at the project's own rate: before a play, a
// record or a real-time render starts, the clock's devices are set to it, so
// that the project's frames are heard at their speed and pitch and the
// transport's times count at that rate. Record monitoring starts at its
// project's rate too (HostMixer_StartMonitoring), and afresh at a new one.
// A project whose rate changes while it plays (its audio properties, an
// undo of them) is followed at the next UI tick, and started again as soon
// as its stop has run (also while a modal window, such as the properties
// sheet whose Apply changed the rate, holds the message loop).
#pragma once

#include <windows.h>

struct QZPROJECT;

// S_OK when the clock runs at the project's rate (it may have been set to
// it now); S_FALSE without a project, or while the timeline runs or a
// preview plays (the clock goes on at its rate); the output's failure to
// run at the rate (it stays at the one it had).
HRESULT TransportClient_UseProjectRate(const QZPROJECT* project);

// Called on each UI tick (GUI thread). When the project the timeline plays,
// or whose inputs are monitored, is at another rate than the clock runs at:
// a play stops where it stands and, once its stop has run, starts again from
// there at the project's rate, as after a change of the devices (a recording
// ends there and is not started again, its inputs monitored again at the new
// rate; a play that monitored its inputs starts again with them monitored at
// the new rate; a real-time render ends with the play, its file complete up
// to there); monitoring alone starts afresh at it.
// S_FALSE when there was nothing to do (or it waits for the stop); otherwise
// the result of the stop, the start again or the monitoring's new start.
HRESULT TransportClient_FollowProjectRate();

// Called once a stop of the timeline has run (GUI thread): a play stopped
// for a new rate starts again from where it stood, at once. S_FALSE when no
// such play waits (or its stop is still under way); otherwise the start's
// result.
HRESULT TransportClient_FinishRateRestart();
