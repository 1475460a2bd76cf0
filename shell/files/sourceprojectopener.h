// The frame's side of the timeline's and the media menu's Edit Source Project
// and of the timeline drop menu's Open Project: the project opens as File >
// Open opens a project (the user asked first to save the current one; the
// load runs as a queued job).
#pragma once

#include "timeline/edit/openers/sourceproject.h"

struct IMediaPoolProjectOpener;

// The openers start-up installs (static).
ITrackViewProjectOpener* SourceProjectOpener_ForTimeline();
IMediaPoolProjectOpener* SourceProjectOpener_ForMediaPool();
