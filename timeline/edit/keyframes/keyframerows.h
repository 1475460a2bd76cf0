// The keyframe rows of the main timeline's tracks: the lanes under a track's
// events that show the keyframes of its effects, motion and compositing (the
// model's track keyframe rows), drawn with the keyframe strip's marks, and
// their mouse: a click selects a keyframe, a drag moves it as one undo step,
// a double click on a row adds one, and the right button's menu sets the
// interpolation, deletes, adds or expands.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/view/layout/trackviewtypes.h"

// Undo operations of the lanes' edits.
enum : int {
  kUndoOpInsertKeyframe = 16141,
  kUndoOpDeleteKeyframe = 16142,
  kUndoOpMoveKeyframe = 16143,
};

struct KeyframeLaneHit {
  int track;
  int row;    // the model's row of the track
  int index;  // the keyframe in the row; -1 on an empty spot
};

// The lanes of track `index` (empty when the track shows none).
bool KeyframeRows_LaneRect(const TrackViewContext* ctx, int index, RECT* lane);
// The track row and keyframe under the point; false outside every lane. A
// keyframe is hit within half a glyph's time of the pointer: in a collapsed
// lane the nearest of the last row that has one there, in an expanded row
// the last whose glyph begins at or left of the pointer.
bool KeyframeRows_HitTest(const TrackViewContext* ctx, int x, int y, KeyframeLaneHit* hit);
// The event area's hit of the lanes of track `trackIndex` (audio tracks'
// host lanes and video tracks' rows): 0, kLaneHitKeyframe or kLaneHitRow,
// remembered for the cursor; a hit keyframe's tooltip goes to the strip
// (its interpolation on host lanes; on video rows the row's name, or the
// names of every row with a keyframe at that time in a collapsed lane, then
// "at" and the time).
int KeyframeRows_EventAreaHit(TrackViewContext* ctx, int trackIndex, int x, int y);
// The cursor of the last lane hit: moving a keyframe, adding one (Shift on an
// expanded row), else the arrow.
LPCWSTR KeyframeRows_EventAreaCursor(TrackViewContext* ctx, int part);
// Draws every visible track's keyframe lanes.
void KeyframeRows_Paint(TrackViewContext* ctx, HDC dc, const RECT* clip);
// Mouse messages of the event area; true when the lanes took the message.
bool KeyframeRows_OnMouse(TrackViewContext* ctx, UINT message, WPARAM keys, LPARAM point);
