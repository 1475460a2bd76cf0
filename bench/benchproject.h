// Builds the projects the benchmark programs time: tracks filled with events
// whose places a callback gives, so that each program says only its layout.
#pragma once

#include <windows.h>

#include <cstdint>
#include <utility>

#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"

namespace bench {

// Appends a track of `type` with `count` events; `place(i)` gives event i's
// start and length. Null when the track or an event cannot be added.
template <typename Place>
QZTRACK* AddTrackOfEvents(QZPROJECT* project, int type, int count, Place place, const wchar_t* name = nullptr) {
  QZTRACK* track = nullptr;
  if (FAILED(Project_AddTrack(&track, project, type, -1, name, FALSE))) return nullptr;
  for (int i = 0; i < count; ++i) {
    const std::pair<int64_t, int64_t> span = place(i);
    QZEVENT* event = nullptr;
    if (FAILED(Track_AddEvent(&event, project, track, span.first, span.second))) return nullptr;
  }
  return track;
}

}  // namespace bench
