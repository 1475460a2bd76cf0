// The group header strips of the event area: the strip above the tracks of a
// track group, filled in the group header colour, and in it one thin bar per
// event of the group's tracks (the group marks), so that a collapsed group
// still shows where its events lie.
#pragma once

#include <windows.h>

struct TrackViewContext;
struct VisibleItemList;

// Where the bar of the track at `position` (0 = the group's header track) of
// a group of `trackCount` tracks lies in a strip from `stripTop` to
// `stripBottom`, for bars `markHeight` high: each track its own slot when the
// strip is tall enough, else bars spread over the strip, overlapping. False
// when the strip leaves no room.
bool GroupMark_Place(int stripTop, int stripBottom, int trackCount, int position, int markHeight, int* top,
                     int* height);
// Draws one bar over [left, right) inside the clip.
void TrackView_DrawGroupMark(HDC dc, const RECT* clip, int left, int right, int top, int height, COLORREF colour);

// Fills the group header strips that reach into the clip (with the time
// selection's span) and draws the 1-pixel separator along their bottom.
void GroupMarks_PaintStrips(TrackViewContext* ctx, HDC dc, const RECT* clip, const VisibleItemList* list);
// Draws the marks of every strip that reaches into the clip, for the tracks
// the group-header mode asks for.
void GroupMarks_PaintMarks(TrackViewContext* ctx, HDC dc, const RECT* clip, const VisibleItemList* list);
