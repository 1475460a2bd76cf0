#include "midi/midimetronome.h"

#include <algorithm>
#include <cmath>

#include "kernel/base/qzsectionlock.h"
#include "kernel/midi/qzmidiout.h"
#include "kernel/transport/qztransportclock.h"
#include "midi/midisyncpacer.h"
#include "midi/miditempo.h"
#include "model/core/tempomap.h"

namespace {

using Lock = QzSectionLock;

constexpr int32_t kMidiChannels = 16;
constexpr int32_t kMidiDataMax = 127;
constexpr int32_t kFullVolume = 127;
constexpr double kUnitsPerMinute = 6e8;
// A paced device port gets its run's start tied to the wall clock this far ahead.
// Three of the clock's blocks at the rate it runs at.
int64_t PacedLead() { return 3 * int64_t(QZTRANSPORT_BLOCK) * 10000000 / Transport_GetSampleRate(); }
// A free run writes its clicks this far ahead of the wall clock (midi/midisync.cpp does the same).
constexpr int64_t kFreeRunAhead = 10 * 10000;
static_assert(kFreeRunAhead > int64_t(MidiSyncPacer::kClockTiming.periodMs) * 10000, "written ahead of the next turn");

struct MetronomeState {
  CRITICAL_SECTION lock;
  MidiMetronomeSettings settings;
  IMIDIOut* output = nullptr;
  // The output when it is paced (no reference of its own). On a paced port a
  // playback run goes on by the wall clock from its tie, as the sync
  // outputs beside it do, with the pacing thread writing the clicks; the
  // count-in follows the transport's blocks.
  MidiSyncPacer* pacer = nullptr;
  bool freeRun = false;    // a playback run on the pacing thread
  int64_t lastTime = 0;    // where its clicks were written up to
  bool draining = false;   // the transport stopped ahead of the run: it goes on to where the transport ended
  int64_t drainTo = 0;
  int32_t volume = kFullVolume;
  bool sendVolume = true;  // set at start and by MidiMetronome_SendVolumeNext, cleared once sent
  bool running = false;    // the last block ran
  int64_t expected = 0;    // the timeline sample the next running block should begin at
  MidiCountIn countIn;
  int64_t countInTicksLeft = 0, countInTimeLeft = 0;
  MetronomeState() { InitializeCriticalSection(&lock); }
};

MetronomeState& State() {
  static MetronomeState* state = new MetronomeState;  // the clock's thread may use it until the process ends
  return *state;
}

int32_t Numerator(uint32_t meter) { return int32_t(meter & 0xFFFF); }
int32_t Denominator(uint32_t meter) { return int32_t(meter >> 16); }

// Division rounded towards minus infinity, and the remainder that goes with it.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

bool CountInActive(const MetronomeState& s) {
  const MidiCountIn& c = s.countIn;
  return (s.settings.flags & kMetronomeCountInOn) && Numerator(c.meter) && Denominator(c.meter) && c.tempo != 0 &&
         s.countInTimeLeft != 0 && (s.settings.flags & (kMetronomeCountInPlayback | kMetronomeCountInRecording));
}

// The beat at a click position: of the count-in's meter while it runs, else of the meter in force there.
int64_t BeatLength(const MetronomeState& s, bool countIn, int64_t tick) {
  const uint32_t meter = countIn ? s.countIn.meter : MidiTempo_MeterAtTick(tick);
  const int64_t numerator = std::max(Numerator(meter), 1);
  return std::max<int64_t>(MidiTempo_BarLength(meter) / numerator, 1);
}

// Timeline time to click ticks: the tempo map, or during the count-in its own
// grid, whose bars end where the count-in leads to.
int64_t ClickTicks(const MetronomeState& s, bool countIn, int64_t time) {
  if (!countIn) return MidiTempo_TimeToTicks(time);
  const MidiCountIn& c = s.countIn;
  const int64_t bar = MidiTempo_BarLength(c.meter);
  const int64_t first = MidiTempo_TickToBar(c.base) - (bar ? c.ticks / bar : 0);
  const int64_t into = time + c.time - c.origin;
  return first * bar + int64_t(std::floor(double(into) * c.tempo / kUnitsPerMinute * double(kMidiTicksPerQuarter)));
}

int64_t ClickTime(const MetronomeState& s, bool countIn, int64_t tick) {
  if (!countIn) return MidiTempo_TicksToTime(tick);
  const MidiCountIn& c = s.countIn;
  return MidiTicksToTime(c.tempo, tick + c.ticks - c.base) + c.origin - c.time;
}

// Accent on a bar's first beat; the half-bar velocity on the middle of a bar of
// more than three beats (of quarters: after half the beats; of eighths: at
// half the bar); the beat velocity elsewhere.
int32_t Velocity(const MetronomeState& s, bool countIn, int64_t tick) {
  int64_t pointTick = 0;
  const uint32_t meter = countIn ? s.countIn.meter : MidiTempo_MeterAtTick(tick, &pointTick);
  const int64_t bar = MidiTempo_BarLength(meter);
  if (bar <= 0) return s.settings.beat;
  const int64_t numerator = Numerator(meter), denominator = Denominator(meter);
  const int64_t beat = bar / std::max<int64_t>(numerator, 1);
  const int64_t position = FloorMod(tick - pointTick, bar);
  if (position == 0) return s.settings.accent;
  if (numerator / 2 > 1) {
    if (denominator == 4 && position == numerator / 2 * beat) return s.settings.halfBar;
    if (denominator == 8 && position == numerator * beat / 2) return s.settings.halfBar;
  }
  return s.settings.beat;
}

// The clicks of [start, end) on one grid.
void ClickRange(MetronomeState& s, IMIDIOut* sink, bool countIn, int64_t start, int64_t end) {
  const int64_t from = ClickTicks(s, countIn, start), to = ClickTicks(s, countIn, end);
  int64_t beat = BeatLength(s, countIn, from);
  int64_t next = FloorDiv(from + beat - 1, beat) * beat;
  const bool on = (s.settings.flags & kMetronomeMidiOn) != 0;
  while (next < to) {
    const int32_t velocity = Velocity(s, countIn, next);
    if (on || countIn) {
      const int64_t at = std::max(ClickTime(s, countIn, next), start);
      sink->SendShortAt(QzMidi_ShortMessage(uint8_t(kMidiNoteOn | s.settings.channel), uint32_t(s.settings.note),
                                            uint32_t(velocity)), at);
    }
    next += beat;
    beat = BeatLength(s, countIn, next);
  }
}

// The volume when it is due (never during the count-in), then the clicks of
// [start, start + length) on one grid.
void VolumeAndClicks(MetronomeState& s, IMIDIOut* sink, bool countIn, int64_t start, int64_t length) {
  if (s.sendVolume && !countIn) {
    sink->SendShortAt(QzMidi_ShortMessage(uint8_t(kMidiControlChange | s.settings.channel), kMidiVolumeController,
                                          uint32_t(s.volume)), start);
    s.sendVolume = false;
  }
  ClickRange(s, sink, countIn, start, start + length);
}

HRESULT ClickBlockLocked(MetronomeState& s, IMIDIOut* sink, int64_t start, int64_t length) {
  const bool countIn = CountInActive(s);
  if (!(s.settings.flags & kMetronomeMidiOn) && !countIn) return QZ_S_MIDINOCLICKS;
  if (!sink || length <= 0) return QZ_S_MIDICLICKSSENT;
  if (!countIn) {
    VolumeAndClicks(s, sink, false, start, length);
    return QZ_S_MIDICLICKSSENT;
  }
  const int64_t counted = std::min(length, s.countInTimeLeft);
  VolumeAndClicks(s, sink, true, start, counted);
  const int64_t ticks = ClickTicks(s, true, start + counted) - ClickTicks(s, true, start);
  s.countInTicksLeft = std::clamp<int64_t>(s.countInTicksLeft - ticks, 0, s.countIn.ticks);
  s.countInTimeLeft = std::clamp<int64_t>(s.countInTimeLeft - counted, 0, s.countIn.time);
  // The rest of the block after the count-in's end goes on the tempo map.
  if (counted < length) VolumeAndClicks(s, sink, false, start + counted, length - counted);
  return QZ_S_MIDICLICKSSENT;
}

int32_t InRange(int32_t value, int32_t low, int32_t high, int32_t fallback) {
  return value < low || value > high ? fallback : value;
}

// A new run: the pacer ties its start to the wall clock, the volume goes first.
void BeginRun(MetronomeState& s, int64_t time) {
  if (s.pacer) s.pacer->Tie(time, PacedLead());
  s.sendVolume = true;
}

// The pacer's turn; it never waits (a busy turn leaves its work to the next).
void FreeRun(void*, MidiSyncPacer* pacer, int64_t now) {
  MetronomeState& s = State();
  if (!TryEnterCriticalSection(&s.lock)) return;
  if (s.freeRun && s.pacer == pacer && s.output && !CountInActive(s)) {
    int64_t until = pacer->TimeAt(now) + kFreeRunAhead;
    if (s.draining) until = std::min(until, s.drainTo);
    if (until > s.lastTime) {
      ClickBlockLocked(s, s.output, s.lastTime, until - s.lastTime);
      s.lastTime = until;
    }
    if (s.draining && s.lastTime >= s.drainTo) s.freeRun = s.draining = false;
  }
  LeaveCriticalSection(&s.lock);
}

}  // namespace

void MidiMetronome_LoadSettings(const MidiMetronomeSettings& settings) {
  const MidiMetronomeSettings defaults;
  MetronomeState& s = State();
  Lock lock(s.lock);
  s.settings.flags = settings.flags;
  s.settings.channel = InRange(settings.channel, 0, kMidiChannels - 1, kMetronomeDefaultChannel);
  s.settings.note = InRange(settings.note, 0, kMidiDataMax, defaults.note);
  s.settings.accent = InRange(settings.accent, 0, kMidiDataMax, defaults.accent);
  s.settings.halfBar = InRange(settings.halfBar, 0, kMidiDataMax, defaults.halfBar);
  s.settings.beat = InRange(settings.beat, 0, kMidiDataMax, defaults.beat);
}

MidiMetronomeSettings MidiMetronome_Settings() {
  Lock lock(State().lock);
  return State().settings;
}

HRESULT MidiMetronome_SetOutput(IMIDIOut* output) {
  MetronomeState& s = State();
  Lock lock(s.lock);
  if (output) output->AddRef();
  if (s.output) s.output->Release();
  s.output = output;
  s.pacer = nullptr;
  s.running = s.freeRun = s.draining = false;
  return S_OK;
}

HRESULT MidiMetronome_SetPacedOutput(IMIDIOut* device) {
  if (!device) return MidiMetronome_SetOutput(nullptr);
  MidiSyncPacer* pacer = nullptr;
  const HRESULT hr = MidiSyncPacer::Create(device, &pacer);
  if (FAILED(hr)) {
    MidiMetronome_SetOutput(nullptr);
    return hr;
  }
  const HRESULT used = MidiMetronome_UsePacer(pacer);
  pacer->Release();
  return used;
}

HRESULT MidiMetronome_UsePacer(MidiSyncPacer* pacer) {
  if (!pacer) return MidiMetronome_SetOutput(nullptr);
  MidiMetronome_SetOutput(pacer);
  Lock lock(State().lock);
  State().pacer = pacer;
  pacer->SetFeed(&FreeRun, nullptr);
  return S_OK;
}

HRESULT MidiMetronome_IsAvailable() {
  Lock lock(State().lock);
  return State().output ? S_OK : S_FALSE;
}

HRESULT MidiMetronome_Enable(BOOL on) {
  MetronomeState& s = State();
  Lock lock(s.lock);
  if (on) s.settings.flags |= kMetronomeMidiOn;
  else s.settings.flags &= ~kMetronomeMidiOn;
  return S_OK;
}

BOOL MidiMetronome_IsOn() {
  Lock lock(State().lock);
  return (State().settings.flags & kMetronomeMidiOn) ? TRUE : FALSE;
}

HRESULT MidiMetronome_SetCountIn(const MidiCountIn& countIn) {
  MetronomeState& s = State();
  Lock lock(s.lock);
  s.countIn = countIn;
  s.countInTicksLeft = countIn.ticks;
  s.countInTimeLeft = countIn.time;
  return S_OK;
}

BOOL MidiMetronome_IsCountInActive() {
  Lock lock(State().lock);
  return CountInActive(State()) ? TRUE : FALSE;
}

void MidiMetronome_SendVolumeNext() {
  Lock lock(State().lock);
  State().sendVolume = true;
}

HRESULT MidiMetronome_ClickBlock(IMIDIOut* sink, int64_t start, int64_t length) {
  MetronomeState& s = State();
  Lock lock(s.lock);
  return ClickBlockLocked(s, sink, start, length);
}

void MidiMetronome_OnTransportBlock(int64_t timeline, uint32_t frames, BOOL running, double speed) {
  MetronomeState& s = State();
  Lock lock(s.lock);
  if (!s.output) return;
  // Only playback at normal speed clicks; anything else ends the run.
  if (!running || speed != 1.0) {
    const int64_t end = Transport_SamplesToTime(s.expected);
    if (!running && s.freeRun && s.pacer && s.lastTime < end) {
      s.running = false;
      s.draining = true;
      s.drainTo = end;
      return;
    }
    s.running = s.freeRun = s.draining = false;
    return;
  }
  const int64_t start = Transport_SamplesToTime(timeline), end = Transport_SamplesToTime(timeline + frames);
  const bool fresh = !s.running || timeline != s.expected;
  if (fresh) BeginRun(s, start);
  s.running = true;
  s.expected = timeline + frames;
  if (s.pacer && !CountInActive(s)) {
    if (fresh || !s.freeRun) s.lastTime = start;
    s.freeRun = true;
    s.draining = false;
    return;
  }
  s.freeRun = s.draining = false;
  if (s.pacer) s.pacer->Follow(start, PacedLead());
  ClickBlockLocked(s, s.output, start, end - start);
}

void MidiMetronome_OnCountInBlock(int64_t timeline, uint32_t frames) {
  MetronomeState& s = State();
  Lock lock(s.lock);
  if (!s.output || !CountInActive(s)) return;
  const int64_t start = Transport_SamplesToTime(timeline), end = Transport_SamplesToTime(timeline + frames);
  if (!s.running) BeginRun(s, start);
  else if (s.pacer) s.pacer->Follow(start, PacedLead());
  s.running = true;
  s.freeRun = s.draining = false;
  s.expected = timeline + frames;
  ClickBlockLocked(s, s.output, start, end - start);
}

void MidiMetronome_Reset() {
  MidiMetronome_SetOutput(nullptr);
  MetronomeState& s = State();
  Lock lock(s.lock);
  s.settings = MidiMetronomeSettings{};
  s.volume = kFullVolume;
  s.sendVolume = true;
  s.running = s.freeRun = s.draining = false;
  s.countIn = MidiCountIn{};
  s.countInTicksLeft = s.countInTimeLeft = 0;
}
