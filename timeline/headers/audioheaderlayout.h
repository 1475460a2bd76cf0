// The audio track header's own layout: its controls arranged in rows whose
// count follows the header's height. One row holds the height buttons, the
// number box, the name, the right-hand buttons (solo, mute, automation, FX,
// phase invert, output, input, arm) and a volume slider without value box;
// as the row grows the volume and pan sliders get value boxes and rows of
// their own, the output and record-input buttons move into the second row
// and gain their names, and from five rows on the multipurpose slider gets
// the last row.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/headers/tracklist.h"

struct QZTRACK;

// Lays out the controls of the audio header `out` between `left` and
// `right`, from `top` down to `bottom` (strip coordinates).
void AudioHeader_LayoutRows(const TrackListState* state, QZTRACK* track, int left, int top, int right, int bottom,
                            HeaderLayout* out);

// True when the track's header shows the surround pan control: an audio
// track routed to the master of a 5.1 project that is not panned to the LFE alone.
bool AudioHeader_HasPanControl(const QZTRACK* track);

// The width of one device's column of the surface strip (audio and video headers):
// the headers' spacing between elements.
constexpr int kSurfaceStripCell = kHeaderSpacing;
// The surface strip of a header: a column in the device's bank colour for
// each device that shows the track, the other columns left as the header's
// background.
void TrackHeader_PaintSurfaceStrip(HDC dc, const HeaderLayout* header);

// The number of control rows a header of that height gets (at least 1).
int AudioHeader_RowCount(const HeaderMetrics& metrics, int height);

// The texts of the output and record-input buttons: the output bus's name
// (the master's for output 0), the record input's name or "None".
void AudioHeader_OutputText(const QZTRACK* track, wchar_t* text, int capacity);
void AudioHeader_InputText(const QZTRACK* track, wchar_t* text, int capacity);
