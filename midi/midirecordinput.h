// The MIDI engine's recording input: the timed messages an input port
// delivers while it records become records in the project's tick time for
// the port's input target. Control changes 99 and 98 (the parameter number)
// with 6 and 38 (its value) are gathered into one parameter-number record per
// port and channel; 100 and 101 (registered parameters) stay plain control
// changes. Each buffer is handed on as blocks, each shown to the event
// sinks; while the transport loops no block crosses the loop's end and the
// first block after the recording position went back is flagged.
// Ticks come from the tempo the MIDI engine runs on (midi/miditempo.h).
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "kernel/midi/qzmidiinputtarget.h"

// A block of input as the event sinks see it.
constexpr uint32_t kMidiInputBlockKind = 2, kMidiInputBlockFlags = 0x80040, kMidiInputBlockLoopWrap = 0x40000;
struct MidiInputBlock {
  int64_t startTick;
  int64_t endTick;
  uint32_t kind;
  uint32_t zero;
  uint32_t flags;
  uint32_t pad;
};
static_assert(sizeof(MidiInputBlock) == 32, "an input block record is 32 bytes");

// Sees each block of input with the target it went to.
struct IMidiEventSink {
  virtual void OnInputBlock(IMidiInputTarget* target, const MidiInputBlock& block) = 0;
  // A short message a port handed on at once, as its processor took it.
  virtual void OnImmediateInput(const MIDIEventRecord& record, const MidiInputBlock& block) {
    (void)record;
    (void)block;
  }

 protected:
  ~IMidiEventSink() = default;
};

class MidiRecordInput {
 public:
  // The port is recorded from, into its target (null: its input is dropped).
  // S_OK; E_OUTOFMEMORY.
  HRESULT SetTarget(uint32_t port, IMidiInputTarget* target);
  void RemovePort(uint32_t port);
  // S_OK, S_FALSE when the sink was there already; E_POINTER; E_OUTOFMEMORY.
  HRESULT AddSink(IMidiEventSink* sink);
  void RemoveSink(IMidiEventSink* sink);

  // A recording pass starts on the port at a time: its last event, tick and
  // block position are that time. S_FALSE for a port not recorded from.
  HRESULT BeginRecording(uint32_t port, int64_t time);
  // The engine's last input tick (where a buffer without events ends a block from).
  void SetLastInputTick(int64_t tick) { lastInputTick_ = tick; }

  // A buffer timed on the timeline: its events converted to ticks, one block
  // from the earliest to the last (without events: from the last input tick
  // to `position`), then the target commits. S_FALSE when the port has no target.
  HRESULT InputBuffer(uint32_t port, const std::vector<MidiTimedMessage>& events, int64_t position);
  // A buffer timed from the recording's start while the transport may loop:
  // `position` is the recording position now, `span` the buffer's length of
  // time from the port's last event time (events carry times within it).
  // The span is cut at the loop's end into blocks, each mapped into the loop.
  HRESULT InputLooped(uint32_t port, const std::vector<MidiTimedMessage>& events, int64_t position, int64_t span,
                      const MidiRecordLoop& loop);
  // Every event sink sees a message handed on at once (midi/midiimmediateinput.h).
  void ShowImmediate(const MIDIEventRecord& record, const MidiInputBlock& block);
  // A system-exclusive message to the target the port has now (null: none),
  // its tick from the message's time. S_FALSE without a target.
  HRESULT DeliverSysEx(uint32_t port, IMidiInputTarget* target, const MidiTimedMessage& message);

 private:
  struct PortState {
    uint32_t port;
    IMidiInputTarget* target;
    int64_t lastEventTime;
    int64_t lastTick;
    int64_t lastBlockPosition;
  };
  PortState* Find(uint32_t port);
  void Deliver(PortState& state, const MidiTimedMessage& message, int64_t tick);
  bool OfferParameter(PortState& state, uint32_t message, int64_t tick);
  void DeliverBlock(PortState& state, const MidiInputBlock& block);

  std::vector<PortState> ports_;
  std::vector<MidiNrpnRecord> nrpns_;
  std::vector<IMidiEventSink*> sinks_;
  SRWLOCK sinkLock_ = SRWLOCK_INIT;
  int64_t lastInputTick_ = 0;
  int64_t recordingStart_ = 0;
  uint32_t pendingFlags_ = 0;
};
