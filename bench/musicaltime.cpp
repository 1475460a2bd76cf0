// The MIDI engine's musical-time service: 1,000,000 conversions from project
// time to ticks at 960 per quarter and back, over a project whose tempo map
// has a tempo point every bar for 100 bars. The goal: 50 ms or less for the
// million.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "bench/benchutil.h"
#include "framework/appprefs.h"
#include "midi/timeservice.h"
#include "model/core/project.h"
#include "model/core/tempomap.h"
#include "model/lifecycle/projectlifecycle.h"

int main() {
  QZPROJECT* project = Project_Create(TRUE, 0);
  if (!project) return 1;
  App_CurrentProject = project;
  for (int bar = 1; bar <= 100; ++bar)
    TempoMap_SetPoint(&project->tempoMap, bar * 4LL * 24576, 400000 + 1000 * (bar % 50), 0, 0, 0);
  TempoMap_Recompute(&project->tempoMap, TRUE);
  IMIDIClassHostHelper* helper = nullptr;
  if (FAILED(MIDIHelper_Create(&helper))) return 1;
  constexpr int kCalls = 1000000;
  constexpr int64_t kSpan = 600000000LL * 3;  // three minutes
  volatile int64_t sink = 0;
  const double start = bench::WallSeconds();
  for (int i = 0; i < kCalls / 2; ++i) {
    LONGLONG ticks = 0, time = 0;
    helper->TimeToTicks(960, (i * 7919LL) % kSpan, &ticks);
    helper->TicksToTime(960, ticks, &time);
    sink = sink + time;
  }
  const double seconds = bench::WallSeconds() - start;
  std::printf("musical-time service: %d conversions in %.1f ms (goal 50 ms)\n", kCalls, seconds * 1000.0);
  // The tempo map's own conversions, the floor of the service's cost.
  const double mapStart = bench::WallSeconds();
  for (int i = 0; i < kCalls / 2; ++i) {
    const int64_t ticks = TempoMap_TimeToTicks(&project->tempoMap, (i * 7919LL) % kSpan);
    sink = sink + TempoMap_TicksToTime(&project->tempoMap, ticks);
  }
  std::printf("the tempo map alone (24,576 per quarter): %d conversions in %.1f ms\n", kCalls,
              (bench::WallSeconds() - mapStart) * 1000.0);
  helper->Release();
  App_CurrentProject = nullptr;
  Project_Destroy(project, TRUE, TRUE);
  return 0;
}
