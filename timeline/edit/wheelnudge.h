// Ctrl+Shift+wheel over the Tracks pane: while playback runs each turn moves
// the playing rate a quarter (up toward the user); otherwise the selected
// events move by the turn's notches, a pixel each (a frame each with Alt).
#pragma once

#include <windows.h>

struct TrackViewContext;

// The event area's answer to the strip's wheel nudge (`steps` signed, later
// in time toward the user): 1 when the rate or the selected events took it,
// 0 when nothing is selected and nothing plays (the strip moves its cursor).
LRESULT TrackView_WheelNudge(TrackViewContext* ctx, int steps, BOOL byFrames);
