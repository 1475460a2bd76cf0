// Strip overlays drawn over the events: the snap line (a blended highlight
// column with a fading glow above and below, dotted off frame boundaries)
// and the placement bracket the music-generation host shows over a track.
#pragma once

#include <windows.h>

#include <cstdint>

struct TrackViewContext;


// Rows of glow above and below a snap line that does not span pane 0.
constexpr int kSnapGlowRows = 15;

// Blends the 7 columns around x over [top, bottom): the centre black at
// alpha 128, the sides in the colour at 192, 128 and 64, each scaled by
// strength / 255. In dotted mode rows with y & 6 == 6 keep the centre only.
void TrackView_BlendHighlightColumn(int top, int bottom, HDC dc, COLORREF colour, int x, int strength, bool dotted);
// The snap line. Outside full-height mode it is drawn only by the event area
// (no rectangle); in full-height mode over the rectangle, or pane 0 without one.
void TrackView_DrawSnapLine(TrackViewContext* ctx, HDC dc, const RECT* rect);
// The glow strength of the k-th row away from the line.
int SnapLine_GlowStrength(int k);
// Shows the snap line at a time over [top, bottom) (full height over pane 0
// when `fullHeight`), or hides it; invalidates the strip.
void TrackView_SetSnapLine(TrackViewContext* ctx, bool shown, int64_t time, int top, int bottom, bool fullHeight);

// The placement bracket over the context's bracket track: a line with an
// arrowhead from its start to its end at row top + 5, an end bar, and a
// black box with the track's colour inside when it has a length.
void TrackView_DrawPlacementBracket(TrackViewContext* ctx, HDC dc);
