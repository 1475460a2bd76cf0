// The event commands of the transitions at event edges that go beyond a
// slot's transition: Convert to Cut, the transition's properties (the video
// FX window on the edge's transition chain, from the event menu and the
// transition buttons) and Insert Other (the edge given the default
// transition when it has none, then its window, where another is chosen).
#pragma once

#include <windows.h>

#include "timeline/edit/eventcommands.h"
#include "timeline/view/layout/trackviewtypes.h"

// Whether the id is one of these commands.
bool TrackView_IsTransitionCommand(UINT id);
// Runs the id for the menu's target (its click) or, without one, at the
// cursor on the focus track (keys); false for other ids. `event` is the
// event the dispatcher chose (the target's, else the first selected).
bool TrackView_RunTransitionCommand(TrackViewContext* ctx, UINT id, QZEVENT* event,
                                    const TrackViewCommandTarget* target, HRESULT* result, bool* repaintHits);
