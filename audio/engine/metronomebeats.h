// Where the metronome's beats fall: the exact time of every beat from the
// time at which measure 1 begins, over the tempo in force at each beat (one
// tempo throughout, or the tempo points of the project's tempo map, a beat
// being a quarter of the map). Each beat's click starts on the sample nearest
// that exact time, worked out for the beat itself and never summed from the
// beats before it, so clicks keep to the tempo over any length of playback
// whatever the rate divides into. Which beats open a measure (the accent)
// follows the project's beats per measure up to the map's first meter point
// and the meter points of the map from there.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/core/tempomap.h"

// From `beat` on (until the next step) a beat lasts `secondsPerBeat`; the
// step's first beat falls `seconds` after measure 1 begins.
struct MetronomeTempoStep {
  double beat;
  double seconds;
  double secondsPerBeat;
};

// From `tick` on (until the next meter point) a measure lasts `measureTicks`;
// a meter point opens a measure of its own.
struct MetronomeMeterStep {
  int64_t tick;
  int64_t measureTicks;
};

struct MetronomeBeats {
  MetronomeTempoStep* steps;  // sorted by beat; steps[0] starts at beat 0
  int32_t count;
  MetronomeMeterStep* meters;  // sorted by tick, all after measure 1 begins; none: one meter throughout
  int32_t meterCount;
  int64_t ticksPerBeat;  // the map's ticks a quarter (a beat), with meters
};

// One tempo (beats per minute) throughout. E_INVALIDARG for a tempo that is
// not positive and finite, E_OUTOFMEMORY; `beats` is left empty on failure.
HRESULT MetronomeBeats_SetConstant(MetronomeBeats* beats, double tempo);
// The tempo before the map's first tempo point is `tempo` (the project's
// tempo, which also holds at tick 0); each tempo point of the map after tick 0
// starts a step. Each meter point after tick 0 (numerator and denominator both
// set) starts a meter step of numerator x 4 / denominator beats a measure.
HRESULT MetronomeBeats_TakeMap(MetronomeBeats* beats, double tempo, const QZTEMPOMAP* map);
void MetronomeBeats_Free(MetronomeBeats* beats);
// Whether both place every beat and accent alike (the same steps and meters).
bool MetronomeBeats_Same(const MetronomeBeats* a, const MetronomeBeats* b);

// Seconds from measure 1 to beat `beat` (negative beats count back at the first tempo).
double MetronomeBeats_Seconds(const MetronomeBeats* beats, int64_t beat);
// The last beat at or before `seconds` from measure 1.
int64_t MetronomeBeats_BeatAt(const MetronomeBeats* beats, double seconds);
// The sample (at `rate`) on which beat `beat` starts, measure 1 beginning at
// `rulerSamples` (exact, possibly between samples): the nearest to the beat's time.
int64_t MetronomeBeats_Sample(const MetronomeBeats* beats, int64_t beat, double rulerSamples, uint32_t rate);
// Whether beat `beat` is the first beat of its measure: of every
// `beatsPerMeasure` beats from measure 1 before the first meter point; from a
// meter point on, the first beat at or after the start of each of its measures.
bool MetronomeBeats_IsAccent(const MetronomeBeats* beats, int64_t beat, int32_t beatsPerMeasure);
