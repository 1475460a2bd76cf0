// Times the project model at scale: building a project of many tracks and
// events, finding events by time, splitting events and destroying the project.
// Each figure is printed for a quarter, half and the full size so that its
// growth can be read off.
#include <windows.h>

#include <cstdio>
#include <cstdint>
#include <random>
#include <vector>

#include "bench/benchutil.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/timemapping.h"
#include "model/core/track.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/edit/eventsplit.h"

namespace {

// Run does one whole cycle on its own project: it fills the tracks with events laid end to end
// from time 0, looks up random times, halves random events, then destroys everything. The stages
// depend on that order, since lookups rely on the gapless layout that splitting works on
// afterwards. main repeats the cycle at three sizes. The track count stays fixed, so growth shows
// the effect of longer event lists and not of more tracks.
constexpr int kTracks = 200;
constexpr int kEventsPerTrack = 5000;
constexpr int kLookups = 1000000;
constexpr int kSplits = 10000;
constexpr int64_t kEventLength = 10000000;  // 1 s

int Run(int eventsPerTrack, int lookups, int splits) {
  // The fixed seed gives the same places and split choices on every run, so timings can be
  // compared.
  std::mt19937_64 random(42);
  double t0 = bench::WallSeconds();
  QZPROJECT* project = Project_Create(FALSE, 0);
  if (!project) return 1;
  for (int t = 0; t < kTracks; ++t) {
    QZTRACK* track = nullptr;
    if (FAILED(Project_AddTrack(&track, project, t % 2 ? QZTRACK_VIDEO : QZTRACK_AUDIO, -1, nullptr, FALSE))) return 1;
    for (int e = 0; e < eventsPerTrack; ++e) {
      QZEVENT* event = nullptr;
      // Event e starts where event e - 1 ends, leaving no gap a lookup could fall into.
      if (FAILED(Track_AddEvent(&event, project, track, e * kEventLength, kEventLength))) return 1;
    }
  }
  double t1 = bench::WallSeconds();

  // The random places are drawn before the clock starts.
  int64_t end = static_cast<int64_t>(eventsPerTrack) * kEventLength;
  std::vector<QZTRACK*> tracks(lookups);
  std::vector<int64_t> times(lookups);
  for (int i = 0; i < lookups; ++i) {
    tracks[i] = *QzList_Item<QZTRACK*>(project->tracks, static_cast<int>(random() % kTracks));
    // Times stay below the end: 5000 events give 0 to 49,999,999,999, all inside some event.
    times[i] = static_cast<int64_t>(random() % static_cast<uint64_t>(end));
  }
  int found = 0;
  double t1b = bench::WallSeconds();
  for (int i = 0; i < lookups; ++i) found += Track_FindEventAtTime(tracks[i], times[i]) != nullptr;
  double t2 = bench::WallSeconds();

  int splitCount = 0;
  for (int i = 0; i < splits; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, static_cast<int>(random() % kTracks));
    // The count is read afresh each time because earlier splits lengthen the list.
    QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, static_cast<int>(random() % track->events->count));
    // A length of 1 halves to 0, which would put the split on the event's own start.
    if (event->length < 2) continue;
    QZEVENT* right = nullptr;
    splitCount += Event_SplitAt(project, event, event->start + event->length / 2, 0, TRUE, &right, 0, 1) == S_OK;
  }
  double t3 = bench::WallSeconds();
  Project_Destroy(project, TRUE, TRUE);
  double t4 = bench::WallSeconds();

  long long events = static_cast<long long>(kTracks) * eventsPerTrack;
  std::printf("%d tracks x %d events (%lld events, %u bytes each)\n", kTracks, eventsPerTrack, events,
              static_cast<unsigned>(sizeof(QZEVENT)));
  std::printf("  create:         %8.1f ms  (%.3f us per event)\n", (t1 - t0) * 1e3, (t1 - t0) * 1e6 / events);
  std::printf("  find by time:   %8.1f ms  (%.3f us per lookup, %d of %d found)\n", (t2 - t1b) * 1e3,
              (t2 - t1b) * 1e6 / lookups, found, lookups);
  std::printf("  split:          %8.1f ms  (%.3f us per split, %d splits)\n", (t3 - t2) * 1e3,
              (t3 - t2) * 1e6 / (splitCount ? splitCount : 1), splitCount);
  // Each successful split leaves one more event to destroy.
  std::printf("  destroy:        %8.1f ms  (%.3f us per event)\n", (t4 - t3) * 1e3,
              (t4 - t3) * 1e6 / (events + splitCount));
  // A single missed lookup fails the run with 2, apart from the 1 for a failed setup.
  return found == lookups ? 0 : 2;
}

}  // namespace

int main() {
  int result = 0;
  for (int scale : {4, 2, 1})
    result |= Run(kEventsPerTrack / scale, kLookups / scale, kSplits / scale);
  return result;
}
