/*
 * Turns a tempo, and a tempo map if there is one, into sorted tempo and meter steps, then answers
 * timing and accent queries from them. MetronomeBeats_TakeMap gathers the steps in vectors, each
 * start time worked out from the step before, and Store copies them into memory the struct owns
 * until MetronomeBeats_Free. The struct must be zeroed or already filled before the first build,
 * because building frees what it holds. Queries only read it.
 */
#include "audio/engine/metronomebeats.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/appprefs.h"

namespace {

constexpr double kBeatSecondsPerMinute = 60.0;
constexpr double kBeatSecondsPerMicrosecond = 1e-6;

bool ValidTempo(double tempo) { return tempo > 0.0 && std::isfinite(tempo); }

constexpr int64_t kQuartersPerWholeNote = 4;

// The % operator keeps the sign of the dividend: -1 % 4 is -1, which becomes 3 here. Beats before
// measure 1 thus stay on the same accent grid. `length` must be positive.
int64_t FloorMod(int64_t v, int64_t length) {
  const int64_t r = v % length;
  return r < 0 ? r + length : r;
}

// Allocates room for at least one item, so null means a failed allocation even for an empty
// vector.
template <typename T>
T* Copy(const std::vector<T>& items) {
  auto* copy = static_cast<T*>(App_AllocZeroed(std::max<size_t>(items.size(), 1) * sizeof(T)));
  if (!copy) return nullptr;
  for (size_t i = 0; i < items.size(); ++i) copy[i] = items[i];
  return copy;
}

// Makes both copies before touching `beats`, so a failed allocation leaves the struct as it was
// and leaks neither copy.
HRESULT Store(MetronomeBeats* beats, const std::vector<MetronomeTempoStep>& steps,
              const std::vector<MetronomeMeterStep>& meters, int64_t ticksPerBeat) {
  MetronomeTempoStep* stepCopy = Copy(steps);
  MetronomeMeterStep* meterCopy = meters.empty() ? nullptr : Copy(meters);
  if (!stepCopy || (!meters.empty() && !meterCopy)) {
    App_FreeZeroed(stepCopy);
    App_FreeZeroed(meterCopy);
    return E_OUTOFMEMORY;
  }
  beats->steps = stepCopy;
  beats->count = int32_t(steps.size());
  beats->meters = meterCopy;
  beats->meterCount = int32_t(meters.size());
  beats->ticksPerBeat = meters.empty() ? 0 : ticksPerBeat;
  return S_OK;
}

// A meter word's measure in ticks (numerator x 4 / denominator quarters), 0 for a word without both halves.
int64_t MeasureTicks(uint32_t meter, uint32_t division) {
  // The low half is the numerator, the high half the denominator: 6 and 8 at 960 ticks a quarter
  // give 6 x 4 x 960 / 8 = 2880 ticks.
  const int64_t numerator = meter & 0xFFFF, denominator = meter >> 16;
  if (!numerator || !denominator) return 0;
  return numerator * kQuartersPerWholeNote * division / denominator;
}

// The step in force at `beat`: the last that starts at or before it (the first for negative beats).
const MetronomeTempoStep* StepAt(const MetronomeBeats* beats, double beat) {
  // Needs at least one step. Rounding `mid` up makes `lo = mid` advance; with lo 0 and hi 1,
  // rounding down would loop forever.
  int32_t lo = 0, hi = beats->count - 1;
  while (lo < hi) {
    const int32_t mid = (lo + hi + 1) / 2;
    if (beats->steps[mid].beat <= beat) lo = mid;
    else hi = mid - 1;
  }
  return &beats->steps[lo];
}

}  // namespace

HRESULT MetronomeBeats_SetConstant(MetronomeBeats* beats, double tempo) { return MetronomeBeats_TakeMap(beats, tempo, nullptr); }

HRESULT MetronomeBeats_TakeMap(MetronomeBeats* beats, double tempo, const QZTEMPOMAP* map) {
  if (!beats) return E_POINTER;
  // Freed before the tempo is checked, so a rejected tempo leaves the struct empty, not holding
  // the old steps.
  MetronomeBeats_Free(beats);
  if (!ValidTempo(tempo)) return E_INVALIDARG;
  std::vector<MetronomeTempoStep> steps;
  std::vector<MetronomeMeterStep> meters;
  try {
    steps.push_back({0.0, 0.0, kBeatSecondsPerMinute / tempo});
    // A null map or a zero division counts as no points, which also keeps the divisions by
    // `division` below from dividing by zero.
    const int32_t count = map && map->division ? TempoMap_GetPointCount(map) : 0;
    for (int32_t i = 0; i < count; ++i) {
      const QZTEMPOPOINT* p = TempoMap_GetPoint(map, i);
      // The project's tempo (the Ruler page's) holds at the start: a point there adds nothing.
      if (!p || p->tick <= 0) continue;
      // So does its meter: a meter point there adds nothing either.
      if (const int64_t measure = MeasureTicks(p->meter, map->division); measure > 0)
        meters.push_back({p->tick, measure});
      // A point may carry a meter alone, so its meter is taken before this skip.
      if (!p->tempo) continue;
      const double beat = double(p->tick) / map->division;
      const double perBeat = p->tempo * kBeatSecondsPerMicrosecond;
      const MetronomeTempoStep last = steps.back();
      if (beat <= last.beat) continue;  // the map keeps its points sorted: none to place
      // From 0.5 s a beat, a point at tick 1920 with division 960 and tempo 400000 starts at beat
      // 2, second 0 + 2 x 0.5 = 1.0, with 0.4 s a beat from there.
      steps.push_back({beat, last.seconds + (beat - last.beat) * last.secondsPerBeat, perBeat});
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return Store(beats, steps, meters, map ? map->division : 0);
}

void MetronomeBeats_Free(MetronomeBeats* beats) {
  if (!beats) return;
  App_FreeZeroed(beats->steps);
  App_FreeZeroed(beats->meters);
  beats->steps = nullptr;
  beats->count = 0;
  beats->meters = nullptr;
  beats->meterCount = 0;
  beats->ticksPerBeat = 0;
}

// Compares doubles exactly, with no tolerance. Two empty structs are the same, but a null on
// either side gives false.
bool MetronomeBeats_Same(const MetronomeBeats* a, const MetronomeBeats* b) {
  if (!a || !b || a->count != b->count || a->meterCount != b->meterCount) return false;
  if (a->meterCount && a->ticksPerBeat != b->ticksPerBeat) return false;
  for (int32_t i = 0; i < a->meterCount; ++i)
    if (a->meters[i].tick != b->meters[i].tick || a->meters[i].measureTicks != b->meters[i].measureTicks) return false;
  for (int32_t i = 0; i < a->count; ++i) {
    const MetronomeTempoStep &x = a->steps[i], &y = b->steps[i];
    if (x.beat != y.beat || x.seconds != y.seconds || x.secondsPerBeat != y.secondsPerBeat) return false;
  }
  return true;
}

double MetronomeBeats_Seconds(const MetronomeBeats* beats, int64_t beat) {
  if (!beats || beats->count <= 0) return 0.0;
  const MetronomeTempoStep* s = StepAt(beats, double(beat));
  return s->seconds + (double(beat) - s->beat) * s->secondsPerBeat;
}

int64_t MetronomeBeats_BeatAt(const MetronomeBeats* beats, double seconds) {
  if (!beats || beats->count <= 0) return 0;
  int32_t i = beats->count - 1;
  while (i > 0 && beats->steps[i].seconds > seconds) --i;
  const MetronomeTempoStep& s = beats->steps[i];
  // A first estimate only: the loops below correct it with MetronomeBeats_Seconds, so both
  // functions agree on where each beat starts.
  int64_t beat = int64_t(std::floor(s.beat + (seconds - s.seconds) / s.secondsPerBeat));
  // The division may land a hair either side of a beat: settle on the beat's own time.
  while (MetronomeBeats_Seconds(beats, beat) > seconds) --beat;
  while (MetronomeBeats_Seconds(beats, beat + 1) <= seconds) ++beat;
  return beat;
}

int64_t MetronomeBeats_Sample(const MetronomeBeats* beats, int64_t beat, double rulerSamples, uint32_t rate) {
  // Rounds once, after adding the fractional ruler position: beat 3 at 1.4 s, ruler 0 and rate
  // 44100 gives sample 61740.
  return std::llround(rulerSamples + MetronomeBeats_Seconds(beats, beat) * rate);
}

bool MetronomeBeats_IsAccent(const MetronomeBeats* beats, int64_t beat, int32_t beatsPerMeasure) {
  const int64_t tick = beats && beats->meterCount > 0 ? beat * beats->ticksPerBeat : 0;
  if (!beats || beats->meterCount <= 0 || tick < beats->meters[0].tick)
    return beatsPerMeasure > 0 && FloorMod(beat, beatsPerMeasure) == 0;
  // The check above ensures `tick` is not before the first meter point, so the search stops at
  // index 0 at the latest.
  int32_t i = beats->meterCount - 1;
  while (beats->meters[i].tick > tick) --i;
  const MetronomeMeterStep& m = beats->meters[i];
  // A measure may start between beats. With 960 ticks a beat and measures of 3360 from tick 3840,
  // the second starts at 7200; beat 8 (tick 7680) leaves 480, under 960, and is accented, while
  // beat 7 leaves 2880 and is not.
  return (tick - m.tick) % m.measureTicks < beats->ticksPerBeat;
}
