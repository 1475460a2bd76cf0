/*
 * Takes incoming MIDI and passes it to one installed callback, either as part of a recording or at
 * once for a port with a processor. One shared state holds the callback, the ports and the
 * recording clock under a single mutex. Targets are set first, a Begin function starts the clock,
 * the Take functions deliver messages, and End closes the recording and clears the targets. The
 * callback and the answer sink run with the mutex held, so they must not call back into these
 * functions.
 */
#include "kernel/midi/qzmidirecordin.h"

#include <algorithm>
#include <mutex>
#include <new>

namespace {

constexpr int64_t kRecordInUnitsPerSecond = 10000000;
constexpr BYTE kMidiSysExStart = 0xF0;

struct RecordPort {
  GUID identity;
  // The port's position in the list plus one. Entries are not removed, so a key stays with its
  // port.
  uint32_t key;
  IMidiInputTarget* target;  // not held: the one who set it keeps it past the recording's end
  int64_t handedTo;          // the recording's time the buffers so far covered
  IMidiInputProcessor* processor = nullptr;  // not held either
  IQzMidiProcessedSink* answer = nullptr;
};

struct Recording {
  std::mutex lock;  // the callback, the ports and the recording
  QzMidiInputCallback callback = nullptr;
  void* context = nullptr;
  std::vector<RecordPort> ports;
  bool running = false;
  bool timed = false;  // a punch-in: buffers on the timeline (code 50)
  int64_t start = 0;
  LARGE_INTEGER startCount = {};
  LARGE_INTEGER frequency = {};
  MidiRecordLoop loop;
};

Recording& RecordingState() {
  static Recording* state = new Recording;  // a port's thread may deliver until the process ends
  return *state;
}

// The recording's time when the performance counter read `count` (under the lock).
int64_t RecordingAt(const Recording& r, LONGLONG count) {
  const int64_t ticks = count - r.startCount.QuadPart;
  const int64_t f = r.frequency.QuadPart ? r.frequency.QuadPart : 1;
  // Whole seconds and the remainder are converted apart, because ticks times 10,000,000 would
  // overflow 64 bits after about 25.6 hours at 10 MHz. With f = 3,000,000 and 4,500,000 ticks:
  // 10,000,000 plus 5,000,000, which is 1.5 seconds.
  return r.start + ticks / f * kRecordInUnitsPerSecond + ticks % f * kRecordInUnitsPerSecond / f;
}

LONGLONG CounterNow() {
  LARGE_INTEGER count{};
  QueryPerformanceCounter(&count);
  return count.QuadPart;
}

// The recording's time now (under the lock).
int64_t RecordingNow(const Recording& r) { return RecordingAt(r, CounterNow()); }

// The two flags are independent: a port with a target and a processor has both while a recording
// runs.
uint32_t StateOf(const Recording& r, const RecordPort& p) {
  uint32_t state = 0;
  if (r.running && p.target) state |= kQzMidiPortRecording;
  if (p.processor) state |= kQzMidiPortImmediate;
  return state;
}

HRESULT CallEngine(Recording& r, uint32_t code, RecordPort& port, const QzMidiInputBuffer* buffer, int64_t time) {
  return r.callback ? r.callback(r.context, code, port.key, port.target, buffer, time) : S_FALSE;
}

}  // namespace

// Waiting for the lock means that no call to the previous callback is still under way when this
// returns.
void QzMidiRecordIn_InstallCallback(QzMidiInputCallback callback, void* context) {
  Recording& r = RecordingState();
  std::lock_guard<std::mutex> guard(r.lock);
  r.callback = callback;
  r.context = callback ? context : nullptr;
}

HRESULT QzMidiRecordIn_SetTarget(const GUID& port, IMidiInputTarget* target) {
  Recording& r = RecordingState();
  std::lock_guard<std::mutex> guard(r.lock);
  // Targets are fixed during a recording, since End still has to close each one that was started.
  if (r.running) return S_FALSE;
  for (RecordPort& p : r.ports)
    if (IsEqualGUID(p.identity, port)) {
      p.target = target;
      return S_OK;
    }
  if (!target) return S_OK;
  try {
    r.ports.push_back({port, uint32_t(r.ports.size() + 1), target, 0, nullptr, nullptr});
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// Unlike a target, a processor may change during a recording. Clearing it also clears the answer
// sink; both are borrowed pointers, and the lock ensures that no delivery is using them once this
// returns.
HRESULT QzMidiRecordIn_SetProcessor(const GUID& port, IMidiInputProcessor* processor, IQzMidiProcessedSink* answer) {
  Recording& r = RecordingState();
  std::lock_guard<std::mutex> guard(r.lock);
  for (RecordPort& p : r.ports)
    if (IsEqualGUID(p.identity, port)) {
      p.processor = processor;
      p.answer = processor ? answer : nullptr;
      return S_OK;
    }
  if (!processor) return S_OK;
  try {
    r.ports.push_back({port, uint32_t(r.ports.size() + 1), nullptr, 0, processor, answer});
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

uint32_t QzMidiRecordIn_PortState(const GUID& port) {
  Recording& r = RecordingState();
  std::lock_guard<std::mutex> guard(r.lock);
  for (const RecordPort& p : r.ports)
    if (IsEqualGUID(p.identity, port)) return StateOf(r, p);
  return 0;
}

namespace {

// Under the lock: a message handed on at once by a port that does not record.
void HandOnAtOnce(Recording& r, RecordPort& p, const BYTE* data, DWORD size) {
  try {
    std::vector<MidiTimedMessage> events(1);
    events[0].time = 0;
    events[0].bytes.assign(data, data + size);
    QzMidiProcessedOutput output;
    QzMidiInputBuffer buffer{&events, 0, MidiRecordLoop{}};
    buffer.state = StateOf(r, p);
    buffer.processor = p.processor;
    buffer.output = &output;
    // Reading the first byte relies on a size of at least one, which TakeArrived has checked.
    const bool isLong = data[0] == kMidiSysExStart;
    CallEngine(r, isLong ? kQzMidiInputImmediateLong : kQzMidiInputImmediate, p, &buffer, 0);
    if (p.answer && output.count) p.answer->Processed(p.identity, output);
  } catch (const std::bad_alloc&) {
    // The message is not handed on.
  }
}

// Under the lock: the recording starts on every port with a target.
HRESULT BeginLocked(Recording& r, int64_t time, const MidiRecordLoop& loop, bool timed) {
  bool any = false;
  r.start = time;
  r.loop = loop;
  r.timed = timed;
  QueryPerformanceFrequency(&r.frequency);
  // The clock is read before the ports are told, so time spent in their callbacks already counts
  // as recording time.
  QueryPerformanceCounter(&r.startCount);
  for (RecordPort& p : r.ports) {
    if (!p.target) continue;
    p.handedTo = time;
    if (timed) CallEngine(r, kQzMidiInputTransport, p, nullptr, time);
    CallEngine(r, kQzMidiInputRecordStart, p, nullptr, time);
    if (timed) CallEngine(r, kQzMidiInputLastTick, p, nullptr, time);
    any = true;
  }
  // Without a single target nothing is running, and End will answer S_FALSE as well.
  r.running = any;
  return any ? S_OK : S_FALSE;
}

}  // namespace

HRESULT QzMidiRecordIn_Begin(int64_t time, const MidiRecordLoop& loop) {
  Recording& r = RecordingState();
  std::lock_guard<std::mutex> guard(r.lock);
  return BeginLocked(r, time, loop, false);
}

HRESULT QzMidiRecordIn_BeginPunch(int64_t time) {
  Recording& r = RecordingState();
  std::lock_guard<std::mutex> guard(r.lock);
  return BeginLocked(r, time, MidiRecordLoop{}, true);
}

HRESULT QzMidiRecordIn_End() {
  Recording& r = RecordingState();
  std::lock_guard<std::mutex> guard(r.lock);
  if (!r.running) return S_FALSE;
  const int64_t now = RecordingNow(r);
  const std::vector<MidiTimedMessage> none;
  for (RecordPort& p : r.ports) {
    if (!p.target) continue;
    if (r.timed) {
      CallEngine(r, kQzMidiInputTimed, p, nullptr, kQzMidiInputTransportTime);
    } else if (now > p.handedTo) {
      // An empty buffer covers the stretch after the last message, so the lengths handed over add
      // up to the whole recording. With handedTo at 1501 and the end at 2000, its length is 499.
      const QzMidiInputBuffer buffer{&none, now - p.handedTo, r.loop};
      CallEngine(r, kQzMidiInputLooped, p, &buffer, now);
    }
    // Targets last for one recording and must be set again before the next; the port keeps its key
    // and processor.
    p.target = nullptr;
  }
  r.running = false;
  return S_OK;
}

BOOL QzMidiRecordIn_IsRecording() {
  Recording& r = RecordingState();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.running ? TRUE : FALSE;
}

void QzMidiRecordIn_Take(const GUID& port, const BYTE* data, DWORD size) {
  QzMidiRecordIn_TakeArrived(port, data, size, CounterNow());
}

void QzMidiRecordIn_TakeArrived(const GUID& port, const BYTE* data, DWORD size, LONGLONG arrivedCount) {
  if (!data || !size) return;
  Recording& r = RecordingState();
  std::lock_guard<std::mutex> guard(r.lock);
  for (RecordPort& p : r.ports) {
    if (!IsEqualGUID(p.identity, port)) continue;
    const uint32_t state = StateOf(r, p);
    if (!(state & kQzMidiPortRecording)) {
      if (state & kQzMidiPortImmediate) HandOnAtOnce(r, p, data, size);
      return;
    }
    try {
      // The buffer covers the time from the last one to just past this message.
      std::vector<MidiTimedMessage> events(1);
      // The arrival count is capped at the present, and the time is never earlier than what was
      // already handed over, so late or out-of-order arrivals cannot make a buffer's length
      // negative.
      events[0].time = std::max(RecordingAt(r, std::min(arrivedCount, CounterNow())), p.handedTo);
      events[0].bytes.assign(data, data + size);
      const QzMidiInputBuffer buffer{&events, events[0].time + 1 - p.handedTo, r.loop};
      // One unit past the message, so times on a port always rise. From handedTo 1000, a message
      // at 1500 gives a length of 501 and moves handedTo to 1501; another at 1500 is then placed
      // at 1501 with a length of 1.
      p.handedTo = events[0].time + 1;
      // A punch-in passes the message's own time, a looped recording the end of the buffer.
      CallEngine(r, r.timed ? kQzMidiInputTimed : kQzMidiInputLooped, p, &buffer, r.timed ? events[0].time : p.handedTo);
    } catch (const std::bad_alloc&) {
      // The message is lost; the recording goes on.
    }
    return;
  }
}
