// The frame around the item under the mouse, one strip of the program at a time.
#pragma once

#include "timeline/view/layout/trackviewtypes.h"

typedef void (*TrackViewHoverPainter)(TrackViewContext* ctx, HDC dc, const RECT* rect, uint32_t id, int draw);

// A null rectangle or id 0 removes the frame; the same id again changes nothing.
void TrackView_SetHoverFrame(TrackViewContext* ctx, const RECT* rect, uint32_t id, TrackViewHoverPainter painter,
                             const RECT* clip);
// The painter of items that draw their own hover look: the item's rectangle
// is repainted at once when the frame comes and at the next paint when it goes.
void TrackView_RepaintHoverItem(TrackViewContext* ctx, HDC dc, const RECT* rect, uint32_t id, int draw);
// The strip that shows a hover frame, or null.
TrackViewContext* TrackView_HoverWindow();
