/*
 * Keeps one process-wide copy of tempo and meter steps behind a reader/writer lock and converts
 * between ticks, time, bars and clock rate with it. MidiTempo_TakeMap and MidiTempo_SetConstant
 * build their lists without the lock and hand them to Replace, which swaps in the whole set at
 * once. Queries look up the step in force and work on from there, or from tick 0 with the initial
 * values before the first step. The lock covers a single query, so two calls in a row may see
 * different maps.
 */
#include "midi/miditempo.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/core/tempomap.h"

namespace {

constexpr uint32_t kDefaultTempo = 500000;  // 120 beats per minute
constexpr double kMilliBpmMicros = 6e10;  // a tempo of 1 us a quarter in thousandths of a beat per minute

struct Step {
  int64_t tick;
  int64_t time;
  uint32_t tempo;  // microseconds per quarter
};

struct MeterStep {
  int64_t tick;
  uint32_t meter;  // denominator << 16 | numerator
};

// The initial tempo and meter hold up to the first step of their list. Replace keeps both valid:
// the tempo is not 0 and the meter has two nonzero halves.
struct Snapshot {
  SRWLOCK lock = SRWLOCK_INIT;
  uint32_t initial = kDefaultTempo;
  std::vector<Step> steps;  // sorted by tick
  uint32_t initialMeter = kMeter44;
  std::vector<MeterStep> meters;  // sorted by tick
};

Snapshot& MidiTempoState() {
  static Snapshot* snapshot = new Snapshot;  // the clock's thread may read it until the process ends
  return *snapshot;
}

// Holds the shared lock for its scope. The lock is not recursive, so a function with a Reader must
// not call another that makes one; TempoAt and the StepAt functions therefore take no lock and
// rely on the caller's.
class Reader {
 public:
  Reader() { AcquireSRWLockShared(&MidiTempoState().lock); }
  ~Reader() { ReleaseSRWLockShared(&MidiTempoState().lock); }
};

// The last step at or before the tick, or null before the first.
const Step* StepAtTick(int64_t tick) {
  const std::vector<Step>& steps = MidiTempoState().steps;
  // Finds the first step after the tick and goes back one: with steps at 0 and 100, tick 99 gives
  // the first and 100 the second. Of several steps at one tick the last counts. The pointer is
  // good only while the lock is held.
  auto it = std::upper_bound(steps.begin(), steps.end(), tick, [](int64_t t, const Step& s) { return t < s.tick; });
  return it == steps.begin() ? nullptr : &*(it - 1);
}

// Searches the same list by time, which works because times rise along with ticks.
const Step* StepAtTime(int64_t time) {
  const std::vector<Step>& steps = MidiTempoState().steps;
  auto it = std::upper_bound(steps.begin(), steps.end(), time, [](int64_t t, const Step& s) { return t < s.time; });
  return it == steps.begin() ? nullptr : &*(it - 1);
}

uint32_t TempoAt(int64_t tick) {
  const Step* s = StepAtTick(tick);
  return s ? s->tempo : MidiTempoState().initial;
}

bool IsMeter(uint32_t meter) { return (meter & 0xFFFF) != 0 && (meter >> 16) != 0; }

// The old lists leave through the caller's vectors and are freed after the lock is released, which
// keeps the exclusive hold short.
void Replace(uint32_t initial, std::vector<Step>&& steps, uint32_t initialMeter, std::vector<MeterStep>&& meters) {
  AcquireSRWLockExclusive(&MidiTempoState().lock);
  MidiTempoState().initial = initial ? initial : kDefaultTempo;
  MidiTempoState().steps.swap(steps);
  MidiTempoState().initialMeter = IsMeter(initialMeter) ? initialMeter : kMeter44;
  MidiTempoState().meters.swap(meters);
  ReleaseSRWLockExclusive(&MidiTempoState().lock);
}

}  // namespace

void MidiTempo_TakeMap(const QZTEMPOMAP* map) {
  std::vector<Step> steps;
  std::vector<MeterStep> meters;
  uint32_t initial = kDefaultTempo, initialMeter = kMeter44;
  if (map) {
    initial = map->initialTempo;
    initialMeter = map->initialMeter;
    const int32_t count = TempoMap_GetPointCount(map);
    try {
      steps.reserve(size_t(std::max(count, 0)));
      for (int32_t i = 0; i < count; ++i) {
        const QZTEMPOPOINT* p = TempoMap_GetPoint(map, i);
        // A point may set a tempo, a meter or both, and goes only into the lists it has a value
        // for.
        if (p && p->tempo) steps.push_back({p->tick, p->time, p->tempo});
        if (p && IsMeter(p->meter)) meters.push_back({p->tick, p->meter});
      }
    } catch (const std::bad_alloc&) {
      steps.clear();  // keep the initial tempo and meter rather than half a map
      meters.clear();
    }
  }
  Replace(initial, std::move(steps), initialMeter, std::move(meters));
}

bool MidiTempo_SetConstant(double bpm, uint32_t meter) {
  // Written as a negation so that NaN is refused too.
  if (!(bpm > 0) || !std::isfinite(bpm)) return false;
  Replace(uint32_t(std::llround(6e7 / bpm)), {}, meter, {});
  return true;
}

int64_t MidiTempo_BarLength(uint32_t meter) {
  const int64_t numerator = meter & 0xFFFF, denominator = meter >> 16;
  // Multiplied before dividing to keep precision: 6/8 gives 6 * 4 * 24576 / 8 = 73728 ticks.
  return denominator ? numerator * 4 * kMidiTicksPerQuarter / denominator : 0;
}

int64_t MidiTempo_TickToBar(int64_t tick) {
  Reader reader;
  // Rounds down where plain division would round toward zero: tick -1 belongs to bar -1, not bar
  // 0.
  auto floorDiv = [](int64_t a, int64_t b) { return b <= 0 ? 0 : a >= 0 ? a / b : -((-a + b - 1) / b); };
  int64_t bars = 0, from = 0;
  uint32_t meter = MidiTempoState().initialMeter;
  for (const MeterStep& m : MidiTempoState().meters) {
    if (m.tick > tick) break;
    if (m.tick > from) {
      // A meter point starts a new bar: the bars before it count whole.
      const int64_t length = MidiTempo_BarLength(meter);
      // Rounded up, as a cut-off bar still counts: in 4/4 (98304 ticks a bar) a point 100000 ticks
      // on comes after 2 bars.
      bars += length ? (m.tick - from + length - 1) / length : 0;
      from = m.tick;
    }
    meter = m.meter;  // a point at the start replaces the initial meter
  }
  return bars + floorDiv(tick - from, MidiTempo_BarLength(meter));
}

uint32_t MidiTempo_MeterAtTick(int64_t tick, int64_t* pointTick) {
  Reader reader;
  const std::vector<MeterStep>& meters = MidiTempoState().meters;
  auto it = std::upper_bound(meters.begin(), meters.end(), tick, [](int64_t t, const MeterStep& m) { return t < m.tick; });
  if (pointTick) *pointTick = it == meters.begin() ? 0 : (it - 1)->tick;
  return it == meters.begin() ? MidiTempoState().initialMeter : (it - 1)->meter;
}

int64_t MidiTempo_TicksToTime(int64_t tick) {
  Reader reader;
  const Step* s = StepAtTick(tick);
  const double base = s ? double(s->time) : 0.0, from = s ? double(s->tick) : 0.0;
  const double tempo = s ? s->tempo : MidiTempoState().initial;
  // Microseconds times 10 are 100-ns units: at tempo 500000, 12288 ticks take 2,500,000. Floor of
  // the value plus a half rounds to the nearest unit for negative ticks as well.
  return int64_t(std::floor(base + 10.0 * tempo * (double(tick) - from) / kMidiTicksPerQuarter + 0.5));
}

int64_t MidiTempo_TimeToTicks(int64_t time) {
  Reader reader;
  const Step* s = StepAtTime(time);
  const double base = s ? double(s->tick) : 0.0, from = s ? double(s->time) : 0.0;
  const double tempo = s ? s->tempo : MidiTempoState().initial;
  return int64_t(std::floor(base + (double(time) - from) * kMidiTicksPerQuarter / (10.0 * tempo) + 0.5));
}

uint32_t MidiTempo_TempoAtTick(int64_t tick) {
  Reader reader;
  return TempoAt(tick);
}

int64_t MidiTempo_NextPointTick(int64_t tick) {
  Reader reader;
  const std::vector<Step>& steps = MidiTempoState().steps;
  // Strictly after the tick, so a loop that feeds the result back in moves on until it gets -1.
  auto it = std::upper_bound(steps.begin(), steps.end(), tick, [](int64_t t, const Step& s) { return t < s.tick; });
  return it == steps.end() ? -1 : it->tick;
}

int64_t MidiTempo_ClockMilliBpm(int64_t tick) {
  int64_t at = tick;
  const int64_t next = MidiTempo_NextPointTick(tick);
  // With a change at tick 2048, tick 1025 already gets the new tempo (1023 ahead) and tick 1024
  // still the old one.
  if (next >= 0 && next - tick < kMidiTicksPerClock) at = next;
  const uint32_t tempo = std::max<uint32_t>(MidiTempo_TempoAtTick(at), 1);
  // Tempo 500000 gives 120000. The lower bound of 1 keeps the division in MidiTempo_ClockInterval
  // from dividing by zero.
  return std::max<int64_t>(std::llround(kMilliBpmMicros / double(tempo)), 1);
}

// At 120000 this is 208333, about 20.8 ms a clock.
int64_t MidiTempo_ClockInterval(int64_t tick) { return kMidiClockUnitsAtOneMilliBpm / MidiTempo_ClockMilliBpm(tick); }
