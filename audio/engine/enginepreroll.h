// Disk read-ahead of the engine mixer: the blocks of event media the next
// chunk will read are requested without waiting, so that the disk reader
// loads them while the current chunk is mixed.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "audio/engine/diskreader.h"
#include "audio/engine/mixplan.h"

// Requests the blocks covering the media frames that the listed tracks'
// unmuted events play in [position, position + frames); returns the requests
// issued. A request the reader refuses ends the read-ahead of that event.
int32_t EnginePreroll_Issue(const MixPlan& plan, const std::vector<int32_t>& tracks, DiskReader* reader,
                            int64_t position, int32_t frames);
