// The job manager as the media records' job service (media/mediajobs.h).
#pragma once

#include "media/mediajobs.h"

IMediaJobs* JobManager_MediaService();
