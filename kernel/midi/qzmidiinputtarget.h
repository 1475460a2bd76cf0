// What a recording MIDI input port hands on: its input target and the
// records the target receives (a timed event, a gathered parameter-number
// change), the timed messages a port's buffer holds and the transport's loop
// while it records. The MIDI engine makes the records (midi/midirecordinput.h);
// the port's input state names the target (kernel/midi/qzmidirecordin.h).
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
constexpr size_t kMidiLongDataOffset = 28;  // where a system-exclusive record's bytes begin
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

// Where a recording port's input goes. The event record of a system-exclusive
// message is followed by its bytes and lives only for the call.
struct IMidiInputTarget {
  virtual void Commit() = 0;
  virtual void AcceptNrpn(const MidiNrpnRecord& record) = 0;
  virtual void AcceptEvent(uint32_t port, const MIDIEventRecord* record) = 0;

 protected:
  ~IMidiInputTarget() = default;
};

// What a port does with the messages it hands on at once while it does not
// record: accepts event records (short messages), makes its output from them
// (the number of messages and up to 64 bytes of them; false when nothing is
// left) and starts again empty.
constexpr uint32_t kMidiProcessedBytesMost = 64;
struct IMidiInputProcessor {
  virtual void Accept(const MIDIEventRecord& record) = 0;
  virtual bool Produce(uint32_t* count, BYTE* bytes, uint32_t* length) = 0;
  virtual void Reset() = 0;

 protected:
  ~IMidiInputProcessor() = default;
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
