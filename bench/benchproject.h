// Builds the projects the benchmark programs time: tracks filled with events
// whose places a callback gives, so that each program says only its layout,
// and a project of tracks whose events each hold a take of their media.
#pragma once

#include <windows.h>

#include <cstdint>
#include <utility>

#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/edit/takeedit.h"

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

// `tracks` tracks, audio and video in turn, each with `eventsPerTrack`
// back-to-back events of one second; every event holds one take of its
// track's own source media (C:\media\sourceNNN.wav or .avi) at its own
// time. Null when a part cannot be added.
inline QZPROJECT* BuildProjectOfTakes(int tracks, int eventsPerTrack) {
  constexpr int64_t kEventLength = 10000000;  // 1 s
  QZPROJECT* project = Project_Create(FALSE, 0);
  if (!project) return nullptr;
  auto fail = [project]() -> QZPROJECT* {
    Project_Destroy(project, TRUE, TRUE);
    return nullptr;
  };
  for (int t = 0; t < tracks; ++t) {
    const int type = t % 2 ? QZTRACK_VIDEO : QZTRACK_AUDIO;
    QZTRACK* track = nullptr;
    if (FAILED(Project_AddTrack(&track, project, type, -1, L"Track", FALSE))) return fail();
    wchar_t path[64];
    wsprintfW(path, L"C:\\media\\source%03d.%s", t, type == QZTRACK_VIDEO ? L"avi" : L"wav");
    QZMEDIA* media = nullptr;
    if (FAILED(project->mediaList.FindOrCreateByPath(path, &media))) return fail();
    if (!media->streamCount) media->AddStream(type, 2 * eventsPerTrack * kEventLength);
    for (int e = 0; e < eventsPerTrack; ++e) {
      QZEVENT* event = nullptr;
      if (FAILED(Track_AddEvent(&event, project, track, e * kEventLength, kEventLength))) return fail();
      QZTAKE pattern{};
      pattern.offset = e * kEventLength;
      pattern.length = kEventLength;
      if (FAILED(Event_AddTake(project, event, media, &pattern, TRUE, TRUE))) return fail();
    }
  }
  return project;
}

}  // namespace bench
