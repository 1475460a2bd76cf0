#include "audio/engine/metronomebeats.h"

#include <cmath>
#include <vector>

#include "framework/appprefs.h"

namespace {

constexpr double kBeatSecondsPerMinute = 60.0;
constexpr double kBeatSecondsPerMicrosecond = 1e-6;

bool ValidTempo(double tempo) { return tempo > 0.0 && std::isfinite(tempo); }

HRESULT Store(MetronomeBeats* beats, const std::vector<MetronomeTempoStep>& steps) {
  auto* copy = static_cast<MetronomeTempoStep*>(App_AllocZeroed(steps.size() * sizeof(MetronomeTempoStep)));
  if (!copy) return E_OUTOFMEMORY;
  for (size_t i = 0; i < steps.size(); ++i) copy[i] = steps[i];
  beats->steps = copy;
  beats->count = int32_t(steps.size());
  return S_OK;
}

// The step in force at `beat`: the last that starts at or before it (the first for negative beats).
const MetronomeTempoStep* StepAt(const MetronomeBeats* beats, double beat) {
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
  MetronomeBeats_Free(beats);
  if (!ValidTempo(tempo)) return E_INVALIDARG;
  std::vector<MetronomeTempoStep> steps;
  try {
    steps.push_back({0.0, 0.0, kBeatSecondsPerMinute / tempo});
    const int32_t count = map && map->division ? TempoMap_GetPointCount(map) : 0;
    for (int32_t i = 0; i < count; ++i) {
      const QZTEMPOPOINT* p = TempoMap_GetPoint(map, i);
      // The project's tempo (the Ruler page's) holds at the start: a point there adds nothing.
      if (!p || !p->tempo || p->tick <= 0) continue;
      const double beat = double(p->tick) / map->division;
      const double perBeat = p->tempo * kBeatSecondsPerMicrosecond;
      const MetronomeTempoStep last = steps.back();
      if (beat <= last.beat) continue;  // the map keeps its points sorted: none to place
      steps.push_back({beat, last.seconds + (beat - last.beat) * last.secondsPerBeat, perBeat});
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return Store(beats, steps);
}

void MetronomeBeats_Free(MetronomeBeats* beats) {
  if (!beats) return;
  App_FreeZeroed(beats->steps);
  beats->steps = nullptr;
  beats->count = 0;
}

bool MetronomeBeats_Same(const MetronomeBeats* a, const MetronomeBeats* b) {
  if (!a || !b || a->count != b->count) return false;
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
  int64_t beat = int64_t(std::floor(s.beat + (seconds - s.seconds) / s.secondsPerBeat));
  // The division may land a hair either side of a beat: settle on the beat's own time.
  while (MetronomeBeats_Seconds(beats, beat) > seconds) --beat;
  while (MetronomeBeats_Seconds(beats, beat + 1) <= seconds) ++beat;
  return beat;
}

int64_t MetronomeBeats_Sample(const MetronomeBeats* beats, int64_t beat, double rulerSamples, uint32_t rate) {
  return std::llround(rulerSamples + MetronomeBeats_Seconds(beats, beat) * rate);
}
