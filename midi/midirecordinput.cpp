/*
 * Turns timed MIDI bytes into tick-stamped records for a port's target, and closes each stretch of
 * time with a block that the sinks see before the target commits. InputBuffer takes timeline times
 * as they are, while InputLooped goes on from the position BeginRecording set and folds it into
 * the loop. Both pass their messages through Deliver, which lets OfferParameter claim
 * parameter-number controllers first. The lock covers the sink list alone; the port and parameter
 * lists are used without one.
 */
#include "midi/midirecordinput.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "midi/miditempo.h"

namespace {

constexpr BYTE kRecordSysExStart = 0xF0, kRecordControlChange = 0xB0, kRecordStatusKind = 0xF0, kRecordChannelBits = 0x0F;
constexpr BYTE kParameterMsb = 99, kParameterLsb = 98, kDataEntryMsb = 6, kDataEntryLsb = 38;
constexpr size_t kRecordShortMost = 3;

int64_t LoopEnd(const MidiRecordLoop& loop) { return loop.start + loop.length; }
bool Looping(const MidiRecordLoop& loop) { return loop.on && loop.length > 0; }

// A recording time past the loop's end, folded back into the loop (a
// recording that began past the loop's end does not loop).
int64_t IntoLoop(int64_t time, const MidiRecordLoop& loop, int64_t recordingStart) {
  if (!Looping(loop) || recordingStart >= LoopEnd(loop) || time < LoopEnd(loop)) return time;
  // With a loop from 100 of length 50, time 170 becomes 100 + 70 % 50 = 120, and the end itself,
  // 150, becomes 100.
  return loop.start + (time - loop.start) % loop.length;
}

// A segment from `start` (in the loop) cut where it would cross the loop's end.
int64_t BoundByLoop(int64_t start, int64_t length, const MidiRecordLoop& loop, int64_t recordingStart) {
  if (!Looping(loop) || recordingStart >= LoopEnd(loop) || start >= LoopEnd(loop)) return length;
  // In a loop ending at 150, a segment of 30 from 140 is cut to 10; the caller's next turn takes
  // the other 20.
  return std::min(length, LoopEnd(loop) - start);
}

// True once a data byte has been received and not yet handed on.
bool Waiting(BYTE value) { return value != kMidiNrpnNotReceived; }

}  // namespace

// The pointer goes into the vector, so it holds only until a port is added or removed.
MidiRecordInput::PortState* MidiRecordInput::Find(uint32_t port) {
  for (PortState& s : ports_)
    if (s.port == port) return &s;
  return nullptr;
}

HRESULT MidiRecordInput::SetTarget(uint32_t port, IMidiInputTarget* target) {
  if (PortState* s = Find(port)) {
    // Only the target changes; the port's recording position stays as it was.
    s->target = target;
    return S_OK;
  }
  try {
    ports_.push_back({port, target, 0, 0, 0});
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void MidiRecordInput::RemovePort(uint32_t port) {
  ports_.erase(std::remove_if(ports_.begin(), ports_.end(), [&](const PortState& s) { return s.port == port; }),
               ports_.end());
  // Half-gathered parameter numbers go with the port, so one added later under the same number
  // does not inherit them.
  nrpns_.erase(std::remove_if(nrpns_.begin(), nrpns_.end(), [&](const MidiNrpnRecord& r) { return r.port == port; }),
               nrpns_.end());
}

HRESULT MidiRecordInput::AddSink(IMidiEventSink* sink) {
  if (!sink) return E_POINTER;
  AcquireSRWLockExclusive(&sinkLock_);
  HRESULT hr = S_FALSE;
  if (std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end()) {
    try {
      sinks_.push_back(sink);
      hr = S_OK;
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
  }
  ReleaseSRWLockExclusive(&sinkLock_);
  return hr;
}

void MidiRecordInput::RemoveSink(IMidiEventSink* sink) {
  // The exclusive lock waits for callbacks in progress, so after the return the sink is no longer
  // called. For the same reason a sink must not add or remove sinks from inside a callback: the
  // lock is not recursive and would deadlock.
  AcquireSRWLockExclusive(&sinkLock_);
  sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end());
  ReleaseSRWLockExclusive(&sinkLock_);
}

void MidiRecordInput::ShowImmediate(const MIDIEventRecord& record, const MidiInputBlock& block) {
  AcquireSRWLockShared(&sinkLock_);
  for (IMidiEventSink* sink : sinks_) sink->OnImmediateInput(record, block);
  ReleaseSRWLockShared(&sinkLock_);
}

HRESULT MidiRecordInput::DeliverSysEx(uint32_t port, IMidiInputTarget* target, const MidiTimedMessage& message) {
  if (!target) return S_FALSE;
  // A temporary state carries the caller's target, so the port list is neither searched nor
  // changed. No block is shown and no commit follows.
  PortState state{port, target, 0, 0, 0};
  Deliver(state, message, MidiTempo_TimeToTicks(message.time));
  return S_OK;
}

HRESULT MidiRecordInput::BeginRecording(uint32_t port, int64_t time) {
  PortState* s = Find(port);
  if (!s) return S_FALSE;
  s->lastEventTime = time;
  s->lastBlockPosition = time;
  s->lastTick = MidiTempo_TimeToTicks(time);
  // One start serves all ports: the latest call decides whether the loop applies.
  recordingStart_ = time;
  return S_OK;
}

void MidiRecordInput::DeliverBlock(PortState& state, const MidiInputBlock& block) {
  AcquireSRWLockShared(&sinkLock_);
  for (IMidiEventSink* sink : sinks_) sink->OnInputBlock(state.target, block);
  ReleaseSRWLockShared(&sinkLock_);
  state.target->Commit();
}

// Parameter-number assembly on the port and channel of a control change:
// whether the message was taken into a record (and so is not an event).
bool MidiRecordInput::OfferParameter(PortState& state, uint32_t message, int64_t tick) {
  if ((message & kRecordStatusKind) != kRecordControlChange) return false;
  const uint32_t channel = message & kRecordChannelBits;
  const BYTE controller = BYTE(message >> 8), value = BYTE(message >> 16);
  auto it = std::find_if(nrpns_.begin(), nrpns_.end(),
                         [&](const MidiNrpnRecord& r) { return r.port == state.port && r.channel == channel; });
  MidiNrpnRecord* record = it == nrpns_.end() ? nullptr : &*it;
  auto handOn = [&](MidiNrpnRecord& r) {
    // The copy gets 0 for a missing half, while the stored record goes back to having no value.
    MidiNrpnRecord out = r;
    if (!Waiting(out.valueMsb)) out.valueMsb = 0;
    if (!Waiting(out.valueLsb)) out.valueLsb = 0;
    out.tick = tick;
    r.tick = tick;
    state.target->AcceptNrpn(out);
    // A value handed on is done with: the next data entry starts a new one.
    r.valueMsb = r.valueLsb = kMidiNrpnNotReceived;
  };
  switch (controller) {
    case kParameterMsb:
    case kParameterLsb:
      // A value MSB still without its LSB belongs to the old parameter, so it must go out before
      // the number changes. After 99=1, 98=8, 6=64, a following 99=2 first hands on parameter 1/8
      // with value 64/0, at the tick of that 99.
      if (record && Waiting(record->valueMsb) != Waiting(record->valueLsb)) handOn(*record);
      if (!record) {
        try {
          MidiNrpnRecord made;
          made.port = state.port;
          made.channel = channel;
          nrpns_.push_back(made);
        } catch (const std::bad_alloc&) {
          return false;  // recorded as the plain controller it is
        }
        record = &nrpns_.back();
      }
      (controller == kParameterMsb ? record->parameterMsb : record->parameterLsb) = value;
      record->valueMsb = kMidiNrpnNotReceived;
      break;
    case kDataEntryMsb:
      // Data entry before any parameter number on this port and channel stays a plain control
      // change.
      if (!record) return false;
      // Two MSBs in a row are two values: the first goes out with LSB 0.
      if (Waiting(record->valueMsb)) handOn(*record);
      record->valueMsb = value;
      break;
    case kDataEntryLsb:
      if (!record) return false;
      record->valueLsb = value;
      // The LSB completes the value, so it is handed on at once, with MSB 0 if none came.
      handOn(*record);
      break;
    default:
      return false;
  }
  record->valueLsb = kMidiNrpnNotReceived;
  return true;
}

void MidiRecordInput::Deliver(PortState& state, const MidiTimedMessage& m, int64_t tick) {
  if (m.bytes.empty()) return;
  // Records hold the low 32 bits of the tick; parameter records get the full value.
  const uint32_t tickWord = uint32_t(tick);
  if (m.bytes[0] == kRecordSysExStart) {
    // The record, then the bytes from its last word on, rounded up to whole words.
    const size_t length = m.bytes.size() - 1;
    // A six-byte message has length 5, rounded up to 8 bytes after the record. The allocation is
    // zeroed, so the padding is too.
    const size_t size = sizeof(MIDIEventRecord) + (length + 3) / 4 * 4;
    BYTE* block = new (std::nothrow) BYTE[size]();
    if (!block) return;
    auto* record = reinterpret_cast<MIDIEventRecord*>(block);
    record->tick = tickWord;
    record->message = kMidiLongMessage | (uint32_t(length + 1) & kMidiLongLengthMask);
    memcpy(block + kMidiLongDataOffset, m.bytes.data(), m.bytes.size());
    state.target->AcceptEvent(state.port, record);
    // The record is gone once AcceptEvent returns, so a target must copy what it keeps.
    delete[] block;
    return;
  }
  if (m.bytes.size() > kRecordShortMost) return;
  uint32_t message = 0;
  // The first byte lands lowest: 90 3C 64 (hex) becomes 0x643C90, which is the layout
  // OfferParameter takes apart.
  for (size_t i = 0; i < m.bytes.size(); ++i) message |= uint32_t(m.bytes[i]) << (8 * i);
  if (!message || OfferParameter(state, message, tick)) return;
  MIDIEventRecord record{};
  record.tick = tickWord;
  record.message = message;
  state.target->AcceptEvent(state.port, &record);
}

HRESULT MidiRecordInput::InputBuffer(uint32_t port, const std::vector<MidiTimedMessage>& events, int64_t position) {
  PortState* s = Find(port);
  if (!s || !s->target) return S_FALSE;
  const int64_t at = MidiTempo_TimeToTicks(position);
  MidiInputBlock block{at, at, kMidiInputBlockKind, 0, kMidiInputBlockFlags, 0};
  if (events.empty()) {
    block.startTick = lastInputTick_;
    lastInputTick_ = at;
  } else {
    // Starts at the largest value so that the first event's tick replaces it. The minimum allows
    // for events out of order, but the block's end is the last event's tick, whichever is latest.
    block.startTick = LLONG_MAX;
    for (const MidiTimedMessage& m : events) {
      const int64_t tick = MidiTempo_TimeToTicks(m.time);
      block.startTick = std::min(block.startTick, tick);
      Deliver(*s, m, tick);
      lastInputTick_ = block.endTick = tick;
    }
  }
  DeliverBlock(*s, block);
  return S_OK;
}

HRESULT MidiRecordInput::InputLooped(uint32_t port, const std::vector<MidiTimedMessage>& events, int64_t position,
                                     int64_t span, const MidiRecordLoop& loop) {
  PortState* s = Find(port);
  if (!s || !s->target) return S_FALSE;
  // This time runs on past the loop's end without folding; each turn below folds a copy of it.
  int64_t from = s->lastEventTime;
  if (events.empty() && span < 0) {
    // Up to the position now, round the loop when it went back.
    span = position - IntoLoop(from, loop, recordingStart_);
    // In a loop from 100 to 150, going from 140 to position 105 gives -35 + 50 = 15. The turns
    // below then make the blocks 140-150 and 100-105, the second one flagged as a wrap.
    if (Looping(loop) && span < 0) span += loop.length;
  }
  // A span of 0 or less makes no block and delivers no events.
  span = std::max<int64_t>(span, 0);
  size_t next = 0;
  while (span > 0) {
    const int64_t start = IntoLoop(from, loop, recordingStart_);
    const int64_t length = BoundByLoop(start, span, loop, recordingStart_);
    MidiInputBlock block{MidiTempo_TimeToTicks(start), MidiTempo_TimeToTicks(start + length), kMidiInputBlockKind, 0,
                         kMidiInputBlockFlags, 0};
    // The first block after the recording went back to the loop's start.
    if (Looping(loop) && start < s->lastBlockPosition) block.flags |= kMidiInputBlockLoopWrap;
    // Events must come in ascending time: the scan stops at the first one at or past the cut, and
    // the next turn resumes there. An event exactly on the loop's end therefore lands at the
    // loop's start.
    for (; next < events.size() && events[next].time < from + length; ++next) {
      if (events[next].time < from) continue;  // before the port's last event: already taken
      // The event keeps its distance from the segment's beginning, moved to where that segment
      // lies in the loop.
      const int64_t tick = MidiTempo_TimeToTicks(start + (events[next].time - from));
      Deliver(*s, events[next], tick);
      s->lastTick = tick;
    }
    from += length;
    span -= length;
    s->lastEventTime = from;
    // Unlike the event time, this is a place in the loop. It stands at the loop's end after a cut,
    // so the next start compares as earlier and gets the wrap flag.
    s->lastBlockPosition = start + length;
    s->lastTick = block.endTick;
    DeliverBlock(*s, block);
  }
  return S_OK;
}
