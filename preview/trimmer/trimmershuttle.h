// The trimmer's shuttle keys over its media preview, as the main timeline's
// keys drive the transport: the scrub keys (J and L) start the media playing
// backwards or forwards and climb the ladder of rates each further press, the
// other direction starts again at the normal rate; the scrub pause (K) and the
// shuttle stop stop it with the cursor where it played to; the step keys set
// a rate of the "JKL / shuttle speed" row; the jog keys move the rate a
// quarter step while it plays and nudge the cursor while it does not. As in
// the main timeline, the scrub pause's key is remembered as the scrub-hold
// key: a scrub key pressed while it is held moves the rate a quarter step
// (over zero) instead of climbing, and keeps doing so until the preview stops.
#pragma once

#include <windows.h>

struct TrimmerPane;

// True when the id is one of the shuttle commands (then done); `ctrl` is the
// Ctrl state the binding passes on (a jog by frames, not pixels).
bool TrimmerShuttle_OnCommand(TrimmerPane* pane, UINT id, bool ctrl);
