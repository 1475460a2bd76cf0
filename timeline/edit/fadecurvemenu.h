// The fade-curve menu of an event's fade: the right button on a fade handle
// or edge offers the five curves of that fade, or the 25 curve pairs of a
// crossfade, with the current choice checked; a choice changes the curves
// in one undo step. Where the strip's host draws menu items (the main
// timeline's does) the items are owner-drawn pictures of their curves.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZEVENT;
struct TrackViewContext;

// The popup for event-relative time `t` (inside the fade-in or the
// fade-out); null when t lies in neither. *crossfade says whether it offers
// the curve pairs; *side gets the fade side (kFadePartInEdge or
// kFadePartOutEdge). The caller destroys the menu.
HMENU TrackView_BuildFadeCurveMenu(TrackViewContext* ctx, const QZEVENT* event, int64_t t, int part, BOOL* crossfade,
                                   int* side);
// The event-relative time the menu of `part` looks at for a pointer at
// event time `t`: a fade edge or handle names its fade even a few pixels
// beside it.
int64_t FadeCurveMenu_TimeForPart(const QZEVENT* event, int part, int64_t t);
// Shows the menu at the client point and applies the choice (one undo
// step); S_FALSE when nothing was chosen or there is no menu.
HRESULT TrackView_ShowFadeCurveMenu(TrackViewContext* ctx, HWND window, POINT point, QZEVENT* event, int part);
