// Post-edit ripple: time per ripple of a long track, with and without the
// envelope points and keyframes after the pivot, and per shuffle.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "bench/benchproject.h"
#include "bench/benchutil.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/edit/ripple.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

// Times ripples from the middle of one long audio track, then shuffles of its first event. All
// stages share one project, so each starts from the layout the one before left. A failed ripple or
// shuffle ends the run with exit code 1.
constexpr int64_t kSecond = 10000000;

}  // namespace

int main() {
  QZPROJECT* project = Project_Create(FALSE, 0);
  if (!project) return 1;
  constexpr int kEvents = 20000;
  QZTRACK* track = bench::AddTrackOfEvents(project, QZTRACK_AUDIO, kEvents, [](int i) {
    return std::pair<int64_t, int64_t>{i * 3 * kSecond, 2 * kSecond};
  });
  if (!track) return 1;
  std::vector<tQZENVELOPE_PT> points;
  // One point every 30 s reaches 59,970 s, so half of them lie at or after the ripple pivot.
  for (int i = 0; i < 2000; ++i) points.push_back(tQZENVELOPE_PT{i * 30 * kSecond, 1.0f, 1, {}, 0});
  EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, 0, 2, 1, 0, static_cast<int32_t>(points.size()),
                   points.data());

  constexpr int kRounds = 20;
  struct Case {
    const char* name;
    uint32_t flags;
  } const cases[] = {
      {"ripple the affected track, events only", QZRIPPLE_MODE_AFFECTED | QZRIPPLE_EVENTS_ONLY},
      {"ripple the affected track with 2000 envelope points", QZRIPPLE_MODE_AFFECTED},
  };
  for (const Case& c : cases) {
    double t0 = bench::ThreadSeconds();
    for (int r = 0; r < kRounds; ++r) {
      // Half of the events move, alternately later and back.
      const int64_t delta = r % 2 ? -kSecond : kSecond;
      // The pivot is 20000 * 3 / 2 = 30,000 s, where event 10,000 starts. Twenty rounds of +1 s
      // and -1 s cancel out, so both cases meet the same layout.
      Project_RecordRippleEdit(project, track, kEvents * 3 * kSecond / 2, kEvents * 3 * kSecond / 2, delta, FALSE, 0,
                               FALSE);
      RippleRunArgs args{project, 0, c.flags | QZRIPPLE_FINISH, -1, 0};
      if (FAILED(Project_RunRipple(&args))) return 1;
    }
    bench::ReportPerEvent(c.name, bench::ThreadSeconds() - t0, kRounds, kEvents);
  }

  double t0 = bench::ThreadSeconds();
  for (int r = 0; r < kRounds; ++r) {
    // Fetched anew each round, as a shuffle changes which event is first; 3.5 s falls inside the
    // second event, 3 s to 5 s.
    QZEVENT* first = *QzList_Item<QZEVENT*>(track->events, 0);
    if (FAILED(Project_ShuffleEvent(project, first, 3 * kSecond + kSecond / 2, FALSE))) return 1;
  }
  bench::ReportPerEvent("shuffle the first event past the second", bench::ThreadSeconds() - t0, kRounds, kEvents);
  Project_Destroy(project, TRUE, FALSE);
  return 0;
}
