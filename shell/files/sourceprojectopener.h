// The frame's side of the timeline's Edit Source Project and of its drop
// menu's Open Project: the project opens as File > Open opens a project (the
// user asked first to save the current one; the load runs as a queued job).
#pragma once

#include "timeline/edit/openers/sourceproject.h"

// The opener start-up installs (static).
ITrackViewProjectOpener* SourceProjectOpener_ForTimeline();
