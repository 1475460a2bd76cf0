// The tooltip of a fade or gain drag: a small box below the pointer that
// names the fade length being dragged or the event's gain (opacity for
// video). It is drawn by the event area's paint on top of everything else,
// so showing, moving and hiding it only invalidate the boxes it covers.
#pragma once

#include <windows.h>

#include <cstddef>

struct QZEVENT;
struct TrackViewContext;

// The tooltip text for `part` (kFadePart*) of `event`: the fade-in or
// fade-out length in the strip's time format, or the gain in decibels
// (audio) or percent (video); its length, 0 for a part without a text.
int FadeHandle_FormatText(const TrackViewContext* ctx, wchar_t* buffer, size_t size, const QZEVENT* event, int part);

// Shows the tip of `part` of `event` on track row `row` with the pointer at
// `pointer` (client coordinates).
void TrackView_ShowFadeTip(TrackViewContext* ctx, QZEVENT* event, int row, int part, POINT pointer);
// Moves the shown tip to the pointer and takes the text again.
void TrackView_DrawFadeTip(TrackViewContext* ctx, POINT pointer);
void TrackView_HideFadeTip(TrackViewContext* ctx);
// The box the shown tip covers; false when no tip of this strip shows.
bool TrackView_GetFadeTipRect(const TrackViewContext* ctx, RECT* box);
// Draws the tip when this strip shows one; the event area's paint calls it last.
void TrackView_PaintFadeTip(TrackViewContext* ctx, HDC dc, const RECT* clip);
