// The group header strips of the event area: the strip above the tracks of a
// track group, filled in the group header colour, and in it one thin bar per
// event of the group's tracks (the group marks), so that a collapsed group
// still shows where its events lie. Both are drawn from the visible item
// list: the strip from its group header item, each bar from a piece linked
// to it (the pieces of hidden tracks serve the marks alone).
#pragma once

#include <windows.h>

struct VisibleItem;
struct VisibleItemList;

// Where the bar of the track at `position` (0 = the group's header track) of
// a group of `trackCount` tracks lies in a strip from `stripTop` to
// `stripBottom`, for bars `markHeight` high: each track its own slot when the
// strip is tall enough, else bars spread over the strip, overlapping. False
// when the strip leaves no room.
bool GroupMark_Place(int stripTop, int stripBottom, int trackCount, int position, int markHeight, int* top,
                     int* height);

// Fills a group header item's strip inside the clip (with the time
// selection's span) and draws the 1-pixel separator along its bottom.
void TrackView_PaintGroupHeaderStrip(HDC dc, const RECT* clip, const VisibleItem& header);
// Draws the mark of a piece linked to a group header item in that item's
// strip, over the piece's x range, when the group-header mode asks for the
// marks of the piece's tracks (hidden or visible ones).
void TrackView_DrawGroupMark(HDC dc, const RECT* clip, const VisibleItem* item, const VisibleItemList* list);
