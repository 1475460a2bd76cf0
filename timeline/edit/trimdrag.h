// Edge, slip, slide, roll and stretch drags of the normal tool: the strip's
// side of the edge-trim session (its record filled from the press, the trim
// snapping with the strip as context, frame quantizing, the step at the
// pointer and the end).
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/edit/trims/edgetrim.h"
#include "timeline/view/layout/maintimelinestate.h"

// True for the drag modes the edge-trim session runs.
bool TrackView_IsEdgeTrimMode(int mode);
// Starts the session for `mode` on `event` (with `partner` left of the shared
// edge for a roll); 1 when started, 0 when refused with nothing changed.
// `flags` are the session's caller flags (the mouse's, or the keyboard's).
int TrackView_BeginEdgeTrim(TrackViewContext* ctx, int mode, QZEVENT* event, QZEVENT* partner, BOOL includeGroups,
                            uint32_t flags = kEdgeTrimMouseFlags);
// One step at the pointer's x; noSnap skips snapping.
void TrackView_EdgeTrimTick(TrackViewContext* ctx, int x, int noSnap);
// Ends the session: commits one undo step, or on cancel restores the project.
void TrackView_EndEdgeTrim(TrackViewContext* ctx, BOOL cancel);
