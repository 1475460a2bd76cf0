// Playback segment rebuilds and project length updates: time per rebuild of a
// long track with crossfades and nested events.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "bench/benchutil.h"
#include "model/core/event.h"
#include "model/edit/eventedit.h"
#include "model/core/playbacksegments.h"
#include "model/core/project.h"
#include "model/core/projectlength.h"
#include "model/core/track.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

// Fills a track with overlapping and nested events, then times its first segment build, plain
// rebuilds, rebuilds with fade adjustment, and moves of the last event with a length update. The
// order matters: the plain rebuilds find nothing changed only because the first build has already
// run. Figures are reported against the number of events actually added.
constexpr int64_t kSecond = 10000000;

}  // namespace

int main() {
  QZPROJECT* project = Project_Create(FALSE, 0);
  if (!project) return 1;
  QZTRACK* track = nullptr;
  if (FAILED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, nullptr, FALSE))) return 1;
  // Events every 3 s, 4 s long (1 s crossfades), and every tenth holds a short nested event.
  constexpr int kEvents = 20000;
  int count = 0;
  for (int i = 0; i < kEvents; ++i) {
    QZEVENT* event = nullptr;
    if (FAILED(Track_AddEvent(&event, project, track, i * 3 * kSecond, 4 * kSecond))) return 1;
    ++count;
    // For i = 10 the outer event runs from 30 s to 34 s and the nested one from 31 s to 31.5 s,
    // just after the crossfade with event 9 ends. A nested event that cannot be added is left out
    // of the count, which is 22,000 when all succeed.
    if (i % 10 == 0 && SUCCEEDED(Track_AddEvent(&event, project, track, i * 3 * kSecond + kSecond, kSecond / 2)))
      ++count;
  }
  double t0 = bench::WallSeconds();
  Track_RebuildPlaybackSegments(track, FALSE, FALSE);
  bench::ReportPerEvent("first build (crossfades applied)", bench::WallSeconds() - t0, 1, count);

  constexpr int kRounds = 50;
  t0 = bench::WallSeconds();
  for (int r = 0; r < kRounds; ++r) Track_RebuildPlaybackSegments(track, FALSE, FALSE);
  bench::ReportPerEvent("rebuild, nothing changed", bench::WallSeconds() - t0, kRounds, count);

  t0 = bench::WallSeconds();
  for (int r = 0; r < kRounds; ++r) Track_UpdatePlaybackSegments(track, FALSE);
  bench::ReportPerEvent("rebuild with fade adjustment", bench::WallSeconds() - t0, kRounds, count);

  QZEVENT* last = *QzList_Item<QZEVENT*>(track->events, track->events->count - 1);
  t0 = bench::WallSeconds();
  for (int r = 0; r < kRounds; ++r) {
    // The start is read afresh each round, so the event swings between 59,997 s and 59,998 s and
    // the track's end differs at each length update.
    Event_Move(project, last, last->start + (r % 2 ? -kSecond : kSecond), nullptr, FALSE);
    Project_UpdateLength(project, FALSE, FALSE);
  }
  bench::ReportPerEvent("move one event and update the project length", bench::WallSeconds() - t0, kRounds, count);
  std::printf("segments %d, track end %.1f s\n", track->playbackSegments->count,
              static_cast<double>(track->endTime) / kSecond);
  Project_Destroy(project, TRUE, TRUE);
  return 0;
}
