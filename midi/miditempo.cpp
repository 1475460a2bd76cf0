#include "midi/miditempo.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/core/tempomap.h"

namespace {

constexpr uint32_t kDefaultTempo = 500000;  // 120 beats per minute
constexpr double kUnitsPerMinute = 6e8;

struct Step {
  int64_t tick;
  int64_t time;
  uint32_t tempo;  // microseconds per quarter
};

struct Snapshot {
  SRWLOCK lock = SRWLOCK_INIT;
  uint32_t initial = kDefaultTempo;
  std::vector<Step> steps;  // sorted by tick
};

Snapshot& State() {
  static Snapshot* snapshot = new Snapshot;  // the clock's thread may read it until the process ends
  return *snapshot;
}

class Reader {
 public:
  Reader() { AcquireSRWLockShared(&State().lock); }
  ~Reader() { ReleaseSRWLockShared(&State().lock); }
};

// The last step at or before the tick, or null before the first.
const Step* StepAtTick(int64_t tick) {
  const std::vector<Step>& steps = State().steps;
  auto it = std::upper_bound(steps.begin(), steps.end(), tick, [](int64_t t, const Step& s) { return t < s.tick; });
  return it == steps.begin() ? nullptr : &*(it - 1);
}

const Step* StepAtTime(int64_t time) {
  const std::vector<Step>& steps = State().steps;
  auto it = std::upper_bound(steps.begin(), steps.end(), time, [](int64_t t, const Step& s) { return t < s.time; });
  return it == steps.begin() ? nullptr : &*(it - 1);
}

uint32_t TempoAt(int64_t tick) {
  const Step* s = StepAtTick(tick);
  return s ? s->tempo : State().initial;
}

void Replace(uint32_t initial, std::vector<Step>&& steps) {
  AcquireSRWLockExclusive(&State().lock);
  State().initial = initial ? initial : kDefaultTempo;
  State().steps.swap(steps);
  ReleaseSRWLockExclusive(&State().lock);
}

}  // namespace

void MidiTempo_TakeMap(const QZTEMPOMAP* map) {
  std::vector<Step> steps;
  uint32_t initial = kDefaultTempo;
  if (map) {
    initial = map->initialTempo;
    const int32_t count = TempoMap_GetPointCount(map);
    try {
      steps.reserve(size_t(std::max(count, 0)));
      for (int32_t i = 0; i < count; ++i) {
        const QZTEMPOPOINT* p = TempoMap_GetPoint(map, i);
        if (p && p->tempo) steps.push_back({p->tick, p->time, p->tempo});
      }
    } catch (const std::bad_alloc&) {
      steps.clear();  // keep the initial tempo rather than half a map
    }
  }
  Replace(initial, std::move(steps));
}

bool MidiTempo_SetConstant(double bpm) {
  if (!(bpm > 0) || !std::isfinite(bpm)) return false;
  Replace(uint32_t(std::llround(6e7 / bpm)), {});
  return true;
}

int64_t MidiTempo_TicksToTime(int64_t tick) {
  Reader reader;
  const Step* s = StepAtTick(tick);
  const double base = s ? double(s->time) : 0.0, from = s ? double(s->tick) : 0.0;
  const double tempo = s ? s->tempo : State().initial;
  return int64_t(std::floor(base + 10.0 * tempo * (double(tick) - from) / kMidiTicksPerQuarter + 0.5));
}

int64_t MidiTempo_TimeToTicks(int64_t time) {
  Reader reader;
  const Step* s = StepAtTime(time);
  const double base = s ? double(s->tick) : 0.0, from = s ? double(s->time) : 0.0;
  const double tempo = s ? s->tempo : State().initial;
  return int64_t(std::floor(base + (double(time) - from) * kMidiTicksPerQuarter / (10.0 * tempo) + 0.5));
}

uint32_t MidiTempo_TempoAtTick(int64_t tick) {
  Reader reader;
  return TempoAt(tick);
}

int64_t MidiTempo_NextPointTick(int64_t tick) {
  Reader reader;
  const std::vector<Step>& steps = State().steps;
  auto it = std::upper_bound(steps.begin(), steps.end(), tick, [](int64_t t, const Step& s) { return t < s.tick; });
  return it == steps.end() ? -1 : it->tick;
}

int64_t MidiTempo_ClockInterval(int64_t tick) {
  int64_t at = tick;
  const int64_t next = MidiTempo_NextPointTick(tick);
  if (next >= 0 && next - tick < kMidiTicksPerClock) at = next;
  const double bpm = std::round(6e7 / double(MidiTempo_TempoAtTick(at)) * 1000.0) / 1000.0;
  return int64_t(double(kMidiTicksPerClock) / (bpm * double(kMidiTicksPerQuarter) / kUnitsPerMinute));
}
