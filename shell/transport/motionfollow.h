// The Track Motion and Event Pan/Crop windows follow the main timeline's
// cursor while the keyframe strips' follow setting is on (the strips' sync
// button, "keyframe sync cursor"): the track motion window's cursor becomes
// the timeline time, the pan/crop window's the time within its event (held
// to the event).
#pragma once

#include <cstdint>

void MotionWindows_FollowCursor(int64_t cursor);
