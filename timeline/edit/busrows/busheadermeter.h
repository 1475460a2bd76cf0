// The level meter of an audio bus row's header: a kernel meter control kept
// in the row's record across layouts. The header layout gives its rectangle,
// the periodic meter pass of the strip's headers feeds it what the engine's
// mix of the bus reads (two channels, six for a bus feeding the 5.1 master)
// and draws it, and a stop drops it to no signal.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/edit/busrows/busrowsstate.h"

struct QzMeter;
class STrackViewBusContext;
struct TrackViewContext;

// After the header's layout: makes, moves and reshapes the row's meter while
// the header shows one; frees it while it does not.
void BusHeaderMeter_Place(TrackViewContext* ctx, STrackViewBusContext* context, BusRowRecord* record);
// The row's meter, null without one.
QzMeter* BusHeaderMeter_Get(const BusRowRecord* record);
// Draws the row's meter as it stands (nothing without one).
void BusHeaderMeter_Paint(HDC dc, STrackViewBusContext* context, const BusRowRecord* record);
// Frees the record's meter (the record goes).
void BusHeaderMeter_Free(BusRowRecord* record);

// Mouse on a row's meter: a click clears its holds and clip lamps, the
// wheel steps the floor, Ctrl and a double click switch the peak label, and
// a right click (or the context menu key's message) opens the meter menu
// (reset clip, the ranges, labels and holds, vertical and shown output
// meters). What changes the look goes to every output meter, the tracks'
// and the buses', and stays as their setting. Answers 0 when the message was
// the meter's, 1 when the row has no meter.
LRESULT BusHeaderMeter_OnMouse(TrackViewContext* ctx, STrackViewBusContext* context, UINT message, WPARAM wParam,
                               LPARAM lParam);

// The meter pass over the audio bus rows: each shown meter reads its bus's
// levels at `time` (100-ns units, -1 the newest; `clear`: no signal) and is
// drawn into the strip window, clipped to the bus header area. Nothing while
// output meters or the audio bus rows are off. Answers the meters drawn.
int BusHeaderArea_UpdateMeters(TrackViewContext* ctx, int64_t time, BOOL clear);
