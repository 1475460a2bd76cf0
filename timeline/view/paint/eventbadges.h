// Marks drawn on event pieces after their frames: the sub-clip badge at the
// left of an event whose media is a sub-clip of another, the red brackets of
// the event edge that holds the key focus, and the red columns at event
// edges that are off the frame grid. Also the logo of an empty strip.
#pragma once

#include <windows.h>

struct TrackViewContext;
struct VisibleItemList;

// The own badge glyph's size (a badge is drawn only on views wider and
// higher than its image).
constexpr int kSubclipBadgeWidth = 16;
constexpr int kSubclipBadgeHeight = 12;
// The focus bracket's column width and the longest reach of its strokes.
constexpr int kFocusBracketWidth = 2;
constexpr int kFocusBracketReach = 8;
// The width of a frame-alignment mark.
constexpr int kOffFrameMarkWidth = 3;
// Strips lower than this show no logo.
constexpr int kLogoMinHeight = 32;

// The badge on each event piece whose name label is not drawn yet and whose
// active take plays a sub-clip (pseudo media with a parent): image 22 of the
// program's shared image list once the application has set it, else the
// own glyph. With the take
// labels off the piece's view is marked as labelled, so no name follows.
void EventBadges_PaintSubclipBadges(TrackViewContext* ctx, HDC dc, const RECT* clip, VisibleItemList* list);
// The glyph of the badge with its top left at (x, y).
void EventBadges_DrawSubclipGlyph(HDC dc, int x, int y);
// Brackets at the focused edge of each piece that shows it.
void EventBadges_PaintFocusBrackets(HDC dc, const RECT* clip, const VisibleItemList* list);
// Columns at the edges of pieces whose start or end is off the frame grid.
void EventBadges_PaintFrameAlignment(HDC dc, const RECT* clip, const VisibleItemList* list);

// The logo of an empty strip, in the "QzLogo" face at the rectangle's
// height; nothing when the rectangle is lower than kLogoMinHeight or the
// face is not installed.
void TrackView_DrawLogo(HDC dc, const RECT* rect);
