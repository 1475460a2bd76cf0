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

// One input event (32 bytes): a short message packed status | data 1 << 8 |
// data 2 << 16, or for a system-exclusive message bit 31 with its length + 1
// in bits 0-23 and the bytes (0xF0 first, as received) after the record.
#pragma pack(push, 1)
struct MIDIEventRecord {
  uint32_t zero0;
  uint32_t tick;
  uint8_t zero1[12];
  uint32_t message;
  uint8_t zero2[8];
};
#pragma pack(pop)
static_assert(sizeof(MIDIEventRecord) == 32, "an input event record is 32 bytes");

constexpr uint32_t kMidiLongMessage = 0x80000000u, kMidiLongLengthMask = 0x00FFFFFFu;
constexpr uint8_t kMidiNrpnNotReceived = 255;

// A parameter-number change on one port and channel, as it was gathered.
struct MidiNrpnRecord {
  uint32_t kind = 2;
  uint32_t port = 0;  // the input port's key
  uint32_t channel = 0;
  int64_t tick = 0;  // of the last change
  uint32_t eventKind = 2;
  uint8_t parameterMsb = 0, parameterLsb = 0;
  uint8_t valueMsb = kMidiNrpnNotReceived, valueLsb = kMidiNrpnNotReceived;
};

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

// Where a recording port's input goes. The event record of a system-exclusive
// message is followed by its bytes and lives only for the call.
struct IMidiInputTarget {
  virtual void Commit() = 0;
  virtual void AcceptNrpn(const MidiNrpnRecord& record) = 0;
  virtual void AcceptEvent(uint32_t port, const MIDIEventRecord* record) = 0;

 protected:
  ~IMidiInputTarget() = default;
};

// Sees each block of input with the target it went to.
struct IMidiEventSink {
  virtual void OnInputBlock(IMidiInputTarget* target, const MidiInputBlock& block) = 0;

 protected:
  ~IMidiEventSink() = default;
};

// A message as an input port timed it (100-ns units on the recording's time).
struct MidiTimedMessage {
  int64_t time;
  std::vector<BYTE> bytes;
};

// The transport's loop while recording (100-ns units).
struct MidiRecordLoop {
  bool on = false;
  int64_t start = 0;
  int64_t length = 0;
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
