// The MIDI input ports while the transport records. A port given an input
// target (its input state) takes what arrives at it from the moment the
// recording starts: each whole message is timed on the recording's time (the
// start's time plus the time to its arrival, so a loop's passes follow one another)
// and handed at once, as a buffer, to the MIDI engine's input callback
// (code 51, with the transport's loop); the start is code 44 for each port
// and the end a last buffer without events up to the end's time. A punch-in
// while the transport plays records on the timeline instead: its start is
// code 35 (the engine takes the transport's interface), 44 and 48 (the
// engine's last input tick at the punch-in) for each port, each message a
// one-message buffer timed on the timeline (the punch-in's position plus the
// time since; code 50) and the end code 50 without a buffer. The
// callback is called under one lock, so the engine sees one port's buffer
// at a time, and never once the recording ended or the callback was taken
// back.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "kernel/midi/qzmidiinputtarget.h"

// The input callback's codes.
constexpr uint32_t kQzMidiInputTransport = 35;    // the engine fetches the transport's interface
constexpr uint32_t kQzMidiInputRecordStart = 44;  // time: the recording's start
constexpr uint32_t kQzMidiInputLastTick = 48;     // time: the engine's last input tick, as a time
constexpr uint32_t kQzMidiInputTimed = 50;        // a buffer timed on the timeline
constexpr uint32_t kQzMidiInputLooped = 51;       // a buffer on the recording's time, cut at the loop
constexpr uint32_t kQzMidiInputImmediate = 52;      // a short message handed on at once
constexpr uint32_t kQzMidiInputImmediateLong = 53;  // a system-exclusive message handed on at once
// The time of code 50 without a buffer at a punch-in's end: the transport's position.
constexpr int64_t kQzMidiInputTransportTime = -1;

// A port's state word.
constexpr uint32_t kQzMidiPortRecording = 0x1;  // the port records
constexpr uint32_t kQzMidiPortImmediate = 0x4;  // the port hands on at once (it has a processor)

// What a port's processor made of a message handed on at once: the number
// of messages and their bytes (at most kQzMidiProcessedMost; what does not
// fit is left out).
constexpr uint32_t kQzMidiProcessedMost = 4095;
struct QzMidiProcessedOutput {
  uint32_t count = 0;  // messages
  std::vector<BYTE> bytes;
};
// A port's buffer: its messages in the order they arrived, and the length of
// the recording's time it covers from the port's last event time. For codes
// 52 and 53 the one message (its time 0), the port's state word and its
// processor, and where the processor's output is gathered.
struct QzMidiInputBuffer {
  const std::vector<MidiTimedMessage>* events;
  int64_t span;
  MidiRecordLoop loop;
  uint32_t state = 0;
  IMidiInputProcessor* processor = nullptr;
  QzMidiProcessedOutput* output = nullptr;
};

// The MIDI engine's input callback: a code, the port's key, its input target,
// the buffer (null for codes without one) and a time (100-ns units).
typedef HRESULT (*QzMidiInputCallback)(void* context, uint32_t code, uint32_t port, IMidiInputTarget* target,
                                       const QzMidiInputBuffer* buffer, int64_t time);
// Installs the callback (null takes it back); returns once no call of the one before is in progress.
void QzMidiRecordIn_InstallCallback(QzMidiInputCallback callback, void* context);

// The input state of the input port of that identity: its target (null:
// the port records nothing). A port keeps one key from its first target on.
// S_OK; E_OUTOFMEMORY. Not while a recording runs (S_FALSE).
HRESULT QzMidiRecordIn_SetTarget(const GUID& port, IMidiInputTarget* target);
// Hears what a port's processor made of each message handed on at once.
struct IQzMidiProcessedSink {
  virtual void Processed(const GUID& port, const QzMidiProcessedOutput& output) = 0;

 protected:
  ~IQzMidiProcessedSink() = default;
};
// The port's processor (null: none). While the port has one and does not
// record, each whole message that arrives is handed on at once (code 52, or 53
// for a system-exclusive one); what the processor makes of it goes to `answer`
// (not held: the one who set it keeps both until it sets null; null: the
// output is gathered and dropped). S_OK; E_OUTOFMEMORY.
HRESULT QzMidiRecordIn_SetProcessor(const GUID& port, IMidiInputProcessor* processor, IQzMidiProcessedSink* answer);
// The port's state word (kQzMidiPortRecording, kQzMidiPortImmediate); 0 for a port that has neither.
uint32_t QzMidiRecordIn_PortState(const GUID& port);
// The recording starts at `time` (100-ns units) over the loop: code 44 for
// each port with a target. S_OK; S_FALSE when no port has one.
HRESULT QzMidiRecordIn_Begin(int64_t time, const MidiRecordLoop& loop);
// A punch-in at the timeline position `time` while the transport plays:
// codes 35, 44 and 48 for each port with a target, then its input on the
// timeline (code 50). S_OK; S_FALSE when no port has one.
HRESULT QzMidiRecordIn_BeginPunch(int64_t time);
// The recording ends now: each port's last buffer (no events) up to the end's
// time, then every port lets go of its target. S_FALSE when none ran.
HRESULT QzMidiRecordIn_End();
BOOL QzMidiRecordIn_IsRecording();
// A whole message that arrived at an input port (on the thread that delivers it), timed now.
void QzMidiRecordIn_Take(const GUID& port, const BYTE* data, DWORD size);
// The same for a message that arrived when the performance counter read
// `arrivedCount` (the device's own time stamp), however late its thread
// hands it on: it is timed at its arrival (never before the last message
// the port took, nor before the recording's start).
void QzMidiRecordIn_TakeArrived(const GUID& port, const BYTE* data, DWORD size, LONGLONG arrivedCount);
