// The track menu's event inserts, installed at start-up into the track
// commands' seam (timeline/headers/trackeventinserts.h).
#pragma once

#include <windows.h>

struct QZTRACK;
struct TrackViewContext;

// Undo operation of an inserted event.
constexpr int kUndoOpInsertEvent = 32;

// An empty event over the view's time selection (the project's default event
// length when nothing is selected), as one undo step with the post-edit
// ripple: on the track when it is selected, else on every selected track.
// E_FAIL when no track takes it (nothing changes); a failed event rolls the
// step back.
HRESULT TrackInserts_InsertEmpty(TrackViewContext* ctx, QZTRACK* track);
// Installs the inserts into the track commands, or takes them back.
void TrackInserts_Install(bool install);
