// The periodic refresh of the main timeline's header meters, run by the
// program's idle tick and by the transport's display update while it plays.
#pragma once

#include <windows.h>

#include <cstdint>

// The main timeline's output meters at the time (`clear`: no signal) and its
// armed tracks' input meters, and its headers' automated controls at the play
// position; nothing without a main timeline.
void MainTimeline_UpdateMeters(int64_t time, BOOL clear);
// Only the input meters of the main timeline's armed tracks.
void MainTimeline_UpdateInputMeters();
