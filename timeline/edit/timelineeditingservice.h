// The main timeline's implementation of the editing service the strip's panes
// ask (timeline/view/layout/timelineediting.h): its snapping and the key trim of the
// focus edge. MainTimeline_Create installs it.
#pragma once

#include "timeline/view/layout/timelineediting.h"

// The service (static).
ITimelineEditing* MainTimeline_EditingService();
