// The program-wide settings every track-view strip reads, with their factory
// values, and the few program-wide values the strips share. The stored ones
// (scrolling, zoom, scrub, auto-scroll, the time boxes, the scroll bars'
// bitmaps, the default track heights) are preferences of the block
// (framework/appprefs.h).
#pragma once

#include <windows.h>

#include <cstdint>

struct TrackViewSettings {
  int32_t followPlayback = 1;
  int32_t snapCursorToGrid = 1;         // "Snap Cursor to grid"
  int32_t spacebarPauses = 0;           // "Make spacebar and F12 Play/Pause instead of Play/Stop"
  int32_t snapping = 1;                 // the snapping switch
  int32_t dibSectionPaint = 0;          // event areas that ask for it paint through a DIB section
  COLORREF snapGridColors[2] = {RGB(96, 96, 96), RGB(160, 160, 160)};  // text, background
  COLORREF intervalGridColors[2] = {RGB(80, 80, 80), RGB(200, 200, 200)};
};

extern TrackViewSettings g_trackViewSettings;

// The last time a scrub preview played to (program-wide).
extern int64_t TrackView_LastScrubPosition;
// Set while a strip paints, so that a nested WM_PAINT leaves its region invalid.
extern bool TrackView_PaintGuard;
