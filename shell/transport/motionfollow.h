// The Track Motion and Event Pan/Crop windows follow the main timeline's
// cursor while the keyframe strips' follow setting is on (the strips' sync
// button, "keyframe sync cursor"): the track motion window's cursor becomes
// the timeline time, the pan/crop window's the time within its event (held
// to the event).
//
// While the timeline plays or records, the same setting makes the keyframe
// windows follow the played position: the Video FX window's strip, the Track
// Motion and the Event Pan/Crop windows move to it at each turn of the
// automation display (at most once per "Automation GUI update period (ms)").
#pragma once

#include <cstdint>

void MotionWindows_FollowCursor(int64_t cursor);
// The played position's turn; nothing while the follow setting is off.
void KeyframeWindows_FollowPlayPosition(int64_t position);
