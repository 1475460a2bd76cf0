// The event area's context menu: the submenu for what lies under the mouse
// (an audio or video event, an audio or video track without events), with
// items enabled, checked and filled (the take list) from the selection, shown
// as a real popup; the chosen command goes to the event command dispatcher
// with the click as its target.
#pragma once

#include <windows.h>

#include "timeline/view/layout/maintimelinestate.h"

// Submenus of the event area menu.
enum EventMenuKind : int {
  kEventMenuAudioEvent = 3,
  kEventMenuVideoEvent = 4,
  kEventMenuAudioTrack = 6,
  kEventMenuVideoTrack = 7,
};

// The submenu for the hit (event or track), prepared; null over nothing.
// The caller destroys it.
HMENU TrackView_BuildEventMenu(TrackViewContext* ctx, const EventHitRecord& hit);
// Enables, checks and fills the items of a submenu from the selection and
// the clicked event (may be null).
void TrackView_PrepareEventMenu(TrackViewContext* ctx, HMENU menu, int kind, QZEVENT* clicked);
// The WM_CONTEXTMENU of the normal tool: hit-tests the menu point, shows the
// menu there and runs the chosen command. 0.
LRESULT TrackView_EventAreaContextMenu(TrackViewContext* ctx, TrackViewPane* pane);
