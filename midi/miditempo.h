// The tempo the MIDI sync outputs, the MIDI metronome and the inputs run on:
// a copy of the project's tempo map (its tempo and meter points, ramps
// already expanded into steps) taken on the GUI thread, read from the
// transport's clock and the MIDI input without the project lock. Ticks are at 24,576 per quarter note, times in 100-ns units.
#pragma once

#include <cstdint>

#include "model/core/tempomap.h"

constexpr int64_t kMidiTicksPerQuarter = 24576;
constexpr int64_t kMidiTicksPerClock = 1024;        // one MIDI clock: a 24th of a quarter
constexpr int64_t kMidiTicksPerSixteenth = 6144;    // one song-position unit

// Takes the tempo points of a map (null: 120 beats per minute throughout).
void MidiTempo_TakeMap(const QZTEMPOMAP* map);
// One tempo and meter throughout (beats per minute, refused when not
// positive and finite; the meter as the tempo map keeps it, 4/4 when it
// names no meter).
bool MidiTempo_SetConstant(double bpm, uint32_t meter = kMeter44);
// The meter in force at a tick (denominator << 16 | numerator) and, when
// asked, the tick of the point that set it (0 for the map's initial meter).
uint32_t MidiTempo_MeterAtTick(int64_t tick, int64_t* pointTick = nullptr);
// The ticks of one bar of a meter (0 for no meter).
int64_t MidiTempo_BarLength(uint32_t meter);
// The bar (from 0) that holds a tick; every meter point starts a bar, and
// ticks before 0 count back in the first meter.
int64_t MidiTempo_TickToBar(int64_t tick);

int64_t MidiTempo_TicksToTime(int64_t tick);
int64_t MidiTempo_TimeToTicks(int64_t time);
// Microseconds per quarter note at a tick.
uint32_t MidiTempo_TempoAtTick(int64_t tick);
// The tick of the first tempo change after `tick`, -1 when there is none.
int64_t MidiTempo_NextPointTick(int64_t tick);
// The tempo of the MIDI clock at a tick in thousandths of a beat per minute
// (the tempo there to three decimals; a change less than a clock ahead gives
// its tempo early), and the time of one clock at that tempo: exactly
// kMidiClockUnitsAtOneMilliBpm / that (100 ns), here down to a whole unit.
constexpr int64_t kMidiClockUnitsAtOneMilliBpm = 25000000000;  // 100 ns: a 24th of a quarter at 0.001 bpm
int64_t MidiTempo_ClockMilliBpm(int64_t tick);
int64_t MidiTempo_ClockInterval(int64_t tick);
