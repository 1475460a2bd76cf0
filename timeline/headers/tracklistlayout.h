// The vertical layout of the main timeline's track rows: the rows of the
// event area and the headers of the track list scroll together. Offsets and
// heights here are the strip's vertical units (a row of the reference height
// is kRowUnits); the vertical zoom of the main timeline is its track heights.
// The main timeline's host table hands the strip's zoom and vertical range
// requests to TrackList_ZoomView and TrackList_SetVerticalView.
#pragma once

#include <windows.h>

#include <cstdint>

struct TrackViewContext;

// x - 0.499999985 rounded to the nearest integer: a floor that lets tiny
// negative errors pass.
int64_t Math_RoundDown(double x);

// Recounts the tracks, grows the timeline to the project (back to the least
// extent first when there are no tracks) and sets the vertical extent from
// the rows.
void TrackView_UpdateProjectExtent(TrackViewContext* ctx);

// The first track whose row reaches past `*offset` (the last track when none
// does); `*offset` becomes the top of its row and `*height` its height. 0
// with both 0 when there are no tracks.
int TrackList_TrackAtOffset(const TrackViewContext* ctx, int32_t* offset, int32_t* height);
// The top of the track's row and (`height`) the row's height.
int32_t TrackList_TrackOffset(const TrackViewContext* ctx, int index, int32_t* height);

// The event area's height in row units: the page of a view that shows each
// row at its track's stored height.
int32_t TrackList_PageUnits(const TrackViewContext* ctx);
// The vertical view: origin and visible extent (flag 4: the extent is taken
// first and the rows counted again), the first visible track, repainting.
// Unless the vertical zoom is fixed, the extent is always the page.
void TrackList_SetVerticalView(TrackViewContext* ctx, int32_t origin, int32_t visible, uint32_t flags);
// The vertical zoom level of the track heights: the first visible track's
// height - 23, the largest a track as tall as the view, the default the
// default track height's.
struct TrackListLevels {
  int32_t current, maximum, preset;
};
TrackListLevels TrackList_VerticalLevels(const TrackViewContext* ctx);
// Zooms the time axis by `horizontal` steps and the track heights by
// `vertical` levels (0x80000001 all the way out: every track minimised;
// 0x7FFFFFFF all the way in; 0x80000000 the default heights); 1 when
// something changed.
int TrackList_ZoomView(TrackViewContext* ctx, int horizontal, int vertical);
// Sets the level of the track heights.
int TrackList_SetVerticalLevel(TrackViewContext* ctx, int32_t level);
// Steps the strip's second vertical level (0 to 24) down by `step`
// (0x80000000 and 0x80000001: to 0; 0x7FFFFFFF: to 24); 1 when it changed,
// and the strip is repainted.
int TrackList_StepSecondLevel(TrackViewContext* ctx, int step);

// The zoom box over the rows from `top` over `height` units: one track fills
// the view, several share it (minimised when that leaves them less than the
// least height).
void TrackList_FitTracksToBand(TrackViewContext* ctx, int32_t top, int32_t height);

// Scrolls the track (-1: the last) into view; with `onlyWhenIdle` nothing
// happens while a drag runs.
void TrackList_ScrollTrackIntoView(TrackViewContext* ctx, int index, BOOL onlyWhenIdle = FALSE);
