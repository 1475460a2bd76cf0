// The envelope tool's context menu away from envelope points and lines: over
// a video event its event envelopes (add or remove, show or hide), over an
// audio or a video track the track's envelopes, each with the point
// clipboard commands and the insert-track items; over nothing the general
// menu (open, insert tracks, preferences). Track envelope choices go to the
// track command dispatcher, track insertion to the main frame, the rest to
// the strip's own commands.
#pragma once

#include <windows.h>

#include "timeline/view/layout/maintimelinestate.h"

// Which of the envelope tool's menus a click opens.
enum EnvelopeToolMenuKind : int {
  kEnvelopeToolMenuGeneral = 0,
  kEnvelopeToolMenuAudioTrack = 2,
  kEnvelopeToolMenuVideoTrack = 3,
  kEnvelopeToolMenuVideoEvent = 4,
};

// The menu for a click on `hit`, prepared (enabled and checked); the caller
// destroys it. *kind (may be null) gets which menu it is.
HMENU TrackView_BuildEnvelopeToolMenu(TrackViewContext* ctx, const EventHitRecord& hit, int* kind);
// Runs a choice of that menu as the menu's owner does (`track` the clicked one).
void TrackView_RunEnvelopeToolMenuCommand(TrackViewContext* ctx, UINT id, QZTRACK* track);
// The WM_CONTEXTMENU of the envelope tool: hit-tests the menu point, shows
// the menu there and runs the choice. 0.
LRESULT TrackView_EnvelopeToolContextMenu(TrackViewContext* ctx, TrackViewPane* pane);
