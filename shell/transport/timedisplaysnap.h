// The main timeline's side of the time display's snap: a floating time
// display dragged with its top-left corner near the corner of the timeline
// (within 40 pixels of the top-left of the track list's top strip, which is
// where the timeline holds the display) takes the strip's size while it is
// there, and dropped there it closes: the strip shows the time again.
// Start-up installs it once; GUI thread only.
#pragma once

#include <windows.h>

struct TrackViewContext;
class IDockCompanionSnap;

// The place the strip gives the display: its top-left corner in screen
// coordinates and its size. False when the timeline has no window or its
// strip is too small to hold the display (the track list minimised).
bool TimeDisplaySnap_Companion(TrackViewContext* view, POINT* topLeft, SIZE* size);

// The main timeline's snap for the time display's drags (static).
IDockCompanionSnap* TimeDisplaySnap_Service();
