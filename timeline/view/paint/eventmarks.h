// The small graphics the event area puts on and around events: media markers
// and regions of the event's media (with their labels), loop notches where
// the media repeats or ends, fade handles at the event's top corners and the
// edge ticks of the crossfade mode. Each layer walks the visible item list;
// the single-mark routines are the ones the layers call.
#pragma once

#include <windows.h>

#include <cstdint>

struct MediaMarkerTable;
struct TrackViewContext;
struct VisibleItem;
struct VisibleItemList;

// UI colour indices of the kernel's colour table used here.
enum : int {
  kUiColourMarker = 0x82,
  kUiColourRegion = 0x83,
};
// The colour scheme's UI colour of an index (the marker and region colours)
// when the scheme sets that slot, else the built-in colour; black for an
// unset index that has none.
COLORREF QzGetUIColorAbsolute(int index);

// Per-channel brightening towards white: (c + 255) / 2.
COLORREF Marks_Brighten(COLORREF colour);

// The media-marker label waiting for the next marker's x (drawn by the label
// painter once that x is known).
struct PendingMarkerLabel {
  int32_t shown;        // 0: none
  int32_t x;
  int32_t colourIndex;
  const wchar_t* name;  // points into the marker table
  // Bounds of the piece the label belongs to.
  int32_t viewTop, viewBottom;
  int32_t eventStartX;
  int32_t visibleLeft, visibleRight;
};

// A notch at x: a downward V in the outline colour with the event body above
// it cut away in the row colour (the highlight inside [selLeft, selRight)).
void TrackView_DrawLoopNotch(int x, HDC dc, const RECT* rect, COLORREF outline, COLORREF row,
                             COLORREF highlight, int selLeft, int selRight);
// A marker line from top to bottom (dotted unless solid) in the marker's UI
// colour (brightened for selected events) with a small flag at its top,
// pointing right for direction 1, left for -1; the flag's outer columns only
// inside [visibleLeft, visibleRight].
void TrackView_DrawMediaMarkerLine(int colourIndex, int top, int x, HDC dc, int direction, int bottom, bool solid,
                                   bool selected, int visibleLeft, int visibleRight);
// The corner cut of a fade handle at (x, y) towards direction d (1 left
// edge, -1 right edge): a diagonal in the outline colour and the corner above
// it in the row colour (highlight inside the selection span).
void TrackView_DrawFadeHandle(HDC dc, int x, int y, int direction, bool withBase, COLORREF outline, COLORREF row,
                              COLORREF highlight, int selLeft, int selRight);
// A 4-pixel wedge from (x, y) towards direction d.
void TrackView_DrawEdgeTick(HDC dc, int x, int y, int direction, COLORREF colour);

// The media markers of one piece from the media's marker table.
void TrackView_DrawPieceMediaMarkers(TrackViewContext* ctx, HDC dc, const RECT* clip, const VisibleItem* item,
                                     const VisibleItemList* list, const MediaMarkerTable* table);

// The layers.
void EventMarks_PaintMediaMarkers(TrackViewContext* ctx, HDC dc, const RECT* clip, const VisibleItemList* list);
void EventMarks_PaintFadeHandles(TrackViewContext* ctx, HDC dc, const RECT* clip, const VisibleItemList* list);
void EventMarks_PaintEdgeTicks(TrackViewContext* ctx, HDC dc, const RECT* clip, const VisibleItemList* list);
void EventMarks_PaintLoopNotches(TrackViewContext* ctx, HDC dc, const RECT* clip, const VisibleItemList* list);

// Switches of the media-marker layer.
struct EventMarkSettings {
  int32_t markersWhenDotted = 1;      // metric 10591
};
extern EventMarkSettings g_eventMarkSettings;
// Media markers are drawn as solid lines while snapping and snapping to
// markers are both on, else dotted.
bool EventMarks_SolidMarkerLines();
