#include "midi/midisync.h"

#include <algorithm>
#include <cmath>

#include "kernel/transport/qzexternalsync.h"
#include "kernel/midi/qzmidiout.h"
#include "kernel/transport/qztransportclock.h"
#include "kernel/base/qzsectionlock.h"
#include "kernel/vocabulary/results.h"
#include "midi/midisyncpacer.h"
#include "midi/miditempo.h"

namespace {

using Lock = QzSectionLock;

constexpr double kUnitsPerSecond = 1e7;
constexpr int32_t kQuarterFramesPerCode = 8;
constexpr int32_t kQuarterFramesPerFrame = 4;
constexpr int32_t kClocksPerSongPositionUnit = 6;  // a song position counts sixteenth notes
constexpr int32_t kSongPositionMax = 0x3FFF;
// Drop-frame numbering: frames in ten minutes and in a minute after its first.
constexpr int64_t kDropTenMinuteFrames = 17982, kDropMinuteFrames = 1798;

// A paced device port gets its run's start tied to the wall clock this far ahead.
// Three of the clock's blocks at the rate it runs at.
int64_t PacedLead() { return 3 * int64_t(QZTRANSPORT_BLOCK) * 10000000 / Transport_GetSampleRate(); }
// A free-running generator writes its messages this far ahead of the wall
// clock, so that each is in the pacer's ring on the turn it falls due (more
// than the longest period between turns).
constexpr int64_t kFreeRunAhead = 10 * 10000;
static_assert(kFreeRunAhead > int64_t(MidiSyncPacer::kTimeCodeTiming.periodMs) * 10000, "written ahead of the next turn");

struct Generator {
  IMIDIOut* output = nullptr;
  // The output when it is paced (no reference of its own). A paced generator
  // runs free: the transport's blocks start, move and stop its run, and the
  // pacing thread advances it on the wall clock from the run's tie, so a
  // transport block that comes late neither holds its messages back nor
  // moves the ones after it.
  MidiSyncPacer* pacer = nullptr;
  bool sending = false;
  bool restart = true;      // the next running block begins a new run (start, speed change, new settings)
  bool running = false;     // the last block ran
  bool idleKnown = false;   // the generator has seen where the idle transport stands
  // A free run the transport stopped ahead of it goes on to where the
  // transport ended before it closes (its messages are not cut short).
  bool draining = false;
  int64_t drainTo = 0;      // that end (100 ns)
  int64_t drainIdleAt = 0;  // where the idle transport stands meanwhile
  int64_t idleAt = 0;       // that place (100 ns)
  int64_t expected = 0;     // the timeline sample the next running block should begin at
  int64_t next = 0;         // the next quarter frame or clock index
  int64_t cycleStart = 0;   // the time code's quarter frame that began the run's cycles
  int64_t lastTime = 0;     // where the last running block ended (100 ns)
  int64_t nextTime = 0;     // the clock generator's next clock (100 ns)
  // What the clocks' exact times carry past nextTime, in 1/carryMilliBpm of a
  // unit: each clock lies exactly one interval after the one before, so that
  // the clocks stay on the tempo map however long the run.
  int64_t clockCarry = 0, carryMilliBpm = 0;
  int64_t startClock = -1;  // the clock the held-back start message waits for (-1: none)
  int64_t startTime = 0;    // that clock's time: the sixteenth the run starts on
};

struct SyncState {
  CRITICAL_SECTION lock;
  Generator timeCode, clock;
  int32_t format = kMidiTimeCode30;
  MidiSyncOutputSettings settings;
  SyncState() { InitializeCriticalSection(&lock); }
};

SyncState& State() {
  static SyncState* state = new SyncState;  // the clock's thread may use it until the process ends
  return *state;
}

Generator* Of(int32_t kind) {
  if (kind == kMidiSyncTimeCode) return &State().timeCode;
  if (kind == kMidiSyncClock) return &State().clock;
  return nullptr;
}

double FramesPerSecond(int32_t format) {
  return format == kMidiTimeCode2997 ? QzTimeCode_Rate(kMidiTimeCode2997Drop) : QzTimeCode_Rate(format);
}
int32_t NominalFrames(int32_t format) { return format == kMidiTimeCode24 ? 24 : format == kMidiTimeCode25 ? 25 : 30; }
// The rate bits the code carries: 29.97 fps without drop frames goes out as 30.
int32_t RateBits(int32_t format) { return format == kMidiTimeCode2997 ? kMidiTimeCode30 : format; }

MidiTimeCode FrameToCode(int64_t frame, int32_t format) {
  if (frame < 0) frame = 0;
  if (format == kMidiTimeCode2997Drop) {
    const int64_t tens = frame / kDropTenMinuteFrames, rest = frame % kDropTenMinuteFrames;
    frame += 18 * tens + (rest < 2 ? 0 : 2 * ((rest - 2) / kDropMinuteFrames));
  }
  const int64_t nominal = NominalFrames(format);
  MidiTimeCode code;
  code.frames = int32_t(frame % nominal);
  const int64_t seconds = frame / nominal;
  code.seconds = int32_t(seconds % 60);
  code.minutes = int32_t((seconds / 60) % 60);
  code.hours = int32_t((seconds / 3600) % 24);
  return code;
}

int64_t QuarterTime(int64_t q, int32_t format) {
  return std::llround(double(q) * kUnitsPerSecond / (4.0 * FramesPerSecond(format)));
}

uint8_t QuarterNibble(const MidiTimeCode& c, int32_t piece, int32_t format) {
  switch (piece) {
    case 0: return uint8_t(c.frames & 0xF);
    case 1: return uint8_t(c.frames >> 4);
    case 2: return uint8_t(c.seconds & 0xF);
    case 3: return uint8_t(c.seconds >> 4);
    case 4: return uint8_t(c.minutes & 0xF);
    case 5: return uint8_t(c.minutes >> 4);
    case 6: return uint8_t(c.hours & 0xF);
    default: return uint8_t((RateBits(format) << 1) | ((c.hours >> 4) & 1));
  }
}

// The code of a timeline time: the time less the offset setting.
int64_t CodeTime(int64_t time, const MidiSyncOutputSettings& settings) { return time - settings.timeCodeOffset; }

// The full frame naming the code of a timeline time, stamped with that time.
void SendFullFrame(IMIDIOut* out, int64_t time, int32_t format, const MidiSyncOutputSettings& settings) {
  const MidiTimeCode c = MidiSync_TimeToCode(CodeTime(time, settings), format);
  const BYTE message[kMidiFullFrameBytes] = {0xF0, 0x7F, 0x7F, 0x01, 0x01, BYTE((RateBits(format) << 5) | c.hours),
                                             BYTE(c.minutes), BYTE(c.seconds), BYTE(c.frames), 0xF7};
  out->SendLongAt(message, sizeof message, time);
}

bool FullFramesAtStartAndStop(const MidiSyncOutputSettings& s) { return s.timeCodeFullFrames || s.timeCodeAlwaysOpen; }
bool SongPositionEnabled(const MidiSyncOutputSettings& s) {
  return s.clockStartSongPosition != 0 || s.clockSendSongPosition;
}

// The song position of a timeline time (in sixteenth notes on the tempo map), stamped with that time.
void SendSongPosition(IMIDIOut* out, int64_t time) {
  const int64_t ticks = std::max<int64_t>(MidiTempo_TimeToTicks(std::max<int64_t>(time, 0)), 0);
  const int64_t clocks = int64_t((double(ticks) + 0.5) * kMidiClocksPerQuarter / double(kMidiTicksPerQuarter));
  const int64_t position = std::min<int64_t>(clocks / kClocksPerSongPositionUnit, kSongPositionMax);
  out->SendShortAt(QzMidi_ShortMessage(kMidiSongPosition, uint32_t(position & 0x7F), uint32_t(position >> 7)), time);
}

// Quarter frames due in [t0, t1): a new run (`fresh`) or a jump begins a
// cycle of eight on the first frame at or after the new place, and each cycle
// carries the code of the frame it begins on, two frames after the one before.
void TimeCodeBlock(Generator& g, int32_t format, const MidiSyncOutputSettings& settings, bool fresh, bool jumped,
                   int64_t t0, int64_t t1) {
  const int64_t c0 = CodeTime(t0, settings), c1 = CodeTime(t1, settings);
  if (fresh || jumped) {
    if (fresh ? FullFramesAtStartAndStop(settings) : settings.timeCodeAlwaysOpen)
      SendFullFrame(g.output, t0, format, settings);
    const double perUnit = 4.0 * FramesPerSecond(format) / kUnitsPerSecond;
    int64_t q = std::max<int64_t>(int64_t(std::ceil(double(c0) * perUnit)), 0);
    while (q > 0 && QuarterTime(q - 1, format) >= c0) --q;  // the product may round up past a whole quarter
    while (QuarterTime(q, format) < c0) ++q;
    g.next = (q + kQuarterFramesPerFrame - 1) / kQuarterFramesPerFrame * kQuarterFramesPerFrame;
    g.cycleStart = g.next;
  }
  for (;; ++g.next) {
    const int64_t at = QuarterTime(g.next, format);
    if (at >= c1) break;
    const int32_t piece = int32_t((g.next - g.cycleStart) % kQuarterFramesPerCode);
    const MidiTimeCode code = FrameToCode((g.next - piece) / 4, format);
    g.output->SendShortAt(QzMidi_ShortMessage(kMidiQuarterFrame, uint32_t(piece << 4) | QuarterNibble(code, piece, format), 0),
                          at + settings.timeCodeOffset);
  }
}

// The first sixteenth-note boundary at or after a time (0 for times at or
// before 0), as a clock index: the clock of the time's ticks, down to a
// whole sixteenth, stepped on by sixteenths until it is not before the time.
int64_t SixteenthClockAtOrAfter(int64_t time) {
  if (time <= 0) return 0;
  const int64_t ticks = MidiTempo_TimeToTicks(time);
  int64_t clocks = int64_t((double(ticks) + 0.5) * kMidiClocksPerQuarter / double(kMidiTicksPerQuarter));
  clocks -= clocks % kClocksPerSongPositionUnit;
  while (MidiTempo_TicksToTime(clocks * kMidiTicksPerClock) < time) clocks += kClocksPerSongPositionUnit;
  return clocks;
}

void SendSongPositionOfClock(IMIDIOut* out, int64_t clock, int64_t time) {
  const int64_t position = std::min<int64_t>(clock / kClocksPerSongPositionUnit, kSongPositionMax);
  out->SendShortAt(QzMidi_ShortMessage(kMidiSongPosition, uint32_t(position & 0x7F), uint32_t(position >> 7)), time);
}

// The held-back start: the song position (when enabled) and the start message
// at the sixteenth the run starts on.
void SendStart(Generator& g, const MidiSyncOutputSettings& settings) {
  if (SongPositionEnabled(settings)) SendSongPositionOfClock(g.output, g.startClock, g.startTime);
  g.output->SendShortAt(QzMidi_ShortMessage(uint8_t(settings.clockStartMessage), 0, 0), g.startTime);
  g.startClock = -1;
}

// The next clock one exact interval of the tempo at its tick after the last
// (an interval at 120 bpm is 208,333 1/3 units: a whole unit each would put
// the clock that ends a ten-second run 16 us early, inside the run).
void StepClock(Generator& g) {
  const int64_t milliBpm = MidiTempo_ClockMilliBpm(g.next * kMidiTicksPerClock);
  if (milliBpm != g.carryMilliBpm) {
    if (g.carryMilliBpm > 0)
      g.clockCarry = std::min<int64_t>(std::llround(double(g.clockCarry) * double(milliBpm) / double(g.carryMilliBpm)),
                                       milliBpm - 1);
    else
      g.clockCarry = 0;
    g.carryMilliBpm = milliBpm;
  }
  const int64_t exact = kMidiClockUnitsAtOneMilliBpm + g.clockCarry;
  g.nextTime += std::max<int64_t>(exact / milliBpm, 1);
  g.clockCarry = exact % milliBpm;
  ++g.next;
}

// Clocks due in [t0, t1) on the tempo map. A run, and a jump while running
// (a locate or a loop, after the stop it sends), starts on the first
// sixteenth-note boundary at or after t0: its song position (when enabled)
// goes out at once, and when the boundary lies later the clocks up to it are a
// pre-roll and the song position and the start message wait for it. Every
// clock lies one interval of the tempo at its tick after the one before.
void ClockBlock(Generator& g, const MidiSyncOutputSettings& settings, bool fresh, bool jumped, int64_t t0,
                int64_t t1) {
  if (fresh || jumped) {
    if (jumped) g.output->SendShortAt(QzMidi_ShortMessage(kMidiStop, 0, 0), t0);
    // A sixteenth less than a sample away is where the block starts.
    const int64_t sample = Transport_SamplesToTime(1);
    g.startClock = SixteenthClockAtOrAfter(t0 - sample + 1);
    g.startTime = MidiTempo_TicksToTime(g.startClock * kMidiTicksPerClock);
    const int64_t ticks = std::max<int64_t>(MidiTempo_TimeToTicks(t0), 0);
    g.next = (ticks + kMidiTicksPerClock - 1) / kMidiTicksPerClock;
    g.nextTime = MidiTempo_TicksToTime(g.next * kMidiTicksPerClock);
    g.clockCarry = 0;
    if (g.startTime < t0 + sample) {
      g.startTime = t0;
      SendStart(g, settings);
    } else if (SongPositionEnabled(settings)) {
      SendSongPositionOfClock(g.output, g.startClock, t0);
    }
  }
  while (g.nextTime < t1) {
    if (g.startClock >= 0 && g.next >= g.startClock) SendStart(g, settings);
    if (g.nextTime >= t0) g.output->SendShortAt(QzMidi_ShortMessage(kMidiClockTick, 0, 0), g.nextTime);
    StepClock(g);
  }
}

// Where an idle transport stands: the first place a generator switched on
// sees, the place a stop left, or a cursor change. `stopped` says the run
// ended in this block.
void IdleBlock(Generator& g, bool isClock, int32_t format, const MidiSyncOutputSettings& settings, bool stopped,
               int64_t at) {
  const bool moved = !g.idleKnown || at != g.idleAt;
  g.idleKnown = true;
  g.idleAt = at;
  if (isClock) {
    if (stopped ? SongPositionEnabled(settings) : moved && settings.clockSendSongPosition)
      SendSongPosition(g.output, at);
  } else if (!stopped && moved && settings.timeCodeAlwaysOpen) {
    SendFullFrame(g.output, at, format, settings);
  }
}

// The end of a run: the clock's stop, the time code's closing full frame,
// then what the idle place asks for.
void CloseRun(Generator& g, bool isClock, const SyncState& s, int64_t idleAt) {
  if (isClock) g.output->SendShortAt(QzMidi_ShortMessage(kMidiStop, 0, 0), g.lastTime);
  else if (FullFramesAtStartAndStop(s.settings)) SendFullFrame(g.output, g.lastTime, s.format, s.settings);
  g.running = g.draining = false;
  g.restart = true;
  IdleBlock(g, isClock, s.format, s.settings, true, idleAt);
}

// A run's messages up to a time, from where the last one stopped.
void RunTo(Generator& g, bool isClock, const SyncState& s, int64_t until) {
  if (until <= g.lastTime) return;
  if (isClock) ClockBlock(g, s.settings, false, false, g.lastTime, until);
  else TimeCodeBlock(g, s.format, s.settings, false, false, g.lastTime, until);
  g.lastTime = until;
}

// The pacer's turn of a free-running generator. It never waits: a turn
// that finds the generators busy leaves its work to the next one.
void FreeRun(void* context, MidiSyncPacer* pacer, int64_t now) {
  SyncState& s = State();
  if (!TryEnterCriticalSection(&s.lock)) return;
  Generator* g = Of(int32_t(reinterpret_cast<intptr_t>(context)));
  if (g && g->pacer == pacer && g->sending && g->running && g->output) {
    const bool isClock = g == &s.clock;
    const int64_t until = pacer->TimeAt(now) + kFreeRunAhead;
    RunTo(*g, isClock, s, g->draining ? std::min(until, g->drainTo) : until);
    if (g->draining && g->lastTime >= g->drainTo) CloseRun(*g, isClock, s, g->drainIdleAt);
  }
  LeaveCriticalSection(&s.lock);
}

}  // namespace

int32_t MidiSync_TimeCodeFormatOf(int32_t preference) {
  switch (preference) {
    case 2: return kMidiTimeCode2997Drop;
    case 3: return kMidiTimeCode25;
    case 4: return kMidiTimeCode24;
    case 5: return kMidiTimeCode2997;
    default: return kMidiTimeCode30;
  }
}

void MidiSync_LoadSettings(const MidiSyncOutputSettings& settings) {
  SyncState& s = State();
  Lock lock(s.lock);
  s.settings = settings;
  if (settings.clockStartMessage != kMidiStart) s.settings.clockStartMessage = kMidiContinue;
  s.format = MidiSync_TimeCodeFormatOf(settings.timeCodeFormat);
  s.timeCode.restart = s.clock.restart = true;
}

MidiTimeCode MidiSync_TimeToCode(int64_t time, int32_t format) {
  return FrameToCode(int64_t(std::floor(double(time) * FramesPerSecond(format) / kUnitsPerSecond + 1e-9)), format);
}

HRESULT MidiSync_SetOutput(int32_t kind, IMIDIOut* output) {
  Generator* g = Of(kind);
  if (!g) return E_INVALIDARG;
  Lock lock(State().lock);
  if (output) output->AddRef();
  if (g->output) g->output->Release();
  g->output = output;
  g->pacer = nullptr;
  g->draining = false;
  if (!output) g->sending = false;
  return S_OK;
}

HRESULT MidiSync_SetPacedOutput(int32_t kind, IMIDIOut* device) {
  if (!Of(kind)) return E_INVALIDARG;
  if (!device) return MidiSync_SetOutput(kind, nullptr);
  MidiSyncPacer* pacer = nullptr;
  const HRESULT hr = MidiSyncPacer::Create(device, &pacer, true,
                                           kind == kMidiSyncTimeCode ? MidiSyncPacer::kTimeCodeTiming
                                                                     : MidiSyncPacer::kClockTiming);
  if (FAILED(hr)) {
    MidiSync_SetOutput(kind, nullptr);
    return hr;
  }
  const HRESULT used = MidiSync_UsePacer(kind, pacer);
  pacer->Release();
  return used;
}

HRESULT MidiSync_UsePacer(int32_t kind, MidiSyncPacer* pacer) {
  if (!Of(kind)) return E_INVALIDARG;
  if (!pacer) return MidiSync_SetOutput(kind, nullptr);
  MidiSync_SetOutput(kind, pacer);
  Lock lock(State().lock);
  Of(kind)->pacer = pacer;
  pacer->SetFeed(&FreeRun, reinterpret_cast<void*>(intptr_t(kind)));
  return S_OK;
}

HRESULT MidiSync_IsAvailable(int32_t kind) {
  Generator* g = Of(kind);
  if (!g) return E_INVALIDARG;
  Lock lock(State().lock);
  return g->output ? S_OK : QZ_S_SYNC_UNAVAILABLE;
}

HRESULT MidiSync_Start(int32_t kind) {
  Generator* g = Of(kind);
  if (!g) return E_INVALIDARG;
  Lock lock(State().lock);
  if (!g->output) return QZ_S_SYNC_UNAVAILABLE;
  g->sending = true;
  g->restart = true;
  g->idleKnown = false;
  return S_OK;
}

HRESULT MidiSync_Stop(int32_t kind) {
  Generator* g = Of(kind);
  if (!g) return E_INVALIDARG;
  Lock lock(State().lock);
  // A clock that was running tells its followers to stop; an always-open time
  // code names where the transport stands as it closes.
  if (kind == kMidiSyncClock && g->sending && g->running && g->output)
    g->output->SendShortAt(QzMidi_ShortMessage(kMidiStop, 0, 0), g->lastTime);
  if (kind == kMidiSyncTimeCode && g->sending && g->output && State().settings.timeCodeAlwaysOpen)
    SendFullFrame(g->output, g->running || !g->idleKnown ? g->lastTime : g->idleAt, State().format,
                  State().settings);
  g->sending = false;
  g->running = g->draining = false;
  return S_OK;
}

BOOL MidiSync_IsSending(int32_t kind) {
  Generator* g = Of(kind);
  if (!g) return FALSE;
  Lock lock(State().lock);
  return g->sending ? TRUE : FALSE;
}

int64_t MidiSync_GetPosition(int32_t kind) {
  Generator* g = Of(kind);
  if (!g) return 0;
  SyncState& s = State();
  Lock lock(s.lock);
  if (!g->sending) return 0;
  const int64_t time = g->running ? g->lastTime : g->idleKnown ? g->idleAt : 0;
  return kind == kMidiSyncTimeCode ? CodeTime(time, s.settings) : time;
}

void MidiSync_SetTimeCodeFormat(int32_t format) {
  Lock lock(State().lock);
  if (format >= kMidiTimeCode24 && format <= kMidiTimeCode2997) {
    State().format = format;
    State().timeCode.restart = true;
  }
}

int32_t MidiSync_GetTimeCodeFormat() {
  Lock lock(State().lock);
  return State().format;
}

HRESULT MidiSync_SetTempo(double tempo, uint32_t meter) {
  return MidiTempo_SetConstant(tempo, meter) ? S_OK : E_INVALIDARG;
}

void MidiSync_SetTempoMap(const QZTEMPOMAP* map) { MidiTempo_TakeMap(map); }

void MidiSync_Reset() {
  MidiSync_SetOutput(kMidiSyncTimeCode, nullptr);
  MidiSync_SetOutput(kMidiSyncClock, nullptr);
  Lock lock(State().lock);
  State().timeCode = Generator{};
  State().clock = Generator{};
  State().format = kMidiTimeCode30;
  State().settings = MidiSyncOutputSettings{};
  MidiTempo_TakeMap(nullptr);
}

void MidiSync_OnTransportBlock(void* /*context*/, int64_t timeline, uint32_t frames, BOOL running, double speed) {
  SyncState& s = State();
  Lock lock(s.lock);
  Generator* generators[] = {&s.timeCode, &s.clock};
  for (Generator* g : generators) {
    if (!g->sending || !g->output) continue;
    const bool isClock = g == &s.clock;
    const int64_t t0 = Transport_SamplesToTime(timeline);
    // Only playback at normal speed carries sync; anything else ends the run.
    const bool plays = running && speed == 1.0;
    if (g->draining) {
      if (!running) {
        g->drainIdleAt = t0;
        continue;
      }
      CloseRun(*g, isClock, s, g->drainIdleAt);  // the transport moves on before the run caught up
    }
    if (!plays) {
      const bool stopped = g->running;
      const int64_t end = Transport_SamplesToTime(g->expected);
      if (stopped && g->pacer && !running && g->lastTime < end) {
        g->draining = true;
        g->drainTo = end;
        g->drainIdleAt = t0;
        continue;
      }
      if (stopped) {
        if (isClock) g->output->SendShortAt(QzMidi_ShortMessage(kMidiStop, 0, 0), g->lastTime);
        else if (FullFramesAtStartAndStop(s.settings)) SendFullFrame(g->output, g->lastTime, s.format, s.settings);
      }
      g->running = false;
      g->restart = true;
      // Winding or scrubbing moves the place without messages; the idle transport's place counts.
      if (running) g->idleKnown = true, g->idleAt = t0;
      else IdleBlock(*g, isClock, s.format, s.settings, stopped, t0);
      continue;
    }
    const bool fresh = g->restart || !g->running;
    const bool jumped = !fresh && timeline != g->expected;  // a locate or a loop
    const int64_t t1 = Transport_SamplesToTime(timeline + frames);
    g->expected = timeline + frames;
    if (g->pacer) {
      // A free run: a start or a jump ties the run to the wall clock and sends
      // what begins it; the pacing thread carries it on from there.
      if (fresh || jumped) {
        g->pacer->Tie(t0, PacedLead());
        if (isClock) ClockBlock(*g, s.settings, fresh, jumped, t0, t0);
        else TimeCodeBlock(*g, s.format, s.settings, fresh, jumped, t0, t0);
        g->lastTime = t0;
      }
      g->restart = false;
      g->running = true;
      continue;
    }
    if (isClock) ClockBlock(*g, s.settings, fresh, jumped, t0, t1);
    else TimeCodeBlock(*g, s.format, s.settings, fresh, jumped, t0, t1);
    g->restart = false;
    g->running = true;
    g->lastTime = t1;
  }
}
