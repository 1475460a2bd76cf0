// The bus rows' headers follow their automation: while the program runs, the
// touches of every bus's automation (and the video bus's) that ran out are
// let go, and the headers whose automated sliders or mute changed repaint.
#pragma once

#include <windows.h>

#include <cstdint>

struct TrackViewContext;

// Visits every bus row, shown or not, at the time (-1: the play position
// while playing, else the cursor); with `full` every shown header repaints.
// True when any automation parameter changed.
bool BusRows_RefreshFromAutomation(TrackViewContext* ctx, int64_t time, BOOL full);
