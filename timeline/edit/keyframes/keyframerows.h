// The keyframe rows of the main timeline's tracks: the lanes under a track's
// events that show the keyframes of its effects, motion and compositing (the
// model's track keyframe rows), drawn with the keyframe strip's marks, and
// their mouse: a click selects a keyframe, a drag moves it as one undo step,
// a double click on a row adds one.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/view/layout/trackviewtypes.h"

// Undo operations of the lanes' edits.
enum : int {
  kUndoOpInsertKeyframe = 16141,
  kUndoOpMoveKeyframe = 16143,
};

struct KeyframeLaneHit {
  int track;
  int row;    // the model's row of the track
  int index;  // the keyframe in the row; -1 on an empty spot
};

// The lanes of track `index` (empty when the track shows none).
bool KeyframeRows_LaneRect(const TrackViewContext* ctx, int index, RECT* lane);
// The track row and keyframe under the point; false outside every lane.
bool KeyframeRows_HitTest(const TrackViewContext* ctx, int x, int y, KeyframeLaneHit* hit);
// Draws every visible track's keyframe lanes.
void KeyframeRows_Paint(TrackViewContext* ctx, HDC dc, const RECT* clip);
// Mouse messages of the event area; true when the lanes took the message.
bool KeyframeRows_OnMouse(TrackViewContext* ctx, UINT message, WPARAM keys, LPARAM point);
