// Playback segment rebuilds and project length updates: time per rebuild of a
// long track with crossfades and nested events.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "model/event.h"
#include "model/eventedit.h"
#include "model/playbacksegments.h"
#include "model/project.h"
#include "model/projectlength.h"
#include "model/track.h"

namespace {

constexpr int64_t kSecond = 10000000;

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void Report(const char* what, double seconds, int64_t calls, int events) {
  const double perCall = seconds / static_cast<double>(calls);
  std::printf("%-56s %10.1f us  %8.1f ns/event\n", what, perCall * 1e6, perCall * 1e9 / events);
}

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
    if (i % 10 == 0 && SUCCEEDED(Track_AddEvent(&event, project, track, i * 3 * kSecond + kSecond, kSecond / 2)))
      ++count;
  }
  double t0 = Now();
  Track_RebuildPlaybackSegments(track, FALSE, FALSE);
  Report("first build (crossfades applied)", Now() - t0, 1, count);

  constexpr int kRounds = 50;
  t0 = Now();
  for (int r = 0; r < kRounds; ++r) Track_RebuildPlaybackSegments(track, FALSE, FALSE);
  Report("rebuild, nothing changed", Now() - t0, kRounds, count);

  t0 = Now();
  for (int r = 0; r < kRounds; ++r) Track_UpdatePlaybackSegments(track, FALSE);
  Report("rebuild with fade adjustment", Now() - t0, kRounds, count);

  QZEVENT* last = *QzList_Item<QZEVENT*>(track->events, track->events->count - 1);
  t0 = Now();
  for (int r = 0; r < kRounds; ++r) {
    Event_Move(project, last, last->start + (r % 2 ? -kSecond : kSecond), nullptr, FALSE);
    Project_UpdateLength(project, FALSE, FALSE);
  }
  Report("move one event and update the project length", Now() - t0, kRounds, count);
  std::printf("segments %d, track end %.1f s\n", track->playbackSegments->count,
              static_cast<double>(track->endTime) / kSecond);
  Project_Destroy(project, TRUE, TRUE);
  return 0;
}
