// The icons along the lanes of a video track expanded into its layers: the
// upper layer, the transition lane and the lower layer each show their icon
// at regular times, in the lane's free parts (events paint over them).
#pragma once

#include <windows.h>

#include <cstdint>

struct TrackViewContext;
struct VisibleItem;

// Icons of the lane list.
enum : int {
  kLaneIconUpper = 2,
  kLaneIconTransition = 3,
  kLaneIconLower = 4,
};
constexpr int kLaneIconWidth = 12;
constexpr int kLaneIconHeight = 10;

// The spacing of the icons for a visible duration: half the smallest power
// of two, from 2 on, not below it.
int64_t LaneIcons_Step(int64_t visibleDuration);
// Draws one icon with its top left at (x, y).
void LaneIcons_Draw(HDC dc, int icon, int x, int y);
// Draws the icons of the lanes of a track row item (expanded video tracks
// only) inside the clip.
void LaneIcons_PaintRow(TrackViewContext* ctx, HDC dc, const RECT* clip, const VisibleItem& row);
