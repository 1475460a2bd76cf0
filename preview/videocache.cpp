/*
 * Forwards to the thumbnail cache, which keeps the pause count, so that pauses nest.
 */
#include "preview/videocache.h"

#include "timeline/view/paint/thumbnailcache.h"

void VideoCacheWorker_Pause() { VideoThumbs_PauseWorker(); }

void VideoCacheWorker_Resume() { VideoThumbs_ResumeWorker(); }

long VideoCache_PauseCount() { return VideoThumbs_WorkerPauseCount(); }
