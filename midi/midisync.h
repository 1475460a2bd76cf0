// The MIDI engine's two sync outputs: the MIDI time code generator (quarter
// frames, and a full-frame message at every start and jump) and the MIDI
// clock generator (24 clocks per quarter note on the project's tempo map, song position and continue at
// every start and jump, stop when the transport stops). Each sends to its
// output while it is switched on and the transport runs; the transport's
// clock hands them every block (MidiSync_OnTransportBlock), and each message
// goes out stamped with the timeline time it belongs to.
#pragma once

#include <windows.h>

#include <cstdint>

struct IMIDIOut;
struct QZTEMPOMAP;

enum : int32_t {
  kMidiSyncTimeCode = 1,
  kMidiSyncClock = 2,
};

// Time code formats: frames per second and drop-frame numbering.
enum : int32_t {
  kMidiTimeCode24 = 0,
  kMidiTimeCode25 = 1,
  kMidiTimeCode2997Drop = 2,
  kMidiTimeCode30 = 3,
};

// MIDI system messages the generators send.
constexpr uint8_t kMidiQuarterFrame = 0xF1;
constexpr uint8_t kMidiSongPosition = 0xF2;
constexpr uint8_t kMidiClockTick = 0xF8;
constexpr uint8_t kMidiStart = 0xFA;
constexpr uint8_t kMidiContinue = 0xFB;
constexpr uint8_t kMidiStop = 0xFC;
constexpr int32_t kMidiClocksPerQuarter = 24;
constexpr int32_t kMidiFullFrameBytes = 10;

// The generator's output (a reference is held; null: none, the generator is unavailable).
HRESULT MidiSync_SetOutput(int32_t kind, IMIDIOut* output);
// S_OK when the generator has an output, S_FALSE when not, E_INVALIDARG for another kind.
HRESULT MidiSync_IsAvailable(int32_t kind);
// Switches the generator on or off; on, it sends from the transport's next running block.
HRESULT MidiSync_Start(int32_t kind);
HRESULT MidiSync_Stop(int32_t kind);
BOOL MidiSync_IsSending(int32_t kind);
void MidiSync_SetTimeCodeFormat(int32_t format);
int32_t MidiSync_GetTimeCodeFormat();
// The clock generator's tempo: one tempo throughout (beats per minute; not
// positive or not finite is refused), or a copy of a tempo map (null: 120),
// whose changes the clocks follow.
HRESULT MidiSync_SetTempo(double tempo);
void MidiSync_SetTempoMap(const QZTEMPOMAP* map);
// Both generators off and their outputs released.
void MidiSync_Reset();

// The transport clock's sync hook.
void MidiSync_OnTransportBlock(void* context, int64_t timeline, uint32_t frames, BOOL running, double speed);

// The time code of a 100-ns time in a format: hours, minutes, seconds, frames.
struct MidiTimeCode {
  int32_t hours, minutes, seconds, frames;
};
MidiTimeCode MidiSync_TimeToCode(int64_t time, int32_t format);
