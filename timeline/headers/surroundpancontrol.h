// The surround pan control of an audio track header (an audio track routed to
// the master of a 5.1 project): the kernel pan control drawn at the track's
// pan position, and its drag, which writes the pan position and front/back
// of the track (their automation values while the track shows automation
// controls) as one undo step, touching the envelopes while automation is written.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/headers/tracklist.h"

struct QZTRACK;

// The track's pan position as the control shows it (x left to right, y rear to front).
void AudioHeader_PanPosition(const QZTRACK* track, double* x, double* y);
// Draws the header's control (a plain button in its button form); `held` while its drag runs.
void AudioHeader_PaintPanControl(HDC dc, const HeaderLayout* header, bool held);
// A left press or double click on the control of the track at `trackIndex`:
// true when the control took it (a drag began). A double click is left to
// the caller, which opens the surround panner.
bool AudioHeader_PressPanControl(TrackViewContext* ctx, int trackIndex, int x, int y, bool doubleClick);
// Moves and the release of a held control; the release (or a cancel) lets it go.
void AudioHeader_ForwardPanControl(TrackViewContext* ctx, UINT message, int x, int y);
// True while a pan control is held.
bool AudioHeader_PanControlHeld(const TrackViewContext* ctx);
