// The strip's two tooltips: the hover tool that follows the hit test and a
// tracking tooltip shown at a point until the mouse leaves a rectangle (or,
// shown without one, the strip's window).
#pragma once

#include "timeline/view/layout/trackviewtypes.h"

constexpr int kTrackingTextMax = 80;
constexpr int kTooltipTextChars = sizeof(TrackViewContext::tooltipText) / sizeof(wchar_t);

void TrackView_CreateToolTip(TrackViewContext* ctx);
void TrackView_DestroyToolTip(TrackViewContext* ctx);
void TrackView_RecreateToolTips(TrackViewContext* ctx);
void TrackView_UpdateToolTip(TrackViewContext* ctx);
// From a hit test: the part under the mouse shows the language string as its
// tooltip (the text is taken over when it differs from the current one).
void TrackView_SetHitTooltip(TrackViewContext* ctx, UINT stringId);
// The same with the text itself (null: no text).
void TrackView_SetHitTooltipText(TrackViewContext* ctx, const wchar_t* text);
// From a hit test: the part's fixed name through the hover tool, shown once
// the pointer rests for the system's initial delay; a tracking tooltip shown
// goes first.
void TrackView_ShowHoverTip(TrackViewContext* ctx, const wchar_t* text);
// A pane about to show a tracking tooltip: the hover tool's tip goes at once
// and the tool stays on with no text (so that it shows nothing over the
// tracking tooltip, and the strip does not hide that one).
void TrackView_ClearHoverTip(TrackViewContext* ctx);
void TrackView_ShowToolTip(TrackViewContext* ctx, int x, int y, const wchar_t* text, const RECT* hideRect);
void TrackView_HideToolTip(TrackViewContext* ctx);
void TrackView_RelayToToolTip(TrackViewContext* ctx, UINT message, WPARAM wparam, LPARAM lparam);
// Timer 3: hides the tracking tooltip once the mouse has left its rectangle.
void TrackView_OnTooltipTimer(TrackViewContext* ctx);
// Compares at most n characters of each string; 0 for a negative n.
int LstrCmpN(const wchar_t* a, const wchar_t* b, int n);
