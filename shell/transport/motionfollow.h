// The Track Motion and Event Pan/Crop windows follow the main timeline's
// cursor: the track motion window's cursor becomes the timeline time, the
// pan/crop window's the time within its event (while the cursor is on it).
#pragma once

#include <cstdint>

void MotionWindows_FollowCursor(int64_t cursor);
